// What goes into a script line: read back the way the command interpreter reads a batch line,
// the escaped text is the text itself, and nothing in it splits the command or expands a
// variable. The line's code page keeps its length and its ASCII.
#include <algorithm>
#include <optional>
#include <string>

#include "FuzzSupport.h"
#include "gamefiles/LaunchScript.h"
#include "platform/ScriptEncoding.h"

using velmora::fuzz::Check;

namespace {

// The interpreter's reading of one line of a batch file that runs a simple command: first "%%"
// becomes "%" (a lone "%" would expand a variable), then outside quotes "^" takes the next
// character as it is and & | < > would end the command; a quote not behind a caret starts or
// ends a quoted part. Nothing when the line would do anything but pass its text on.
std::optional<std::string> InterpreterReads(std::string_view line) {
    std::string expanded;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '%') {
            if (i + 1 >= line.size() || line[i + 1] != '%') {
                return std::nullopt;
            }
            ++i;
        }
        expanded += line[i];
    }
    std::string text;
    bool quoted = false;
    for (std::size_t i = 0; i < expanded.size(); ++i) {
        const char c = expanded[i];
        if (!quoted && c == '^') {
            if (i + 1 < expanded.size()) {
                text += expanded[++i];
            }
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && std::string_view("&|<>").find(c) != std::string_view::npos) {
            return std::nullopt;
        }
        text += c;
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto escaped = velmora::gamefiles::EscapeForInterpreter(text);
    // Every control character but tab, and DEL, ends or splits a batch line.
    const bool oneLine = std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\t') || byte == 0x7F;
    });
    Check(escaped.has_value() == oneLine);
    if (escaped) {
        Check(InterpreterReads(*escaped) == text);
    }

    for (const velmora::platform::CodePages pages :
         {velmora::platform::CodePages{1251, 866}, velmora::platform::CodePages{1252, 437}}) {
        if (const auto encoded = velmora::platform::EncodeForInterpreter(text, pages)) {
            Check(encoded->size() == text.size());
            for (std::size_t i = 0; i < text.size(); ++i) {
                const bool ascii = static_cast<unsigned char>(text[i]) < 0x80;
                Check(!ascii || (*encoded)[i] == text[i]);
                Check(ascii == (static_cast<unsigned char>((*encoded)[i]) < 0x80));
            }
        }
    }
    return 0;
}
