/*
 * Checks a packed table of address ranges in full when it is read, so that lookups need no checks
 * of their own. Read() proves the length, the order of the starts and the form of the codes;
 * countryOf() relies on range i having its start at starts_[i] and its code at codes_[2 * i].
 */
#include "discovery/CountryTable.h"

#include <algorithm>

#include "discovery/BigEndian.h"

namespace velmora::discovery {

namespace {

constexpr std::string_view kMagic = "VCOUNTRY";
constexpr std::size_t kHeader = 8 + 4 + 8 + 4;
// More ranges than addresses is no table; this many is more than any data has.
constexpr std::size_t kMostRanges = std::size_t{1} << 24;

bool IsCode(std::string_view code) {
    const auto capital = [](char c) { return c >= 'A' && c <= 'Z'; };
    return code == "--" || (capital(code[0]) && capital(code[1]));
}

}  // namespace

std::optional<CountryTable> CountryTable::Read(std::string_view bytes) {
    if (bytes.size() < kHeader || !bytes.starts_with(kMagic) ||
        ReadBigEndian(bytes.substr(8), 4) != 1) {
        return std::nullopt;
    }
    CountryTable table;
    table.madeAt_ =
        static_cast<std::int64_t>(std::uint64_t{ReadBigEndian(bytes.substr(12), 4)} << 32 |
                                  ReadBigEndian(bytes.substr(16), 4));
    const std::size_t count = ReadBigEndian(bytes.substr(20), 4);
    // Two ranges need exactly 24 + 2 * 6 = 36 bytes. The limit is tested before the product, which
    // therefore stays small even in a 32-bit size_t.
    if (count == 0 || count > kMostRanges || bytes.size() != kHeader + count * 6) {
        return std::nullopt;
    }
    table.starts_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t start = ReadBigEndian(bytes.substr(kHeader + i * 4), 4);
        // Starting at 0 and rising strictly, the ranges cover every address and none is empty.
        if (i == 0 ? start != 0 : start <= table.starts_.back()) {
            return std::nullopt;
        }
        table.starts_.push_back(start);
    }
    table.codes_ = std::string(bytes.substr(kHeader + count * 4));
    for (std::size_t i = 0; i < count; ++i) {
        if (!IsCode(std::string_view(table.codes_).substr(i * 2, 2))) {
            return std::nullopt;
        }
    }
    return table;
}

std::string_view CountryTable::countryOf(std::uint32_t address) const {
    if (starts_.empty()) {
        return {};
    }
    // The last range that begins at or before the address: the first begins at 0.
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), address);
    // With starts 0, 100 and 200, address 150 gives the iterator to 200, index 2, so the range is
    // 1 and its code is bytes 2 and 3.
    const auto range = static_cast<std::size_t>(after - starts_.begin()) - 1;
    const std::string_view code = std::string_view(codes_).substr(range * 2, 2);
    return code == "--" ? std::string_view() : code;
}

}  // namespace velmora::discovery
