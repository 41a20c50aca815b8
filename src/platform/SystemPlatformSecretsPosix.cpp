// The protection of stored passwords on POSIX systems: a per-user key in a file only the user can
// read, and libsodium's secret boxes sealed with it.
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/FileAccess.h"
#include "platform/HomeFolder.h"
#include "platform/SystemPlatform.h"

namespace fs = std::filesystem;

namespace velmora::platform {

namespace {

using SecretKey = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// Takes XDG_CONFIG_HOME only when it is an absolute path: with "/data/cfg" the key is
// /data/cfg/velmora/secret.key. Unset, empty or relative, it gives way to .config in the home
// folder.
fs::path DefaultSecretKeyFile() {
    fs::path base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
        base = config;
    } else {
        base = HomeFolder() / ".config";
    }
    return base / "velmora" / "secret.key";
}

// sodium_init returns 1 when the library is already initialised, so calling this before each
// sealing is harmless; only a negative result is a failure.
void EnsureSodium() {
    if (sodium_init() < 0) {
        throw std::runtime_error("The cryptography library could not be initialised.");
    }
}

// Reads the key when the file is there, belongs to this user and only this user can read it.
std::optional<SecretKey> ReadKey(const fs::path& file) {
    // O_NOFOLLOW refuses a symbolic link as the last part of the path. The checks below use the
    // open descriptor, so the file examined is the one read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    std::optional<SecretKey> key;
    // The mask 077 covers the group and other bits: mode 0600 leaves 0 and passes, 0640 leaves 040
    // and is refused. A file of another length is no key either.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 077) == 0 &&
        info.st_size == static_cast<off_t>(crypto_secretbox_KEYBYTES)) {
        SecretKey bytes{};
        if (::read(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())) {
            key = bytes;
        }
        sodium_memzero(bytes.data(), bytes.size());
    }
    ::close(fd);
    return key;
}

// A key file that exists but is refused ends in an exception and is not replaced: a new key could
// not open the passwords sealed with the old one.
SecretKey ReadOrCreateKey(const fs::path& file) {
    if (auto key = ReadKey(file)) {
        return *key;
    }
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling link counts as existing too.
    if (fs::exists(fs::symlink_status(file, ec))) {
        throw std::runtime_error(
            "The password key file \"" + DisplayPath(file) +
            "\" is not used: it has to belong to you and be readable by you alone. Fix it with "
            "chmod 600 \"" +
            DisplayPath(file) +
            "\", or delete it (the stored passwords then have to be typed again).");
    }
    fs::create_directories(file.parent_path(), ec);
    ::chmod(file.parent_path().c_str(), 0700);
    // O_EXCL lets one instance alone create the file, so two starting together cannot overwrite
    // each other's key.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) {  // another instance made it just now
            // Taking the other instance's key keeps both sealing with the same one. If ReadKey
            // refuses it, the exception below follows.
            if (auto key = ReadKey(file)) {
                return *key;
            }
        }
        throw std::runtime_error("Cannot create the password key file \"" + DisplayPath(file) +
                                 "\".");
    }
    SecretKey key{};
    crypto_secretbox_keygen(key.data());
    // The key has to be on disk before anything sealed with it is handed out. A partly written
    // file is removed, as later calls would refuse it for its length.
    const bool written =
        ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        ::unlink(file.c_str());
        throw std::runtime_error("Cannot write the password key file \"" + DisplayPath(file) +
                                 "\".");
    }
    return key;
}

}  // namespace

SystemPlatform::SystemPlatform(fs::path secretKeyFile)
    : secretKeyFile_(secretKeyFile.empty() ? DefaultSecretKeyFile() : std::move(secretKeyFile)) {}

// A missing file is not reported, since protectSecret creates it.
std::optional<fs::path> SystemPlatform::refusedSecretKeyFile() {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(secretKeyFile_, ec)) && !ReadKey(secretKeyFile_)) {
        return secretKeyFile_;
    }
    return std::nullopt;
}

std::string SystemPlatform::protectSecret(std::string_view plain) {
    EnsureSodium();
    SecretKey key = ReadOrCreateKey(secretKeyFile_);
    // The layout is nonce, then authentication tag, then ciphertext as long as the password: 24 +
    // 16 + 8 = 48 bytes for eight characters.
    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                      plain.size());
    // A nonce must not repeat under one key, so each call draws a new one and the same password
    // gives different text each time. It is stored unencrypted because opening needs it.
    randombytes_buf(sealed.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                          sealed.data(), key.data());
    sodium_memzero(key.data(), key.size());

    std::string text(sodium_base64_encoded_len(sealed.size(), sodium_base64_VARIANT_ORIGINAL),
                     '\0');
    sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    // The encoded length counts the terminating null: 48 bytes need 65 characters, cut here to 64.
    text.resize(std::char_traits<char>::length(text.c_str()));
    return std::string(kProtectedSecretMarker) + text;
}

std::optional<std::string> SystemPlatform::unprotectSecret(std::string_view stored) {
    // Failures here give an empty result instead of the exception EnsureSodium would throw.
    if (!IsProtectedSecret(stored) || sodium_init() < 0) {
        return std::nullopt;
    }
    const std::string_view text = stored.substr(kProtectedSecretMarker.size());
    std::vector<unsigned char> sealed(text.size());
    std::size_t length = 0;
    // With no end pointer passed, trailing characters that are not base64 fail the decoding. The
    // length check keeps the subtraction below from wrapping; exactly 40 bytes is an empty
    // password.
    if (sodium_base642bin(sealed.data(), sealed.size(), text.data(), text.size(), nullptr, &length,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        return std::nullopt;
    }
    // Only reads: a newly created key could not open existing text.
    auto key = ReadKey(secretKeyFile_);
    if (!key) {
        return std::nullopt;
    }
    std::string plain(length - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    // The tag is verified first, so a different key or altered text yields no password.
    const int opened = crypto_secretbox_open_easy(
        reinterpret_cast<unsigned char*>(plain.data()), sealed.data() + crypto_secretbox_NONCEBYTES,
        length - crypto_secretbox_NONCEBYTES, sealed.data(), key->data());
    sodium_memzero(key->data(), key->size());
    if (opened != 0) {
        return std::nullopt;
    }
    return plain;
}

}  // namespace velmora::platform
