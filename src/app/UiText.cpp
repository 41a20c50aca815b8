/*
 * Converts text between the program's code page 1251 bytes and Qt's Unicode, with UTF-8 as the
 * step between; the two Qt path functions skip that code page and keep file names in the system's
 * own form.
 */
#include "app/UiText.h"

#include <QFile>

#include "platform/Cp1251.h"
#include "platform/FileAccess.h"

namespace velmora {

QString ToUi(std::string_view text) { return QString::fromStdString(platform::Cp1251ToUtf8(text)); }

std::string FromUi(const QString& text) { return platform::Utf8ToCp1251(text.toStdString()); }

// The round trip is the test: a text fits when code page 1251 and back leave it unchanged.
bool FitsCodePage(const QString& text) { return ToUi(FromUi(text)) == text; }

std::filesystem::path PathFromUi(const QString& text) {
    return platform::PathFromText(FromUi(text));
}

QString PathToUi(const std::filesystem::path& path) {
    return QString::fromStdString(platform::DisplayPath(path));
}

QString PathToQt(const std::filesystem::path& path) {
#ifdef _WIN32
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

std::filesystem::path PathFromQt(const QString& path) {
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

}  // namespace velmora
