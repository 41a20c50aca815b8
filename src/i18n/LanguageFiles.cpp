#include "i18n/LanguageFiles.h"

#include <vector>

#include "platform/Cp1251.h"
#include "platform/FileAccess.h"
#include "storage/Errors.h"
#include "storage/FolderNames.h"
#include "storage/IniFile.h"
#include "storage/SettingsFile.h"

namespace fs = std::filesystem;

namespace velmora::i18n {

namespace {

// Wildcard match with "*" and "?", without regard to letter case, as the system's file search
// does.
bool MatchesPattern(std::string_view name, std::string_view pattern) {
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t starP = std::string_view::npos;
    std::size_t starN = 0;
    const auto same = [](char a, char b) {
        return platform::Cp1251ToLower(static_cast<unsigned char>(a)) ==
               platform::Cp1251ToLower(static_cast<unsigned char>(b));
    };
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

// The matching entries' names, in the order of the directory listing. An entry whose name the
// program's code page cannot write is left out: stored as the current language, its name would
// lead to another file or to none.
std::vector<std::string> MatchingEntries(const fs::path& folder, std::string_view pattern) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path entry = it->path().filename();
        std::string name = platform::TextFromPath(entry);
        if (platform::IsExpressibleAsText(entry) && MatchesPattern(name, pattern)) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

std::string LanguageName(const fs::path& file) {
    return IniReadString(file, kLanguageData, "LangID", "");
}

}  // namespace

void ListLanguages(const fs::path& folder, std::string_view pattern, Lines& names) {
    for (const auto& entry : MatchingEntries(folder, pattern)) {
        names.push_back(LanguageName(folder / platform::PathFromText(entry)));
    }
}

std::string CurrentLanguageFileName(const fs::path& appFolder) {
    return IniReadString(settings::SettingsFilePath(appFolder), settings::kProgSettings,
                         "LanguageFile", "");
}

fs::path CurrentLanguageFile(const fs::path& appFolder) {
    return PathInFolder(appFolder, CurrentLanguageFileName(appFolder), "LanguageFile");
}

int CurrentLanguageIndex(const fs::path& appFolder, const Lines& names) {
    // A missing file, the program folder itself included, reads as the empty name.
    const std::string current = LanguageName(CurrentLanguageFile(appFolder));
    int result = -1;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == current) {
            result = static_cast<int>(i);
        }
    }
    return result;
}

void FindLanguageFile(const fs::path& folder, std::string_view pattern, std::string_view name,
                      std::string& fileName) {
    for (const auto& entry : MatchingEntries(folder, pattern)) {
        if (LanguageName(folder / platform::PathFromText(entry)) == name) {
            fileName = entry;
        }
    }
}

std::string PositionedText(const Lines& lines, int line, std::string_view key) {
    if (line < 0 || static_cast<std::size_t>(line) >= lines.size()) {
        throw ListIndexError(line);
    }
    return TextAfter(std::string(key) + "=", lines[static_cast<std::size_t>(line)]);
}

}  // namespace velmora::i18n
