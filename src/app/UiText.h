#pragma once

#include <QString>

#include <filesystem>
#include <string>
#include <string_view>

namespace velmora {

// The one place where the program's texts (code page 1251 bytes) meet the window's Unicode.
QString ToUi(std::string_view text);
std::string FromUi(const QString& text);

// Whether the program's code page can write every character of the text.
bool FitsCodePage(const QString& text);

// A path typed or shown in the window.
std::filesystem::path PathFromUi(const QString& text);
QString PathToUi(const std::filesystem::path& path);

// A path as Qt's own file functions take it, and back: the bytes of the system's file names on
// Linux, their UTF-16 on Windows, never through a conversion of the C++ library's locale (which
// knows no letter beyond ASCII in the "C" locale).
QString PathToQt(const std::filesystem::path& path);
std::filesystem::path PathFromQt(const QString& path);

// Error texts are UTF-8 already.
inline QString ErrorToUi(const char* text) { return QString::fromUtf8(text); }

}  // namespace velmora
