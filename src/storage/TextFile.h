#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Line-oriented text files of the program's code page, byte for byte. Each operation reads the
// whole file, works on its lines and, where it changes them, writes the whole file back; nothing
// stays open or cached between calls. Failures raise FileOpenError, FileCreateError or
// ListIndexError and leave the file as it was.

using Lines = std::vector<std::string>;

// Splits at CR LF, lone CR and lone LF. A zero byte ends the text; an empty text has no lines.
Lines SplitLines(std::string_view bytes);

// Every line followed by CR LF.
std::string JoinLines(const Lines& lines);

// Adds the line after the last one. The file must exist; it is never created here.
void AppendLine(const std::filesystem::path& file, std::string_view line);

// Appends the file's lines to `target`, which keeps what it held.
void LoadLines(const std::filesystem::path& file, Lines& target);

// The size in bytes, or -1 when the file cannot be opened. Never fails.
std::int32_t FileSizeOf(const std::filesystem::path& file);

// The text without the blanks (by default spaces and tabs) it begins and ends with.
std::string_view Trimmed(std::string_view text, std::string_view blanks = " \t");

// The text before the first occurrence of the marker; the whole text when the marker does not
// occur or is empty.
std::string TextBefore(std::string_view marker, std::string_view text);

// The text after the first occurrence of the marker; empty when the marker does not occur or is
// empty.
std::string TextAfter(std::string_view marker, std::string_view text);

// TextAfter(marker, line) of the last line that contains the marker; empty when none does.
std::string FindValueInFile(const std::filesystem::path& file, std::string_view marker);

// The index of the last line that contains the text (case-sensitive, anywhere in the line);
// -1 when none does. An empty text is contained nowhere.
std::int32_t FindLineContaining(const std::filesystem::path& file, std::string_view text);

void ReplaceLine(const std::filesystem::path& file, std::string_view newLine, std::int32_t index);

void DeleteLine(const std::filesystem::path& file, std::int32_t index);

// The file's modification time as a copy of it keeps it: the packed date of the file system,
// even seconds. Raises FileOpenError where the file has none to give.
std::filesystem::file_time_type CopyDateOf(const std::filesystem::path& file);

// Copies the bytes into the destination, which is created or replaced as a whole, and gives it
// the source's modification time, to the two seconds that the packed date of the file system
// keeps.
void CopyFileKeepDate(const std::filesystem::path& source,
                      const std::filesystem::path& destination);

// 0 when the text is nothing but characters of code 32 or lower; otherwise how often the
// character occurs in the whole text.
std::int32_t CountChar(std::string_view text, char character);

}  // namespace velmora
