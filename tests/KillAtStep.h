#pragma once

#include <functional>

namespace velmora::test {

// How a child process that was to die at a step of its file changes ended.
enum class StepRun { killed, ranToItsEnd, failed };

// Runs `act` in a child process that kills itself with SIGKILL at its `step`-th change to a
// file (the program's file routines count one before each file they write whole, each rename
// and each removal), as a kill would stop it there; an exception in the child ends it as
// failed. POSIX only.
StepRun RunKilledAtStep(int step, const std::function<void()>& act);

}  // namespace velmora::test
