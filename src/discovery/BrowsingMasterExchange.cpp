/*
 * Builds the list request and turns the answer, which may arrive in pieces of any size, into a
 * ServerListReading. received() gathers clear bytes in header_ until readHeader() can work out the
 * key; from then on it deciphers each piece onto the end of plain_, which readPreamble() and then
 * readEntries() parse. A parser that runs out of bytes returns without moving the shared state on,
 * so the next piece makes it read that part again from its start. fail() and the end mark both set
 * finished_, after which further bytes are ignored.
 */
#include "discovery/BrowsingMasterExchange.h"

#include <utility>

#include "discovery/BigEndian.h"

namespace velmora::discovery {

namespace {

// The types the preamble gives its fields. They decide how a value lies in an entry: an index or
// text, one byte, or two bytes. kShortField has to stay the highest, as readPreamble() refuses
// anything above it.
constexpr std::uint8_t kStringField = 0;
constexpr std::uint8_t kByteField = 1;
constexpr std::uint8_t kShortField = 2;

// Bits of an entry's first byte, each announcing a part after the address. The parts come in the
// order readEntries() tests them, which is not the order of the bits.
constexpr std::uint8_t kPrivateAddress = 0x02;
constexpr std::uint8_t kIcmpAddress = 0x08;
constexpr std::uint8_t kQueryPort = 0x10;
constexpr std::uint8_t kPrivatePort = 0x20;
constexpr std::uint8_t kFieldValues = 0x40;
constexpr std::uint8_t kRules = 0x80;

constexpr std::uint32_t kSendFieldsOfEveryServer = 1;

// Reads from a span of bytes, or says there were too few.
class Cursor {
public:
    Cursor(std::string_view bytes, std::size_t position) : bytes_(bytes), position_(position) {}

    bool byte(std::uint8_t& value) {
        if (position_ >= bytes_.size()) {
            return false;
        }
        value = static_cast<std::uint8_t>(bytes_[position_++]);
        return true;
    }
    bool number(std::size_t size, std::uint32_t& value) {
        // The subtraction cannot wrap as long as position_ is at most the size, and each read
        // moves on only over bytes it has found to be there.
        if (bytes_.size() - position_ < size) {
            return false;
        }
        value = ReadBigEndian(bytes_.substr(position_), size);
        position_ += size;
        return true;
    }
    bool string(std::string& value) {
        const std::size_t end = bytes_.find('\0', position_);
        if (end == std::string_view::npos) {
            return false;
        }
        value.assign(bytes_.substr(position_, end - position_));
        // Steps over the zero byte too, so an empty string still takes one byte.
        position_ = end + 1;
        return true;
    }
    std::size_t position() const { return position_; }

private:
    std::string_view bytes_;
    std::size_t position_;
};

// A field the request asked for: the master answers with those, so anything else is what a wrong
// key deciphers to.
bool IsAskedField(std::string_view name) {
    std::string_view fields = BrowsingMasterExchange::kFields;
    while (!fields.empty()) {
        fields.remove_prefix(1);  // the backslash before each name
        // The last name has no backslash after it: find() gives npos, the minimum makes that the
        // rest of the text, and the loop ends once it is removed.
        const std::size_t end = std::min(fields.find('\\'), fields.size());
        if (fields.substr(0, end) == name) {
            return true;
        }
        fields.remove_prefix(end);
    }
    return false;
}

// How many deciphered bytes may wait for the preamble or one entry to be whole: far more than
// any has, far less than a stream that never completes one would take.
constexpr std::size_t kLongestPart = 65536;

}  // namespace

BrowsingMasterExchange::BrowsingMasterExchange(std::string game, std::string queryingGame,
                                               std::string secretKey,
                                               const BrowsingKey& clientChallenge)
    : game_(std::move(game)),
      queryingGame_(std::move(queryingGame)),
      secretKey_(std::move(secretKey)),
      clientChallenge_(clientChallenge) {}

std::string BrowsingMasterExchange::opening() {
    std::string request;
    request += '\0';                 // a list request
    request += '\1';                 // protocol version
    request += '\3';                 // encoding version
    AppendBigEndian(request, 0, 4);  // game version
    // Adding the character '\0' puts a zero byte in the request; adding the literal "\0" would add
    // nothing, and the names would run together.
    request += game_ + '\0';
    request += queryingGame_ + '\0';
    for (const std::uint8_t byte : clientChallenge_) {
        request += static_cast<char>(byte);
    }
    request += '\0';  // no filter
    request += std::string(kFields) + '\0';
    AppendBigEndian(request, kSendFieldsOfEveryServer, 4);
    std::string message;
    // The length counts its own two bytes: a request of 100 bytes is announced as 102.
    AppendBigEndian(message, static_cast<std::uint32_t>(request.size() + 2), 2);
    return message + request;
}

// Ends the exchange but keeps the servers read so far; `complete` stays false, which tells such a
// list from a whole one.
void BrowsingMasterExchange::fail() {
    reading_.fault = ListFault::malformed;
    finished_ = true;
}

// The clear header: L1 XOR 0xEC, L1 bytes (the backend flags first), L2 XOR 0xEA, L2 bytes of the
// master's challenge. Whatever follows it is enciphered.
bool BrowsingMasterExchange::readHeader() {
    if (header_.empty()) {
        return false;
    }
    // A first byte of 0xE6 gives 10, so the second length is at index 11 and 12 bytes are needed
    // to read it. If that one is 0xF3, it gives 25, and the header is 10 + 2 + 25 = 37 bytes.
    const std::size_t first = static_cast<std::uint8_t>(header_[0]) ^ 0xEC;
    if (header_.size() < first + 2) {
        return false;
    }
    const std::size_t second = static_cast<std::uint8_t>(header_[first + 1]) ^ 0xEA;
    const std::size_t size = first + 2 + second;
    if (header_.size() < size) {
        return false;
    }
    const std::string challenge = header_.substr(first + 2, second);
    cipher_.emplace(MakeBrowsingKey(clientChallenge_, challenge, secretKey_));
    // The piece that completes the header may already hold enciphered bytes. They are deciphered
    // here, because received() deciphers only the pieces that come after this one.
    plain_ = header_.substr(size);
    cipher_->decrypt(plain_.data(), plain_.size());
    header_.clear();
    return true;
}

// Our address as the master sees it, the default query port, the fields and the popular values.
bool BrowsingMasterExchange::readPreamble() {
    // Starts at 0 on each try and works on locals; the members are set only once everything is
    // there, so a short read leaves no half-filled lists.
    Cursor cursor(plain_, 0);
    std::uint32_t ourAddress = 0;
    std::uint32_t defaultPort = 0;
    std::uint8_t fieldCount = 0;
    if (!cursor.number(4, ourAddress) || !cursor.number(2, defaultPort) ||
        !cursor.byte(fieldCount)) {
        return false;
    }
    if (fieldCount == 0) {
        fail();  // asked for the fields of every server, it sends some
        return false;
    }
    std::vector<Field> fields;
    for (int i = 0; i < fieldCount; ++i) {
        Field field;
        if (!cursor.byte(field.type) || !cursor.string(field.name)) {
            return false;
        }
        // What a wrong key deciphers to shows here first.
        if (field.type > kShortField || !IsAskedField(field.name)) {
            fail();
            return false;
        }
        fields.push_back(std::move(field));
    }
    std::uint8_t popularCount = 0;
    if (!cursor.byte(popularCount)) {
        return false;
    }
    // A count of zero is valid: the string values of the entries must then all be written out.
    std::vector<std::string> popular(popularCount);
    for (std::string& value : popular) {
        if (!cursor.string(value)) {
            return false;
        }
    }
    defaultPort_ = static_cast<std::uint16_t>(defaultPort);
    fields_ = std::move(fields);
    popular_ = std::move(popular);
    position_ = cursor.position();
    preambleRead_ = true;
    return true;
}

void BrowsingMasterExchange::readEntries() {
    // Each pass reads one entry with a cursor of its own. A return for lack of bytes leaves
    // position_ at the entry's start, and nothing of it has been added to reading_.
    while (!finished_) {
        Cursor cursor(plain_, position_);
        std::uint8_t flags = 0;
        std::uint32_t address = 0;
        if (!cursor.byte(flags) || !cursor.number(4, address)) {
            return;
        }
        // Both parts of the end mark count: the same address with any flag set is read as an
        // ordinary entry.
        if (flags == 0 && address == 0xFFFFFFFF) {
            reading_.complete = true;
            finished_ = true;
            return;
        }
        std::uint32_t port = defaultPort_;
        // Parts nobody uses are still read, since an entry has no length and the next one is found
        // only by stepping over this one.
        std::uint32_t skipped = 0;
        if ((flags & kQueryPort) && !cursor.number(2, port))
            return;
        if ((flags & kPrivateAddress) && !cursor.number(4, skipped))
            return;
        if ((flags & kPrivatePort) && !cursor.number(2, skipped))
            return;
        if ((flags & kIcmpAddress) && !cursor.number(4, skipped))
            return;
        std::optional<ServerReply> values;
        if (flags & kFieldValues) {
            values.emplace();
            for (const Field& field : fields_) {
                std::string value;
                std::uint32_t number = 0;
                if (field.type == kStringField) {
                    std::uint8_t index = 0;
                    if (!cursor.byte(index))
                        return;
                    // 0xFF means the text itself follows; any other number picks a popular value.
                    // With two popular values, 1 takes the second and 2 ends the exchange as
                    // malformed.
                    if (index == 0xFF) {
                        if (!cursor.string(value))
                            return;
                    } else if (index < popular_.size()) {
                        value = popular_[index];
                    } else {
                        fail();
                        return;
                    }
                } else {
                    if (!cursor.number(field.type == kByteField ? 1 : 2, number))
                        return;
                    // Numbers become decimal text, as ServerReply holds strings: the byte 0x40 is
                    // stored as "64".
                    value = std::to_string(number);
                }
                // The names in kFields all have a slot in FieldOf(); one added to kFields alone
                // would be asked for and then dropped here.
                if (std::string* slot = FieldOf(*values, field.name)) {
                    *slot = std::move(value);
                }
            }
        }
        if (flags & kRules) {
            // Pairs of key and value up to an empty key, read only to get past them.
            for (;;) {
                std::string key;
                std::string value;
                if (!cursor.string(key))
                    return;
                if (key.empty())
                    break;
                if (!cursor.string(value))
                    return;
            }
        }
        // The entry is whole: only now does the reading move on, so it is counted or added once.
        position_ = cursor.position();
        if (port == 0) {
            ++reading_.notUsed;
        } else if (reading_.hasRoom()) {
            // When there is no room, hasRoom() marks the list as cut and the loop goes on, so the
            // end mark can still make it complete.
            reading_.servers.push_back(
                {address, static_cast<std::uint16_t>(port), std::move(values)});
        }
    }
}

std::string BrowsingMasterExchange::received(std::string_view bytes) {
    if (finished_) {
        return {};
    }
    if (!cipher_) {
        // header_ needs no limit of its own: with two lengths of at most 255, a header is whole at
        // 512 bytes at the latest.
        header_.append(bytes);
        if (!readHeader()) {
            return {};
        }
    } else {
        const std::size_t from = plain_.size();
        plain_.append(bytes);
        // Only the new bytes: the cipher's state moves with each byte, so each must pass through
        // it once and in order.
        cipher_->decrypt(plain_.data() + from, bytes.size());
    }
    if (!preambleRead_ && !readPreamble()) {
        if (!finished_ && plain_.size() > kLongestPart) {
            fail();
        }
        return {};
    }
    readEntries();
    // Measures what is left after the whole entries are taken, so the length of the list itself is
    // not limited here.
    if (!finished_ && plain_.size() - position_ > kLongestPart) {
        fail();  // an entry that never ends
    }
    // What is read is not kept: a long list costs its entries, not its bytes.
    if (position_ > 65536) {
        // Erasing moves the rest of plain_ down, so it waits until much has been read. position_
        // counts from the start of plain_ and has to go back to 0 with it.
        plain_.erase(0, position_);
        position_ = 0;
    }
    return {};
}

void BrowsingMasterExchange::closed() {
    // A close before any byte came, or after the preamble, sets no fault; a list without its end
    // mark is known by `complete` being false.
    if (!finished_ && !preambleRead_ && (!header_.empty() || cipher_)) {
        reading_.fault = ListFault::malformed;
    }
    finished_ = true;
}

}  // namespace velmora::discovery
