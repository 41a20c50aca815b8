#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// An ini file's content in memory, read the way the system's profile routines read it:
// "[Section]" lines and "Key=Value" lines; section and key names match without regard to letter
// case; a value is the text after the first "=", blanks around it dropped and one pair of
// matching quotes removed; the first of duplicate sections or keys wins; ";" lines are comments.
// Names and values cross this interface in the program's code page. A file that starts with a
// byte-order mark (UTF-16 in either byte order, or UTF-8) is read and written in its own
// encoding, as those routines do; a character the code page lacks reads as '?'. Lines that are
// not written keep their bytes and their line breaks.
class IniDocument {
public:
    enum class Encoding { CodePage, Utf8, Utf16LittleEndian, Utf16BigEndian };

    explicit IniDocument(std::string_view fileBytes = {});

    // The file's content in its encoding.
    std::string bytes() const;
    Encoding encoding() const { return encoding_; }

    std::optional<std::string> value(std::string_view section, std::string_view key) const;

    // The names of the sections in file order, the first of duplicates only.
    std::vector<std::string> sectionNames() const;

    // Key names and values of the section in file order, the first of duplicates only.
    std::vector<std::pair<std::string, std::string>> entries(std::string_view section) const;

    // Replaces the key's value where it stands, or adds the key after the last entry of its
    // section, or the section at the end. Line breaks in the value become blanks, so that it
    // cannot split its line. Names that cannot stand raise IniNameError and change nothing.
    void write(std::string_view section, std::string_view key, std::string_view value);
    // Whether write() would change the file's bytes; names that cannot stand raise IniNameError.
    bool changedBy(std::string_view section, std::string_view key, std::string_view value) const;

    // Removes the key's line; false when there was none.
    bool erase(std::string_view section, std::string_view key);

private:
    struct Line {
        std::string text;  // in the file's encoding, or UTF-8 for a UTF-16 file
        std::string ending;
    };
    struct Range {
        std::optional<std::size_t> header;  // nothing when the section is absent
        std::size_t end = 0;
    };

    Range find(std::string_view section) const;
    std::optional<std::size_t> findKey(const Range& range, std::string_view key) const;
    bool sameName(std::string_view inFile, std::string_view name) const;
    std::string lineOf(std::string_view key, std::string_view value) const;
    std::string toProgram(std::string_view text) const;
    std::string fromProgram(std::string_view text) const;
    void insertAfter(std::size_t index, std::string text);

    Encoding encoding_ = Encoding::CodePage;
    std::vector<Line> lines_;
    std::string oddByte_;  // a UTF-16 file of an odd length keeps its last byte
};

// Raises IniNameError unless both names can stand in an ini file: a key name that is not empty,
// holds no "=" and starts with neither "[" nor ";", a section name without "]", and neither with
// a line break or a zero byte. Blanks around a name do not count.
void CheckIniNames(std::string_view section, std::string_view key);

}  // namespace velmora
