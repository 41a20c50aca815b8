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
#include <utility>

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

// What the key file holds: nothing yet, a key, a file refused (a link, another user's, one that
// others may read, no regular file, one longer than a key), or a file of this user's own that is
// shorter than a key (an earlier run was ended while it made it).
enum class KeyFileState { Missing, Usable, Refused, Damaged };
struct KeyFile {
    KeyFileState state = KeyFileState::Missing;
    SecretKey key{};
};

KeyFile ReadKey(const fs::path& file) {
    KeyFile read;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        std::error_code ec;
        read.state = fs::exists(fs::symlink_status(file, ec)) ? KeyFileState::Refused
                                                              : KeyFileState::Missing;
        return read;
    }
    struct stat info {};
    read.state = KeyFileState::Refused;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 077) == 0) {
        if (info.st_size < static_cast<off_t>(crypto_secretbox_KEYBYTES)) {
            read.state = KeyFileState::Damaged;
        } else if (info.st_size == static_cast<off_t>(crypto_secretbox_KEYBYTES) &&
                   ::read(fd, read.key.data(), read.key.size()) ==
                       static_cast<ssize_t>(read.key.size())) {
            read.state = KeyFileState::Usable;
        }
    }
    ::close(fd);
    if (read.state != KeyFileState::Usable) {
        sodium_memzero(read.key.data(), read.key.size());
    }
    return read;
}

// A new key, in a file that appears whole or not at all: written under another name beside it
// and linked to its own name only where nobody made one meanwhile (then that one counts). A
// damaged file of this user's own goes first: nothing can have been protected with it.
SecretKey CreateKey(const fs::path& file, bool replacingDamaged) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    ::chmod(file.parent_path().c_str(), 0700);
    RemoveStaleTemporaries(file.parent_path());  // what a killed making of a key left
    fs::path scratch;
    int fd = -1;
    for (int tries = 0; tries < 8 && fd < 0; ++tries) {
        scratch = TemporarySibling(file);
        FileStep();
        fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (fd < 0) {
        throw std::runtime_error("Cannot create the password key file \"" + DisplayPath(file) +
                                 "\".");
    }
    SecretKey key{};
    crypto_secretbox_keygen(key.data());
    const bool written = ::fchmod(fd, 0600) == 0 &&
                         ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) &&
                         ::fsync(fd) == 0;
    ::close(fd);
    if (written && replacingDamaged) {
        FileStep();
        ::unlink(file.c_str());
    }
    FileStep();
    const bool linked = written && ::link(scratch.c_str(), file.c_str()) == 0;
    const int linkError = errno;
    ::unlink(scratch.c_str());
    if (linked) {
        return key;
    }
    sodium_memzero(key.data(), key.size());
    if (written && linkError == EEXIST) {  // another instance made it just now
        if (const KeyFile theirs = ReadKey(file); theirs.state == KeyFileState::Usable) {
            return theirs.key;
        }
    }
    throw std::runtime_error("Cannot write the password key file \"" + DisplayPath(file) + "\".");
}

// The key to protect with: the file's, or a new one where there is none or a damaged one
// (`replaced` is then that file).
SecretKey KeyForProtecting(const fs::path& file, std::optional<fs::path>& replaced) {
    KeyFile read = ReadKey(file);
    switch (read.state) {
        case KeyFileState::Usable:
            return read.key;
        case KeyFileState::Refused:
            throw SecretKeyRefused(file);
        case KeyFileState::Damaged:
            replaced = file;
            return CreateKey(file, true);
        case KeyFileState::Missing:
            break;
    }
    return CreateKey(file, false);
}

}  // namespace

SystemPlatform::SystemPlatform(fs::path secretKeyFile)
    : secretKeyFile_(secretKeyFile.empty() ? DefaultSecretKeyFile() : std::move(secretKeyFile)) {}

std::optional<fs::path> SystemPlatform::refusedSecretKeyFile() {
    if (ReadKey(secretKeyFile_).state == KeyFileState::Refused) {
        return secretKeyFile_;
    }
    return std::nullopt;
}

std::optional<fs::path> SystemPlatform::takeReplacedSecretKeyFile() {
    return std::exchange(replacedKeyFile_, std::nullopt);
}

std::string SystemPlatform::protectSecret(std::string_view plain) {
    EnsureSodium();
    SecretKey key = KeyForProtecting(secretKeyFile_, replacedKeyFile_);
    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                      plain.size());
    randombytes_buf(sealed.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                          sealed.data(), key.data());
    sodium_memzero(key.data(), key.size());

    std::string text(sodium_base64_encoded_len(sealed.size(), sodium_base64_VARIANT_ORIGINAL),
                     '\0');
    sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.resize(std::char_traits<char>::length(text.c_str()));
    return std::string(kProtectedSecretMarker) + text;
}

std::optional<std::string> SystemPlatform::unprotectSecret(std::string_view stored) {
    if (!IsProtectedSecret(stored) || sodium_init() < 0) {
        return std::nullopt;
    }
    const std::string_view text = stored.substr(kProtectedSecretMarker.size());
    std::vector<unsigned char> sealed(text.size());
    std::size_t length = 0;
    if (sodium_base642bin(sealed.data(), sealed.size(), text.data(), text.size(), nullptr, &length,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        return std::nullopt;
    }
    KeyFile key = ReadKey(secretKeyFile_);
    if (key.state != KeyFileState::Usable) {
        return std::nullopt;
    }
    std::string plain(length - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    const int opened = crypto_secretbox_open_easy(
        reinterpret_cast<unsigned char*>(plain.data()), sealed.data() + crypto_secretbox_NONCEBYTES,
        length - crypto_secretbox_NONCEBYTES, sealed.data(), key.key.data());
    sodium_memzero(key.key.data(), key.key.size());
    if (opened != 0) {
        return std::nullopt;
    }
    return plain;
}

}  // namespace velmora::platform
