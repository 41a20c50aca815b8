#pragma once

#include <QString>

#include <string>

#include <filesystem>
#include <string_view>

namespace velmora {

// The window's own texts that no language file holds: said before a language is loaded, or about
// what the program itself refuses. Each is in both of the languages the program ships.

QString AppFolderGoneText(const std::string& reason);
QString SettingsFileMissingText(const std::filesystem::path& file);
QString SettingsFileUnreadableText(const std::filesystem::path& file, const std::string& reason);
QString LanguageFileMissingText(std::string_view languageFile);
QString LanguageGoneText(std::string_view language);
QString GameConfigNameText();
QString GameFolderForeignText(const QString& folder);
QString UnreadablePasswordText();
QString RefusedKeyFileText(const QString& keyFile);
// An error about what a field holds: `field` is the field's caption, `error` the error's own text.
QString FieldErrorText(const QString& field, const char* error);
// The connect button's message when no usable server is ticked in the list: the fixed Russian
// text in the Russian window, the same said in English in any other.
QString NoServerTickedText(bool russianWindow);
QString WineMissingText();
// A launcher of this program folder runs already but does not come forward.
QString LauncherNotAnsweringText();

}  // namespace velmora
