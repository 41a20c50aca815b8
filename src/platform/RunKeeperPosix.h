#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/Platform.h"

namespace velmora::platform {

// A watched run of a script has a keeper: a process of the launcher's own, between the launcher
// and the interpreter, that the system makes the parent of every orphan of the run (a child
// subreaper). Whatever the run starts, in a session of its own or with an environment of its own,
// stays below the keeper until it has ended, so that the run's processes are known for sure: the
// stop ends them all, and says it has only once none is left. The keeper reaps them, hands the
// interpreter's status on through a pipe, and ends once nothing of the run is left; it outlives
// the launcher, as a server does.

// The keeper is the launcher's own program started anew under this name (its first argument),
// so that it holds nothing of the launcher's memory while a server runs for days:
//   kRunKeeperName REPORT STATUS ENVIRONMENT PROGRAM ARGUMENTS...
// with the descriptors of the two pipes and of a file holding the program's environment (NUL
// after each entry), the interpreter and its arguments. Every program that
// links this library becomes the keeper when started so, before its main() runs.
inline constexpr const char* kRunKeeperName = "velmora-run-keeper";

// In the child of fork() that is to run the interpreter, in a session of its own: makes it the
// run's keeper, forks the interpreter, and returns in the interpreter. The keeper itself never
// returns: it reports a failure to fork on `report` as the interpreter would a failure to start,
// and writes the interpreter's wait status to `status`. System calls only, as the launcher has
// threads.
void BecomeRunKeeper(int report, int status);

// The started run, from the keeper's process id, the reading end of its status pipe (which it
// takes over) and the marker of the run's environment (kRunVariable=value), which Wine hands on
// to every program it starts.
std::shared_ptr<StartedProcess> KeptRun(pid_t keeper, int status, std::string marker);

// Reads a small file of /proc whole; empty when it is gone or not ours to read.
std::string ReadProcFile(const std::string& file);

}  // namespace velmora::platform
