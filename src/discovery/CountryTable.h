#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::discovery {

// Which country an IPv4 address is in, from the table the build makes of the location database:
// consecutive ranges from 0.0.0.0 to 255.255.255.255, each with its ISO 3166 code (two capital
// letters) or none. Found by a binary search over the ranges' first addresses.
//
// The table's bytes, numbers most significant byte first: "VCOUNTRY", the version (4 bytes, 1),
// when the data was made (8 bytes, seconds since 1970), the number of ranges N (4 bytes), N first
// addresses in ascending order from 0, then N codes of two bytes ("--" for none).
class CountryTable {
public:
    // The table, or nothing where the bytes are not one whole.
    static std::optional<CountryTable> Read(std::string_view bytes);

    // The code of the address's country ("DE"), or empty where the data names none.
    std::string_view countryOf(std::uint32_t address) const;

    // When the data was made, in seconds since 1970.
    std::int64_t madeAt() const { return madeAt_; }
    std::size_t ranges() const { return starts_.size(); }

private:
    std::vector<std::uint32_t> starts_;
    std::string codes_;  // two bytes a range
    std::int64_t madeAt_ = 0;
};

}  // namespace velmora::discovery
