#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "storage/TextFile.h"

namespace velmora::i18n {

// Language files lie in the program folder and match "*.lang". Section LanguageData names the
// language (key LangID); lines 2 to 111 hold the positioned texts; sections MapNameDB (map id =
// display name) and MapNameLang (display name = map id) translate the maps; section
// Accessibility names for a screen reader the controls that have no caption of their own;
// section Countries (code = name), where a language has one, names countries its own way.

inline constexpr std::string_view kLanguagePattern = "*.lang";
inline constexpr std::string_view kLanguageData = "LanguageData";
inline constexpr std::string_view kMapNameDB = "MapNameDB";
inline constexpr std::string_view kMapNameLang = "MapNameLang";
// Names for a screen reader of the controls that have no caption of their own.
inline constexpr std::string_view kAccessibility = "Accessibility";
// Countries by their ISO 3166 code; those it leaves out keep the names the program carries.
inline constexpr std::string_view kCountries = "Countries";

// Appends the language name of every entry of the folder that matches the pattern, folders and
// hidden entries included, in the order of the directory listing; an entry whose name the
// program's code page cannot write is passed over. An entry without a name, or one
// that cannot be read, is listed with an empty name.
void ListLanguages(const std::filesystem::path& folder, std::string_view pattern, Lines& names);

// The position in the list of the language that the settings name as current: the last entry
// equal to its name, or -1.
int CurrentLanguageIndex(const std::filesystem::path& appFolder, const Lines& names);

// Sets `fileName` to the name (without folder) of the file whose language name is `name`, the
// last in listing order; leaves it unchanged when no file carries the name.
void FindLanguageFile(const std::filesystem::path& folder, std::string_view pattern,
                      std::string_view name, std::string& fileName);

// The value of LanguageFile in the settings: the current language file's name, or empty.
std::string CurrentLanguageFileName(const std::filesystem::path& appFolder);

// The language file that the settings name as current. A name that would leave the program
// folder raises NameOutsideFolderError.
std::filesystem::path CurrentLanguageFile(const std::filesystem::path& appFolder);

// The text of a positioned line: what follows "Key=" in the line, not trimmed. A line without
// its marker gives the empty text; a line the file does not have raises ListIndexError.
std::string PositionedText(const Lines& lines, int line, std::string_view key);

}  // namespace velmora::i18n
