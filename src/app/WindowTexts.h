#pragma once

#include <QString>
#include <QStringList>

#include <string>

#include <filesystem>
#include <string_view>

namespace velmora {

// The texts said before a language is loaded, in both of the languages the program ships, and
// the one fixed text of the Russian window.

QString AppFolderGoneText(const std::string& reason);
QString SettingsFileMissingText(const std::filesystem::path& file);
QString SettingsFileUnreadableText(const std::filesystem::path& file, const std::string& reason);
QString LanguageFileMissingText(std::string_view languageFile);
// A field's caption as its name: without the colon that ends it.
QString FieldName(QString caption);
// The connect button's message in the Russian window when no usable server is ticked: a fixed
// text, whatever the language file says.
QString NoServerTickedText();
// A launcher of this program folder runs already but does not come forward.
QString LauncherNotAnsweringText();

// What the launcher's command line may hold: nothing, or one server link; anything else is
// refused, with this text, before any window (in both languages: none is chosen yet).
struct LauncherArguments {
    QString link;     // what looks like a link, checked further by the window
    QString refused;  // why the command line is refused; empty: it is not
};
LauncherArguments ReadLauncherArguments(const QStringList& arguments);
// A launcher of this folder runs, and no private folder can be had to reach it in.
QString LauncherUnreachableText(const std::string& reason);

// The text with its examples of Windows paths as this system's players find such a folder: on
// Linux in the Wine prefix.
QString ExamplePathsOfThisSystem(QString text);

}  // namespace velmora
