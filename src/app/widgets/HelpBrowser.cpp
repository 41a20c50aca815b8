/*
 * Answers the page's requests for resources by resolving each name to a canonical path and
 * returning the file's bytes, or an invalid QVariant when a check fails.
 */
#include "app/widgets/HelpBrowser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace velmora {

HelpBrowser::HelpBrowser(const QString& folder, QWidget* parent)
    : QTextBrowser(parent), folder_(QDir(folder).canonicalPath()) {}

QVariant HelpBrowser::loadResource(int /*type*/, const QUrl& name) {
    if (!name.isRelative() && !name.isLocalFile()) {
        return {};
    }
    const QString path = name.isLocalFile() ? name.toLocalFile() : name.path();
    const QFileInfo file(QDir(folder_), path);
    const QString real = file.canonicalFilePath();
    // The added slash keeps out siblings: with folder_ "/opt/app", "/opt/app2/a.png" fails the
    // prefix test. An empty folder_, from a folder that does not exist, refuses everything.
    if (folder_.isEmpty() || real.isEmpty() || !real.startsWith(folder_ + QLatin1Char('/')) ||
        !QFileInfo(real).isFile() || QFileInfo(real).size() > kLargestResource) {
        return {};
    }
    QFile resource(real);
    if (!resource.open(QIODevice::ReadOnly)) {
        return {};
    }
    return resource.read(kLargestResource);
}

}  // namespace velmora
