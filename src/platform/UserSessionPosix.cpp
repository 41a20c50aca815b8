/*
 * Tells this user from others by the effective user id, and finds or makes folders that belong to
 * that user alone. PrivateRunFolder tries its candidates in turn and hands each to MakePrivate,
 * which creates the folder and lets CheckPrivate judge what then stands there. Both return an
 * empty error code for a usable folder, so "!MakePrivate(...)" means success. Nothing is cached: a
 * later call reads the environment and the disk again.
 */
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/HomeFolder.h"
#include "platform/UserSession.h"

namespace fs = std::filesystem;

namespace velmora::platform {

namespace {

// The folder is this user's own real folder, which nobody else may enter; a folder of this
// user's that others may enter is closed first.
std::error_code CheckPrivate(const fs::path& folder) {
    struct stat info {};
    // lstat does not follow a link, so a link in the folder's place fails the directory test below
    // even when it leads to a folder of this user's.
    if (::lstat(folder.c_str(), &info) != 0) {
        return {errno, std::generic_category()};
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        return std::make_error_code(std::errc::permission_denied);
    }
    // The mask picks the group's and others' bits: 0750 & 077 is 050, so that folder is set to
    // 0700, while 0700 gives 0 and is left alone.
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        return {errno, std::generic_category()};
    }
    return {};
}

std::error_code MakePrivate(const fs::path& folder) {
    // EEXIST is no failure, since a folder from an earlier run is welcome; a file or link of that
    // name gives it too and is turned down by CheckPrivate.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return {errno, std::generic_category()};
    }
    return CheckPrivate(folder);
}

}  // namespace

fs::path HomeFolder() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* entry = getpwuid(geteuid());
        home = entry ? entry->pw_dir : "/";
    }
    return home;
}

fs::path UserStateFolder() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') {
        return fs::path(state) / "velmora";
    }
    if (const char* home = std::getenv("HOME"); home && *home == '/') {
        return fs::path(home) / ".local" / "state" / "velmora";
    }
    return {};
}

fs::path PrivateRunFolder(std::error_code& error) {
    error.clear();
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        struct stat info {};
        const fs::path folder = fs::path(runtime) / "velmora";
        if (::lstat(runtime, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
            (info.st_mode & 077) == 0 && !MakePrivate(folder)) {
            return folder;
        }
    }
    // A short path, for a socket's name has room for little more than a hundred bytes; one that
    // somebody else made first is passed over.
    const char* base = std::getenv("TMPDIR");
    const fs::path temporary =
        fs::path(base && *base == '/' ? base : "/tmp") / ("velmora-" + std::to_string(::geteuid()));
    if (!MakePrivate(temporary)) {
        return temporary;
    }
    const fs::path state = UserStateFolder();
    if (state.empty()) {
        error = std::make_error_code(std::errc::no_such_file_or_directory);
        return {};
    }
    std::error_code made;
    fs::create_directories(state, made);
    const fs::path folder = state / "run";
    // mkdir makes one level only, so the parents come first; if they could not be made, this call
    // fails and its reason is the one reported.
    if ((error = MakePrivate(folder))) {
        return {};
    }
    return folder;
}

std::string UserSessionTag() { return std::to_string(::geteuid()); }

bool OtherEndIsThisUser(std::intptr_t socket, bool /*otherEndIsServer*/) {
#ifdef SO_PEERCRED
    struct ucred peer {};
    socklen_t size = sizeof peer;
    // A query that fails gives false, just as another user's id does.
    return ::getsockopt(static_cast<int>(socket), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::geteuid();
#else
    uid_t user = 0;
    gid_t group = 0;
    return ::getpeereid(static_cast<int>(socket), &user, &group) == 0 && user == ::geteuid();
#endif
}

}  // namespace velmora::platform
