#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace velmora::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

    // Writes the bytes exactly, creating folders on the way.
    std::filesystem::path write(std::string_view name, std::string_view bytes) const;

private:
    std::filesystem::path path_;
};

std::string ReadBytes(const std::filesystem::path& file);

// The names of what a folder holds, without its subfolders' contents.
std::set<std::string> FileNames(const std::filesystem::path& folder);

// Takes away every write permission, the way a read-only attribute would.
void MakeReadOnly(const std::filesystem::path& file);

}  // namespace velmora::test
