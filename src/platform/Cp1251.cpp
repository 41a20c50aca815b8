/*
 * Converts text between Windows-1251 and UTF-8 and compares Windows-1251 text without regard to
 * letter case. One table of the upper 128 bytes serves both directions: decoding indexes it,
 * encoding searches it. Bytes below 0x80 are the same in both encodings and bypass the table.
 * Lower-casing works on the code page's own byte values, so the result does not depend on the
 * process locale.
 */
#include "platform/Cp1251.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/Utf8.h"

namespace velmora::platform {

namespace {

// Unicode code points of the bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// The reverse of Cp1251CodePoint. A character that the code page lacks becomes "?", so converting
// from UTF-8 can lose text.
char EncodeCodePoint(char32_t cp) {
    if (cp < 0x80) {
        return static_cast<char>(cp);
    }
    for (std::size_t i = 0; i < kHighHalf.size(); ++i) {
        if (kHighHalf[i] == cp) {
            // The table position is the byte's distance from 0x80: U+0416 stands at index 70,
            // which gives 0xC6.
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

}  // namespace

char32_t Cp1251CodePoint(unsigned char byte) { return byte < 0x80 ? byte : kHighHalf[byte - 0x80]; }

std::string Cp1251ToUtf8(std::string_view bytes) {
    std::string out;
    // Only an estimate: a few characters, such as U+20AC, take three bytes in UTF-8, and the
    // string then grows as needed.
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto byte = static_cast<unsigned char>(ch);
        AppendUtf8(out, Cp1251CodePoint(byte));
    }
    return out;
}

// Decodes one sequence per pass and never fails: input that is not valid UTF-8 yields "?" and
// decoding goes on.
std::string Utf8ToCp1251(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        // The well-formed sequences of UTF-8: the second byte's range depends on the lead, which
        // rules out overlong forms, surrogates and code points beyond U+10FFFF.
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        char32_t cp = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
            // After 0xE0 a second byte below 0xA0 would encode a value that fits in two bytes;
            // after 0xED one above 0x9F would encode a surrogate.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        // A bad sequence becomes one '?' and ends before the first byte that cannot continue
        // it, which is then read afresh.
        int taken = 1;
        // With length still 0, for a byte that cannot lead a sequence, the loop is skipped and
        // taken stays 1. The bound on i + taken stops at a sequence cut off by the end of the
        // text.
        while (length > 0 && taken < length && i + taken < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[i + taken]);
            if (next < low || next > high) {
                break;
            }
            // Each continuation byte adds six bits: for 0xD0 0x96 the lead leaves 0x10, and 0x10
            // shifted by six with 0x16 gives U+0416.
            cp = (cp << 6) | (next & 0x3F);
            // Only the second byte has a narrowed range; later ones may be anything from 0x80 to
            // 0xBF.
            low = 0x80;
            high = 0xBF;
            ++taken;
        }
        // taken equals length only for a complete sequence. For 0xE2 0x82 "A" it stops at 2 of 3,
        // so the output is "?" and then "A".
        out.push_back(taken == length ? EncodeCodePoint(cp) : '?');
        i += static_cast<std::size_t>(taken);
    }
    return out;
}

// Bytes that are not capital letters, lower-case ones included, come back unchanged.
unsigned char Cp1251ToLower(unsigned char byte) {
    if (byte >= 'A' && byte <= 'Z') {
        return byte + ('a' - 'A');
    }
    if (byte >= 0xC0 && byte <= 0xDF) {  // А..Я
        return byte + 0x20;
    }
    // These capitals have no common distance to their small letters, so each pair is listed.
    switch (byte) {
        case 0xA8:
            return 0xB8;  // Ё
        case 0xAA:
            return 0xBA;  // Є
        case 0xAF:
            return 0xBF;  // Ї
        case 0xB2:
            return 0xB3;  // І
        case 0xA1:
            return 0xA2;  // Ў
        case 0x80:
            return 0x90;  // Ђ
        case 0x81:
            return 0x83;  // Ѓ
        case 0x8A:
            return 0x9A;  // Љ
        case 0x8C:
            return 0x9C;  // Њ
        case 0x8D:
            return 0x9D;  // Ќ
        case 0x8E:
            return 0x9E;  // Ћ
        case 0x8F:
            return 0x9F;  // Џ
        case 0xA3:
            return 0xBC;  // Ј
        case 0xA5:
            return 0xB4;  // Ґ
        case 0xBD:
            return 0xBE;  // Ѕ
        default:
            return byte;
    }
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes must be compared first: this form of std::equal takes no end for b and would read
    // past a shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Cp1251ToLower(static_cast<unsigned char>(x)) ==
                      Cp1251ToLower(static_cast<unsigned char>(y));
           });
}

}  // namespace velmora::platform
