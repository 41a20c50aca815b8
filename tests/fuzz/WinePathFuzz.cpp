// Any path as the game sees it under Wine: on the "Z:" drive, absolute, with "\" separators only,
// and the same folders in the same order.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "platform/Cp1251.h"
#include "platform/FileAccess.h"
#include "platform/WinePath.h"

using velmora::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));  // a path ends at a zero byte
    const fs::path path = velmora::platform::PathFromText(text);
    const std::string game = velmora::platform::WinePathText(path);
    Check(game.rfind("Z:\\", 0) == 0);
    Check(game.find('/') == std::string::npos);
    // Back on this side, the folders are those of the absolute path.
    std::string back = game.substr(2);
    std::replace(back.begin(), back.end(), '\\', '/');
    std::string absolute =
        velmora::platform::TextFromPath(path.empty() ? fs::current_path() : fs::absolute(path));
    std::replace(absolute.begin(), absolute.end(), '\\', '/');
    Check(back == absolute);
    return 0;
}
