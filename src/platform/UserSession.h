#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace velmora::platform {

// What tells this user's own processes apart from other users' on the same machine, for the
// meeting point where a later start of the launcher finds the running one.

// The folder for what the launcher keeps of its own between runs, such as the scripts' logs:
// $XDG_STATE_HOME/velmora (~/.local/state/velmora) on POSIX systems, the local application data
// folder's "velmora" on Windows. Empty when the system names none. Not made here.
std::filesystem::path UserStateFolder();

// A folder that only this user can enter, made when missing. On POSIX systems: "velmora" in
// $XDG_RUNTIME_DIR when that is this user's own folder closed to others, otherwise
// velmora-UID in $TMPDIR or /tmp, otherwise "run" in the state folder; a folder of one of those
// names that is a link or belongs to someone else is passed over, and one of this user's that
// others may enter is closed. On Windows: the state folder, which lies in the user's own profile,
// unless it is a link. Empty, with the reason in `error`, when there is none.
std::filesystem::path PrivateRunFolder(std::error_code& error);

// This user and logon session as text fit for a name: on POSIX systems the user id, on Windows
// the user's SID and the session's number.
std::string UserSessionTag();

// Whether the process at the other end of a connected local socket runs as this user: on POSIX
// systems the descriptor of a Unix-domain socket, on Windows the handle of a named pipe, whose
// server is the other end when `otherEndIsServer` and its client otherwise. False when it
// cannot be told.
bool OtherEndIsThisUser(std::intptr_t socket, bool otherEndIsServer);

}  // namespace velmora::platform
