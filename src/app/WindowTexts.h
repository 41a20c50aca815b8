#pragma once

#include <QString>

#include <filesystem>
#include <string_view>

namespace velmora {

// The window's own texts that no language file holds: said before a language is loaded, or about
// what the program itself refuses. Each is in both of the languages the program ships.

QString SettingsFileMissingText(const std::filesystem::path& file);
QString LanguageFileMissingText(std::string_view languageFile);
QString LanguageGoneText(std::string_view language);
QString GameConfigNameText();
QString UnreadablePasswordText();

}  // namespace velmora
