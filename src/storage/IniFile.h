#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "storage/TextFile.h"

namespace velmora {

// Ini files as the system's profile routines keep them (IniDocument gives the format). Each call
// opens and closes the file, but within an IniFileSnapshot. Bytes pass through unchanged, and a
// write touches only the line it writes.

// While one lives, the calls below on this thread read the file as it was when they first read
// it within the snapshot, and as the writes through them since changed it: a start-up that asks a
// hundred settings reads and parses the file once, however large it is. Only for a stretch of work
// in which nothing but these calls writes the file. Snapshots of different files may be nested.
class IniFileSnapshot {
public:
    explicit IniFileSnapshot(std::filesystem::path file);
    ~IniFileSnapshot();
    IniFileSnapshot(const IniFileSnapshot&) = delete;
    IniFileSnapshot& operator=(const IniFileSnapshot&) = delete;

    // Reads the file now: false, with the system's reason, when it cannot be read.
    bool read(std::error_code& error);

private:
    std::size_t index_;
};

// The value, or `defaultValue` when the file, the section or the key is absent. Never fails.
std::string IniReadString(const std::filesystem::path& file, std::string_view section,
                          std::string_view key, std::string_view defaultValue);

// Replaces the key's value where it stands, or adds the key at the end of its section, or the
// section at the end of the file; creates the file when it is missing. Names that cannot stand in
// an ini file raise IniNameError; a file that exists but cannot be read, or a refused write,
// raises IniWriteError. Either way the file stays as it was.
void IniWriteString(const std::filesystem::path& file, std::string_view section,
                    std::string_view key, std::string_view value);

// Several keys of one section at once, as IniWriteString writes each, in one rewrite of the file:
// a kill meanwhile leaves all of them as they were or all as they are given.
void IniWriteStrings(const std::filesystem::path& file, std::string_view section,
                     const std::vector<std::pair<std::string, std::string>>& values);

// Empties the list, then fills it with the section's key names in file order.
void IniReadSection(const std::filesystem::path& file, std::string_view section, Lines& keys);

// Empties the list, then fills it with one "key=value" line for each key of the section.
void IniReadSectionValues(const std::filesystem::path& file, std::string_view section,
                          Lines& values);

// True when the section holds at least one key; a header alone counts as absent.
bool IniSectionExists(const std::filesystem::path& file, std::string_view section);

// Removes the key's line; a missing file has nothing to remove. A file that exists but cannot be
// read, or a refused write, raises IniWriteError.
void IniDeleteKey(const std::filesystem::path& file, std::string_view section,
                  std::string_view key);

}  // namespace velmora
