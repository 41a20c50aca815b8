/*
 * Reads a downloaded or stored body into one ServerListReading. The byte-order mark is dropped
 * first, then the first byte that is not blank sends the body either to the JSON reader or to the
 * line reader. Both hand what they find to Take, which sorts it into addresses, names still to be
 * looked up, or the count of unused entries. Entries are taken as they are read, so those before a
 * cut or a malformed place stay in the reading. The JSON reader walks its text once, with a single
 * position shared by its mutually recursive methods.
 */
#include "discovery/PlainServerList.h"

#include <charconv>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "discovery/ServerQuery.h"
#include "storage/TextFile.h"

namespace velmora::discovery {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// These four are also exactly the blanks JSON allows between its tokens, so both readers share
// them.
constexpr std::string_view kBlank = " \t\r\n";

std::optional<std::uint16_t> PortOf(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "80x" stops the parse at the x and is refused, and empty
    // text is an error of from_chars. The length limit refuses long runs of leading zeros, so
    // "00080" gives 80 but "000080" gives nothing.
    if (error != std::errc{} || end != text.data() + text.size() || text.size() > 5 || value == 0 ||
        value > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

// One server named by an address or a host name and a port, into the reading.
void Take(ServerListReading& reading, std::string_view host, std::optional<std::uint16_t> port) {
    const std::optional<std::uint32_t> address = ParseIPv4(host);
    if (!port || (!address && !IsHostName(host))) {
        ++reading.notUsed;
        return;
    }
    // Unusable entries are counted before this check, while usable ones beyond the room are
    // dropped without being counted.
    if (!reading.hasRoom()) {
        return;
    }
    if (address) {
        reading.servers.push_back({*address, *port, std::nullopt});
    } else {
        reading.named.push_back({std::string(host), *port});
    }
}

void ReadText(std::string_view body, bool whole, ServerListReading& reading) {
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t end = body.find('\n', start);
        if (end == std::string_view::npos) {
            if (!whole) {
                return;  // the line may go on past the cut
            }
            end = body.size();
        }
        std::string_view line = body.substr(start, end - start);
        // For a last line without its line end this is one past the body's size, which ends the
        // loop.
        start = end + 1;
        // The blank before the # is required: "host:80 # note" becomes "host:80", while
        // "host:80#note" keeps its tail and fails as a port.
        if (const std::size_t comment = line.find(" #"); comment != std::string_view::npos) {
            line = line.substr(0, comment);
        }
        // Trimming comes after the comment is cut off, so the blanks before it go too, as does the
        // \r of a Windows line end.
        line = Trimmed(line, kBlank);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const std::size_t colon = line.rfind(':');
        if (colon == std::string_view::npos || line.find(':') != colon) {
            ++reading.notUsed;  // no port, or IPv6
            continue;
        }
        Take(reading, line.substr(0, colon), PortOf(line.substr(colon + 1)));
    }
    reading.complete = whole;
}

// A JSON reader for the list's array: every value is read whole (so that what an entry holds
// beyond its address and port is skipped whatever it is), to a bounded depth. Where the text
// stops in the middle of a value the body was cut, which is not malformed.
class JsonListReader {
public:
    // Keeps only a view of the text and a reference to the reading, so both must outlive the
    // reader.
    JsonListReader(std::string_view text, ServerListReading& reading)
        : text_(text), reading_(reading) {}

    void read() {
        blank();
        if (!literal("[")) {
            reading_.fault = ListFault::malformed;
            return;
        }
        const bool closed = items(']', [this] {
            Value element;
            if (!value(element, 1)) {
                return false;
            }
            take(element);
            return true;
        });
        // A fault, if there was one, has been set where it was found; without one, the text ran
        // out and the reading just stays incomplete.
        if (!closed) {
            return;
        }
        blank();
        if (position_ != text_.size()) {
            reading_.fault = ListFault::malformed;
            return;
        }
        reading_.complete = true;
    }

private:
    // Nested values recurse through value() and items(), so this bounds the stack a hostile or
    // broken list can use. The array's own elements are at depth 1.
    static constexpr int kDeepest = 32;

    struct Scalar {
        enum Kind { other, object, string, number } kind = other;
        std::string text;
    };
    struct Value : Scalar {
        // An object's members that are strings or numbers, for the array's elements only.
        std::vector<std::pair<std::string, Scalar>> members;
    };

    // An element gives a server when it is an object holding "ip" and a port.
    void take(const Value& element) {
        // The first member of a name wins when it is repeated. Only strings and numbers were
        // stored, so a "queryPort" of null counts as absent and "port" is used instead.
        const auto member = [&element](std::string_view name) -> const Scalar* {
            for (const auto& [key, value] : element.members) {
                if (key == name) {
                    return &value;
                }
            }
            return nullptr;
        };
        const Scalar* ip = member("ip");
        const Scalar* port = member("queryPort");
        if (!port) {
            port = member("port");
        }
        // The address is checked here because Take would also accept a host name, which the JSON
        // form does not allow.
        if (element.kind != Value::object || !ip || ip->kind != Value::string ||
            !ParseIPv4(ip->text) || !port) {
            ++reading_.notUsed;
            return;
        }
        // The port may be a string or a number, as both arrive as text: "28900" and 28900 give the
        // same.
        Take(reading_, ip->text, PortOf(port->text));
    }

    // Called where the expected character did not come. A position before the end means another
    // one stands there; at the end, the text merely stopped.
    void malformedUnlessCut() {
        if (position_ < text_.size()) {
            reading_.fault = ListFault::malformed;
        }
    }
    void blank() {
        while (position_ < text_.size() &&
               kBlank.find(text_[position_]) != std::string_view::npos) {
            ++position_;
        }
    }
    // Moves on only when the word matches, so callers can try one alternative after another from
    // the same place.
    bool literal(std::string_view word) {
        if (text_.substr(position_).starts_with(word)) {
            position_ += word.size();
            return true;
        }
        return false;
    }

    // The items of an array or an object up to its closing character, each read by `item`, with
    // commas between; whether the close came.
    template <typename Item>
    bool items(char close, const Item& item) {
        blank();
        if (literal(std::string_view(&close, 1))) {
            return true;
        }
        // After a comma another item must follow: in "[1,]" the item reader meets the bracket,
        // finds no value there and reports the list malformed.
        for (;;) {
            blank();
            if (!item()) {
                return false;
            }
            blank();
            if (literal(std::string_view(&close, 1))) {
                return true;
            }
            if (!literal(",")) {
                malformedUnlessCut();
                return false;
            }
        }
    }

    // Expects the position on the value's first character, blanks already skipped. False means
    // that a fault was set or the text ended; arrays, true, false and null succeed but leave the
    // kind as other.
    bool value(Value& out, int depth) {
        if (depth > kDeepest) {
            reading_.fault = ListFault::malformed;
            return false;
        }
        if (position_ >= text_.size()) {
            return false;
        }
        const char first = text_[position_];
        if (first == '"') {
            out.kind = Value::string;
            if (!string(out.text)) {
                malformedUnlessCut();
                return false;
            }
            return true;
        }
        if (first == '[') {
            ++position_;
            return items(']', [this, depth] {
                Value inner;
                return value(inner, depth + 1);
            });
        }
        if (first == '{') {
            ++position_;
            out.kind = Value::object;
            return items('}', [this, depth, &out] {
                std::string key;
                if (!string(key)) {
                    malformedUnlessCut();
                    return false;
                }
                blank();
                if (!literal(":")) {
                    malformedUnlessCut();
                    return false;
                }
                blank();
                Value member;
                if (!value(member, depth + 1)) {
                    return false;
                }
                // Deeper members are read only to get past them. The cast moves just the Scalar
                // part, leaving the member's own list behind.
                if (depth == 1 && (member.kind == Value::string || member.kind == Value::number)) {
                    out.members.emplace_back(std::move(key), static_cast<Scalar&&>(member));
                }
                return true;
            });
        }
        if (literal("true") || literal("false") || literal("null")) {
            return true;
        }
        // Takes the run of number characters without checking its form; PortOf later refuses one
        // like 1e3, as its parse stops at the e.
        const std::size_t start = position_;
        while (position_ < text_.size() &&
               std::string_view("+-0123456789.eE").find(text_[position_]) !=
                   std::string_view::npos) {
            ++position_;
        }
        if (position_ == start) {
            malformedUnlessCut();
            return false;
        }
        if (position_ == text_.size()) {
            return false;  // the number may go on past the cut
        }
        out.kind = Value::number;
        out.text = std::string(text_.substr(start, position_ - start));
        return true;
    }

    // A string; escapes are kept as written but for `\"` and `\\`, which is all an address or a
    // port can need. No control character stands in one.
    bool string(std::string& out) {
        if (!literal("\"")) {
            return false;
        }
        out.clear();
        while (position_ < text_.size()) {
            const char c = text_[position_++];
            if (c == '"') {
                return true;
            }
            if (c == '\\') {
                if (position_ >= text_.size()) {
                    return false;
                }
                const char escaped = text_[position_++];
                // Any other escape leaves a \x01 in the text. Since raw control characters are
                // refused below, such text can match neither a member name looked for nor a port.
                out += escaped == '"' || escaped == '\\' ? escaped : '\x01';
                continue;
            }
            // Without the cast, bytes of UTF-8 text from 0x80 up would be negative where char is
            // signed, and be taken for control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                reading_.fault = ListFault::malformed;
                return false;
            }
            out += c;
        }
        return false;
    }

    std::string_view text_;
    ServerListReading& reading_;
    // Next byte to read, never beyond the text's size, which the substr in literal() relies on.
    std::size_t position_ = 0;
};

}  // namespace

ServerListReading ReadPlainServerList(std::string_view body, bool whole) {
    ServerListReading reading;
    // The mark is not among the blanks, so left in place it would hide a `[` behind it and send
    // JSON to the line reader.
    if (body.starts_with(kByteOrderMark)) {
        body.remove_prefix(kByteOrderMark.size());
    }
    const std::size_t first = body.find_first_not_of(kBlank);
    if (first != std::string_view::npos && body[first] == '[') {
        JsonListReader(body.substr(first), reading).read();
        // The closing bracket may have been read although the body was cut after it, so both
        // conditions are needed.
        reading.complete = reading.complete && whole;
    } else {
        ReadText(body, whole, reading);
    }
    return reading;
}

}  // namespace velmora::discovery
