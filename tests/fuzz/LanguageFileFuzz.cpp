// A language file as the program reads it: its name in the language list, the positioned texts
// and the map sections.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "i18n/LanguageFiles.h"
#include "i18n/LanguageLines.h"
#include "i18n/LanguageTexts.h"
#include "storage/Errors.h"
#include "storage/IniFile.h"
#include "storage/TextFile.h"

using velmora::Lines;
using velmora::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const velmora::fuzz::FuzzFolder folder;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path file = folder.path() / "fuzz.lang";
    velmora::fuzz::WriteFile(file, bytes);
    velmora::fuzz::WriteFile(folder.path() / "velmora.ini",
                             "[ProgSettings]\r\nLanguageFile=fuzz.lang\r\n");

    Lines names;
    velmora::i18n::ListLanguages(folder.path(), velmora::i18n::kLanguagePattern, names);
    Check(names.size() == 1);
    Check(names[0] == velmora::IniReadString(file, "LanguageData", "LangID", ""));
    Check(velmora::i18n::CurrentLanguageIndex(folder.path(), names) == 0);
    std::string found;
    velmora::i18n::FindLanguageFile(folder.path(), velmora::i18n::kLanguagePattern, names[0],
                                    found);
    Check(found == "fuzz.lang");

    Lines lines;
    velmora::LoadLines(velmora::i18n::CurrentLanguageFile(folder.path()), lines);
    for (const auto& entry : velmora::i18n::kLanguageLines) {
        const auto line = static_cast<std::size_t>(entry.line);
        try {
            const std::string text = velmora::i18n::PositionedText(lines, entry.line, entry.key);
            Check(line < lines.size());
            Check(text == velmora::TextAfter(std::string(entry.key) + "=", lines[line]));
        } catch (const velmora::ListIndexError&) {
            Check(line >= lines.size());
        }
    }

    // The window's own texts: at most one a line, and a line break only where the file writes
    // one as "\n" (a text's own line ends where the file's lines end).
    const auto texts = velmora::i18n::LanguageTexts::FromLines(lines);
    Check(texts.size() <= lines.size());
    for (const auto& line : lines) {
        const auto mark = line.find('=');
        if (mark == std::string::npos) {
            continue;
        }
        if (const auto text = texts.find(line.substr(0, mark))) {
            Check(text->find('\r') == std::string::npos);
            Check(text->size() <= bytes.size());
        }
    }

    for (const char* section : {"MapNameLang", "MapNameDB"}) {
        Lines keys;
        velmora::IniReadSection(file, section, keys);
        for (const auto& key : keys) {
            // Every listed map can be looked up by its name: what is read does not follow the
            // default, whatever the value is (a value may be any byte, the default's too).
            Check(velmora::IniReadString(file, section, key, "\x01") != "\x01" ||
                  velmora::IniReadString(file, section, key, "\x02") != "\x02");
        }
    }
    return 0;
}
