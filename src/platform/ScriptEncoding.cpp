/*
 * Picks the locale that Wine runs the game in and turns code page 1251 text into the bytes a
 * script must hold. LocaleForGame chooses the locale, WineCodePages derives a pair of code pages
 * from a locale's name, and EncodeForInterpreter encodes text for that pair or refuses it. Nothing
 * is kept between calls, so text has to be encoded for the same locale that the game is then run
 * in.
 */
#include "platform/ScriptEncoding.h"

#include <algorithm>
#include <array>

#include "platform/Cp1251.h"

namespace velmora::platform {

namespace {

// Unicode code points of the bytes 0x80 to 0xFF of code page 866.
constexpr std::array<char16_t, 128> kCp866HighHalf = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B,
    0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433,
    0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

// The languages of the Windows locales that use code page 1251.
constexpr std::array<std::string_view, 11> kCp1251Languages = {
    "ru", "uk", "be", "bg", "mk", "mn", "tt", "ky", "ba", "sah", "tg",
};

// Cyrillic locales that Wine reads as code page 1251, in the order they are tried. Only UTF-8
// ones: Wine decodes the names and the environment that it is given in the locale's charset.
constexpr std::array<std::string_view, 4> kCyrillicLocales = {
    "ru_RU.UTF-8",
    "uk_UA.UTF-8",
    "be_BY.UTF-8",
    "bg_BG.UTF-8",
};

// Goes through Unicode: 0xC0 is U+0410, found at index 0, and gives 0x80; 0xF0 is U+0440, found at
// index 96, and gives 0xE0. A character the table lacks, such as U+00AB, gives nothing.
std::optional<char> ToCp866(unsigned char byte) {
    if (byte < 0x80) {
        return static_cast<char>(byte);
    }
    const char32_t cp = Cp1251CodePoint(byte);
    const auto* at = std::find(kCp866HighHalf.begin(), kCp866HighHalf.end(), cp);
    if (at == kCp866HighHalf.end()) {
        return std::nullopt;
    }
    return static_cast<char>(0x80 + (at - kCp866HighHalf.begin()));
}

}  // namespace

CodePages WineCodePages(std::string_view localeName, bool available) {
    // Only the language counts: "ru_RU.UTF-8" gives "ru", and a name without a separator, such as
    // "C", is taken whole.
    const std::string_view language = localeName.substr(0, localeName.find_first_of("_.@"));
    if (available && std::find(kCp1251Languages.begin(), kCp1251Languages.end(), language) !=
                         kCp1251Languages.end()) {
        return {1251, 866};
    }
    return {1252, 437};
}

std::string LocaleForGame(std::string_view own,
                          const std::function<bool(const std::string&)>& installed) {
    const std::string ownName(own);
    // Passing on whether the locale is installed matters: a missing "ru_RU.UTF-8" gives 1252 here,
    // and the search goes on.
    if (WineCodePages(own, installed(ownName)).ansi == 1251) {
        return ownName;
    }
    for (const std::string_view candidate : kCyrillicLocales) {
        if (installed(std::string(candidate))) {
            return std::string(candidate);
        }
    }
    // This name gives 1252, so EncodeForInterpreter refuses text beyond ASCII for it.
    return ownName;
}

std::optional<std::string> EncodeForInterpreter(std::string_view text, CodePages pages) {
    // The cast is needed where char is signed: a byte such as 0xC0 would be negative there and
    // pass for ASCII. Empty text counts as ASCII and gives an empty string, not nothing.
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        return std::string(text);
    }
    if (pages.ansi != 1251) {
        return std::nullopt;
    }
    switch (pages.oem) {
        case 1251:
            return std::string(text);
        case 65001:
            return Cp1251ToUtf8(text);
        case 866: {
            std::string encoded;
            encoded.reserve(text.size());
            for (const char c : text) {
                const auto byte = ToCp866(static_cast<unsigned char>(c));
                // One character without a place in 866 refuses the whole text, so a caller never
                // gets it shortened or altered.
                if (!byte) {
                    return std::nullopt;
                }
                encoded.push_back(*byte);
            }
            return encoded;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace velmora::platform
