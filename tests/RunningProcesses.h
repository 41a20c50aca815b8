#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace velmora::test {

// What tests that start real programs (the interpreter, Wine, the engine's stand-in) ask of the
// system about them. POSIX only.

// A file of /proc about a process, empty once the process is gone: reading one that ends
// meanwhile fails ("No such process").
std::string ReadProcessFile(const std::filesystem::path& file);

// The live processes whose environment holds the entry ("NAME=value"): a tag that a test gives
// its programs, and that Wine hands on to everything it starts.
std::vector<pid_t> ProcessesWith(const std::string& entry);

// Kills them, so that a failed test leaves nothing running.
void KillAllWith(const std::string& entry);

}  // namespace velmora::test
