#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace velmora::i18n {

// A language file holds, from line 2 to line 111, one "Key=Text" line per position. Each position
// feeds one thing: the caption of a control, an entry of the message table, or an entry of the
// game-mode or weather list.
enum class LineTarget { Control, Message, Mode, Weather };

struct LanguageLine {
    int line;
    std::string_view key;
    LineTarget target;
    std::string_view control;  // object name of the control, for LineTarget::Control
    int index;                 // entry of the message table or of the list, otherwise
};

inline constexpr int kFirstPositionedLine = 2;
inline constexpr int kLastPositionedLine = 111;
inline constexpr std::size_t kPositionedLineCount = kLastPositionedLine - kFirstPositionedLine + 1;

// In line order.
extern const std::array<LanguageLine, kPositionedLineCount> kLanguageLines;

}  // namespace velmora::i18n
