/*
 * Reads the user's SID and the session number of a process, and compares them or turns them into
 * text. ReadProcessUser does the reading for both ends: UserSessionTag needs it for the own
 * process, OtherEndIsThisUser for the own one and the one that the pipe names. PrivateRunFolder
 * builds on UserStateFolder and relies on the profile's access rules instead of setting its own.
 */
#include <windows.h>

#include <sddl.h>
#include <shlobj.h>

#include <memory>
#include <vector>

#include "platform/UserSession.h"

namespace fs = std::filesystem;

namespace velmora::platform {

namespace {

// The user a process runs as, with the session it runs in; nothing when it cannot be read.
struct ProcessUser {
    // The SID pointer inside leads into this same buffer, so a copy of the struct would still
    // point at the first one's bytes; sid() needs a successful read before it.
    std::vector<BYTE> token;  // a TOKEN_USER, with the SID it points into
    DWORD session = 0;
    PSID sid() const { return reinterpret_cast<const TOKEN_USER*>(token.data())->User.Sid; }
};

bool ReadProcessUser(HANDLE process, DWORD processId, ProcessUser& user) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) {
        return false;
    }
    DWORD size = 0;
    // Called without a buffer just to learn the size, which depends on the SID's length; this call
    // is expected to fail.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    user.token.resize(size);
    const bool read =
        size > 0 && GetTokenInformation(token, TokenUser, user.token.data(), size, &size) != 0;
    CloseHandle(token);
    return read && ProcessIdToSessionId(processId, &user.session) != 0;
}

bool ReadOwnUser(ProcessUser& user) {
    return ReadProcessUser(GetCurrentProcess(), GetCurrentProcessId(), user);
}

}  // namespace

fs::path UserStateFolder() {
    PWSTR local = nullptr;
    fs::path folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local))) {
        folder = fs::path(local) / L"velmora";
    }
    CoTaskMemFree(local);
    return folder;
}

// The local application data folder lies in the user's profile, which only the user (and the
// administrators) may enter.
fs::path PrivateRunFolder(std::error_code& error) {
    error.clear();
    const fs::path folder = UserStateFolder();
    if (folder.empty()) {
        error = std::make_error_code(std::errc::no_such_file_or_directory);
        return {};
    }
    fs::create_directories(folder, error);
    if (error) {
        return {};
    }
    // symlink_status looks at the folder itself, not at where a link leads; finding a link sets no
    // error, so one is supplied below.
    if (fs::is_symlink(fs::symlink_status(folder, error)) || error) {
        if (!error) {
            error = std::make_error_code(std::errc::permission_denied);
        }
        return {};
    }
    return folder;
}

std::string UserSessionTag() {
    ProcessUser user;
    if (!ReadOwnUser(user)) {
        return "unknown";
    }
    LPSTR text = nullptr;
    std::string tag = "unknown";
    if (ConvertSidToStringSidA(user.sid(), &text)) {
        tag = text;
        LocalFree(text);
    }
    return tag + "-" + std::to_string(user.session);
}

bool OtherEndIsThisUser(std::intptr_t socket, bool otherEndIsServer) {
    const auto pipe = reinterpret_cast<HANDLE>(socket);
    ULONG processId = 0;
    const BOOL known = otherEndIsServer ? GetNamedPipeServerProcessId(pipe, &processId)
                                        : GetNamedPipeClientProcessId(pipe, &processId);
    if (!known) {
        return false;
    }
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process) {
        return false;
    }
    ProcessUser other;
    ProcessUser own;
    // The handle stays open until the session is read by process id, so that id cannot pass to a
    // new process in between.
    const bool read = ReadProcessUser(process, processId, other) && ReadOwnUser(own);
    CloseHandle(process);
    // The same user in another session counts as another user.
    return read && EqualSid(other.sid(), own.sid()) && other.session == own.session;
}

}  // namespace velmora::platform
