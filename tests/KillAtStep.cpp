#include "KillAtStep.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/FileAccess.h"

namespace velmora::test {

namespace {

// Steps left before the child kills itself.
int stepsLeft = 0;

}  // namespace

StepRun RunKilledAtStep(int step, const std::function<void()>& act) {
    const pid_t child = ::fork();
    if (child == 0) {
        // A forked child would draw the scratch names its parent draws next, which a later run
        // of the program never does: the child's run draws others.
        for (int i = 0; i < 16; ++i) {
            (void)platform::TemporarySibling("scratch");
        }
        stepsLeft = step;
        platform::SetFileStepHook([] {
            if (--stepsLeft == 0) {
                ::raise(SIGKILL);
            }
        });
        try {
            act();
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        return StepRun::failed;
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
        return StepRun::killed;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? StepRun::ranToItsEnd : StepRun::failed;
}

}  // namespace velmora::test
#endif
