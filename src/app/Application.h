#pragma once

namespace velmora {

// Names the program to the system: the name that titles its message boxes. It sets no display
// name of its own, since the desktop would add that to the window's title, which is the current
// language's caption alone.
void SetUpApplication();

}  // namespace velmora
