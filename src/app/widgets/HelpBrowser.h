#pragma once

#include <QString>
#include <QTextBrowser>

namespace velmora {

// The help window: the program folder's guide, which is markup by design. What the page names
// (a picture, a style sheet) is read only from a regular file in the program folder of no
// unusual size: a page can make the window read neither a device that never ends nor a file
// elsewhere.
class HelpBrowser : public QTextBrowser {
    Q_OBJECT

public:
    static constexpr qint64 kLargestResource = 4 * 1024 * 1024;

    HelpBrowser(const QString& folder, QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;

private:
    QString folder_;
};

}  // namespace velmora
