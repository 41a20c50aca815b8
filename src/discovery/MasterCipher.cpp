/*
 * Holds two separate pieces of cryptography: MasterValidate() answers a challenge with text, while
 * MakeBrowsingKey() makes the key from which BrowsingCipher shuffles its cards and deciphers or
 * enciphers a stream. Each byte changes the state the next one meets, so a stream has to be passed
 * through in order and without gaps. The sums are meant to wrap at 256; the casts to std::uint8_t
 * do that and keep the table indexes in range.
 */
#include "discovery/MasterCipher.h"

#include <numeric>
#include <utility>

namespace velmora::discovery {

namespace {

std::uint8_t Byte(char c) { return static_cast<std::uint8_t>(c); }

std::string Base64WithoutPadding(const std::string& bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The last group is padded with zero bytes, and all four of its characters are written.
        const std::uint32_t group = std::uint32_t{Byte(bytes[i])} << 16 |
                                    (i + 1 < bytes.size() ? std::uint32_t{Byte(bytes[i + 1])} : 0)
                                        << 8 |
                                    (i + 2 < bytes.size() ? std::uint32_t{Byte(bytes[i + 2])} : 0);
        // Takes six bits at a time from the top: the single byte "A" makes the group 0x410000 and
        // is written as "QQAA".
        for (int shift = 18; shift >= 0; shift -= 6) {
            text += kAlphabet[(group >> shift) & 0x3F];
        }
    }
    return text;
}

}  // namespace

std::string MasterValidate(std::string_view challenge, std::string_view secretKey) {
    std::array<std::uint8_t, 256> table{};
    std::iota(table.begin(), table.end(), std::uint8_t{0});
    // An empty key skips the shuffle, where the remainder by its size would divide by zero.
    if (!secretKey.empty()) {
        std::uint8_t a = 0;
        for (std::size_t i = 0; i < table.size(); ++i) {
            a = static_cast<std::uint8_t>(a + table[i] + Byte(secretKey[i % secretKey.size()]));
            std::swap(table[i], table[a]);
        }
    }
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    std::string mixed;
    mixed.reserve(challenge.size());
    for (const char c : challenge) {
        // The step depends on the challenge byte itself, so the table's later state follows from
        // the challenge as well as from the key.
        a = static_cast<std::uint8_t>(a + Byte(c) + 1);
        const std::uint8_t x = table[a];
        b = static_cast<std::uint8_t>(b + x);
        const std::uint8_t y = table[b];
        table[b] = x;
        table[a] = y;
        mixed += static_cast<char>(Byte(c) ^ table[static_cast<std::uint8_t>(x + y)]);
    }
    return Base64WithoutPadding(mixed);
}

BrowsingKey MakeBrowsingKey(const BrowsingKey& clientChallenge, std::string_view serverChallenge,
                            std::string_view secretKey) {
    BrowsingKey key = clientChallenge;
    if (secretKey.empty()) {
        return key;
    }
    for (std::size_t i = 0; i < serverChallenge.size(); ++i) {
        const std::size_t j = (i * Byte(secretKey[i % secretKey.size()])) % key.size();
        // Reads key bytes that earlier rounds may have changed, so the order of the rounds is part
        // of the result.
        key[j] = static_cast<std::uint8_t>(key[j] ^ key[i % key.size()] ^ Byte(serverChallenge[i]));
    }
    return key;
}

BrowsingCipher::BrowsingCipher(const BrowsingKey& key) {
    std::iota(cards_.begin(), cards_.end(), std::uint8_t{0});
    std::uint8_t rsum = 0;
    std::size_t pos = 0;
    unsigned mask = 255;
    for (unsigned i = 255; i >= 1; --i) {
        // A position at most i, drawn from the key; after eleven misses, the draw modulo i + 1
        // would be uneven, so it is taken modulo i as the cipher has it.
        unsigned u = 0;
        int tries = 0;
        do {
            // rsum carries over from one draw to the next, and so into the whole shuffle.
            rsum = static_cast<std::uint8_t>(cards_[rsum] + key[pos]);
            if (++pos == key.size()) {
                pos = 0;
                // Adding the size at each wrap makes another pass over the same key bytes continue
                // differently.
                rsum = static_cast<std::uint8_t>(rsum + key.size());
            }
            u = rsum & mask;
            // The twelfth try is reduced to at most i - 1, which ends the loop.
            if (++tries > 11) {
                u %= i;
            }
        } while (u > i);
        std::swap(cards_[i], cards_[u]);
        // Keeps the mask the smallest run of ones that covers i: after i = 128 it drops to 127,
        // just right for i = 127.
        if ((i & (i - 1)) == 0) {
            mask >>= 1;
        }
    }
    rotor_ = cards_[1];
    ratchet_ = cards_[3];
    avalanche_ = cards_[5];
    lastPlain_ = cards_[7];
    lastCipher_ = cards_[rsum];
}

std::uint8_t BrowsingCipher::keyStreamByte() {
    // Uses the rotor's card before the rotor moves on; the exchange below uses the new position.
    ratchet_ = static_cast<std::uint8_t>(ratchet_ + cards_[rotor_]);
    rotor_ = static_cast<std::uint8_t>(rotor_ + 1);
    // The card is kept aside because the next line overwrites it; it closes the exchange at the
    // rotor's place.
    const std::uint8_t t = cards_[lastCipher_];
    cards_[lastCipher_] = cards_[ratchet_];
    cards_[ratchet_] = cards_[lastPlain_];
    cards_[lastPlain_] = cards_[rotor_];
    cards_[rotor_] = t;
    avalanche_ = static_cast<std::uint8_t>(avalanche_ + cards_[t]);
    return cards_[static_cast<std::uint8_t>(cards_[avalanche_] + t)] ^
           cards_[cards_[static_cast<std::uint8_t>(cards_[lastPlain_] + cards_[lastCipher_] +
                                                   cards_[ratchet_])]];
}

// Each byte is the other side's XOR the key stream; the state moves on with both.
void BrowsingCipher::apply(char* bytes, std::size_t size, bool deciphering) {
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t in = Byte(bytes[i]);
        const std::uint8_t out = in ^ keyStreamByte();
        bytes[i] = static_cast<char>(out);
        // The next key stream byte depends on both, so they are recorded by role: the incoming
        // byte is the cipher text when deciphering and the plain text otherwise.
        lastPlain_ = deciphering ? out : in;
        lastCipher_ = deciphering ? in : out;
    }
}

}  // namespace velmora::discovery
