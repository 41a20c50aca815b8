// The ini reader and writer: a document reads back what it was given, a written key reads back
// as written, and no other key changes.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "platform/Cp1251.h"
#include "storage/Errors.h"
#include "storage/IniDocument.h"

namespace {

using velmora::fuzz::Check;

using velmora::IniDocument;

std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool SameName(std::string_view a, std::string_view b) {
    a = Trim(a);
    b = Trim(b);
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return velmora::platform::Cp1251ToLower(static_cast<unsigned char>(x)) ==
                      velmora::platform::Cp1251ToLower(static_cast<unsigned char>(y));
           });
}

// What reading gives back for a written value: line breaks as blanks, blanks around dropped,
// one pair of matching quotes removed.
std::string AsRead(std::string value) {
    std::replace_if(
        value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    std::string_view text = Trim(value);
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
        text.back() == text.front()) {
        text = text.substr(1, text.size() - 2);
    }
    return std::string(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(64);
    const std::string key = input.ConsumeRandomLengthString(64);
    const std::string value = input.ConsumeRandomLengthString(256);
    const std::string file = input.ConsumeRemainingBytesAsString();

    const IniDocument before(file);
    Check(before.bytes() == file);  // reading alone changes nothing

    IniDocument after = before;
    try {
        after.write(section, key, value);
    } catch (const velmora::IniNameError&) {
        Check(after.bytes() == file);
        return 0;
    }
    const IniDocument reread(after.bytes());
    Check(reread.encoding() == before.encoding());
    Check(reread.value(section, key) == AsRead(value));

    for (const std::string& name : before.sectionNames()) {
        for (const auto& [entryKey, entryValue] : before.entries(name)) {
            if (SameName(name, section) && SameName(entryKey, key)) {
                continue;
            }
            Check(reread.value(name, entryKey) == entryValue);
        }
    }
    return 0;
}
