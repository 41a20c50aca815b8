// The line operations on a real file: the changed line is the only one that changes, and every
// other line keeps its bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "storage/Errors.h"
#include "storage/TextFile.h"

using velmora::Lines;
using velmora::fuzz::Check;

// The input picks one operation, an index, a line and the file's bytes. The same change is made to
// the real file and to expected, a list in memory split from those bytes, and the two are compared
// at the end. The lookups return early, since they must leave the file as it was.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const velmora::fuzz::FuzzFolder folder;
    FuzzedDataProvider input(data, size);
    const int operation = input.ConsumeIntegralInRange(0, 3);
    // The range runs past both ends of short lists, so that negative and too large indexes reach
    // the ListIndexError branch.
    const std::int32_t index = input.ConsumeIntegralInRange<std::int32_t>(-2, 40);
    std::string line = input.ConsumeRandomLengthString(128);
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    // A line of the list holds no line break and no zero byte.
    std::erase_if(line, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });

    const std::filesystem::path file = folder.path() / "lines.txt";
    velmora::fuzz::WriteFile(file, bytes);
    const Lines before = velmora::SplitLines(bytes);
    Lines expected = before;
    const bool inRange = index >= 0 && static_cast<std::size_t>(index) < before.size();
    try {
        switch (operation) {
            case 0:
                velmora::ReplaceLine(file, line, index);
                // Getting here means that no ListIndexError came, so the index has to be valid;
                // this is checked before expected is indexed with it.
                Check(inRange);
                expected[static_cast<std::size_t>(index)] = line;
                break;
            case 1:
                velmora::DeleteLine(file, index);
                Check(inRange);
                expected.erase(expected.begin() + index);
                break;
            case 2:
                velmora::AppendLine(file, line);
                expected.push_back(line);
                break;
            default: {
                std::int32_t last = -1;
                for (std::size_t i = 0; i < before.size(); ++i) {
                    // The last match counts, and empty text matches nothing: "b" in the lines
                    // "ab", "b", "c" gives 1, while "" leaves -1.
                    if (!line.empty() && before[i].find(line) != std::string::npos) {
                        last = static_cast<std::int32_t>(i);
                    }
                }
                Check(velmora::FindLineContaining(file, line) == last);
                Check(velmora::FindValueInFile(file, line) ==
                      (last < 0
                           ? std::string()
                           : velmora::TextAfter(line, before[static_cast<std::size_t>(last)])));
                Check(velmora::fuzz::ReadFile(file) == bytes);  // looking changes nothing
                return 0;
            }
        }
    } catch (const velmora::ListIndexError&) {
        Check(!inRange);
        Check(velmora::fuzz::ReadFile(file) == bytes);
        return 0;
    }
    // The whole file is compared, so a change to a neighbouring line or a line break that
    // JoinLines would not write also fails.
    Check(velmora::fuzz::ReadFile(file) == velmora::JoinLines(expected));
    return 0;
}
