#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::discovery {

// The two secrets of the GameSpy-compatible master servers, both worked from the querying game's
// secret key: the older list's answer to the master's challenge, and the stream cipher of the
// server browsing answer (version 2).

// The older list's `validate` answer (enctype 0) to the master's challenge: the challenge mixed
// with an RC4-like table set up from the secret key, in base 64 without padding.
std::string MasterValidate(std::string_view challenge, std::string_view secretKey);

using BrowsingKey = std::array<std::uint8_t, 8>;

// The cipher's key: the client's eight challenge bytes mixed with the master's challenge and the
// secret key.
BrowsingKey MakeBrowsingKey(const BrowsingKey& clientChallenge, std::string_view serverChallenge,
                            std::string_view secretKey);

// One direction of the browsing answer's stream cipher. Its state runs on across the whole
// stream, however the stream is cut into reads.
class BrowsingCipher {
public:
    explicit BrowsingCipher(const BrowsingKey& key);

    // In place.
    void decrypt(char* bytes, std::size_t size) { apply(bytes, size, true); }
    void encrypt(char* bytes, std::size_t size) { apply(bytes, size, false); }

private:
    void apply(char* bytes, std::size_t size, bool deciphering);
    std::uint8_t keyStreamByte();

    std::array<std::uint8_t, 256> cards_{};
    std::uint8_t rotor_ = 0;
    std::uint8_t ratchet_ = 0;
    std::uint8_t avalanche_ = 0;
    std::uint8_t lastPlain_ = 0;
    std::uint8_t lastCipher_ = 0;
};

}  // namespace velmora::discovery
