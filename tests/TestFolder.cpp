/*
 * Gives each test a folder of its own and the helpers to fill it, inspect it and make files
 * read-only. The folder lives as long as its TestFolder object, and files are read and written in
 * binary so that line breaks and zero bytes stay exact.
 */
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

namespace velmora::test {

TestFolder::TestFolder() {
    std::random_device random;
    // Null when no test is running, hence the fallback name. The random number keeps parallel or
    // repeated runs of one test apart.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = info ? std::string(info->name()) : std::string("velmora");
    path_ = fs::temp_directory_path() / ("velmora-" + name + "-" + std::to_string(random()));
    fs::create_directories(path_);
}

TestFolder::~TestFolder() {
    std::error_code ec;
    // A read-only file can block removal on some systems, so the owner's rights are restored
    // first. Errors go to ec, since cleaning up shouldn't fail a test.
    for (const auto& entry : fs::recursive_directory_iterator(path_, ec)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
}

fs::path TestFolder::write(std::string_view name, std::string_view bytes) const {
    const fs::path file = path_ / name;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
}

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::set<std::string> FileNames(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

void MakeReadOnly(const fs::path& file) {
    fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

}  // namespace velmora::test
