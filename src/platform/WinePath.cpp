#include "platform/WinePath.h"

#include <algorithm>

#include "platform/FileAccess.h"

namespace velmora::platform {

std::string WinePathText(const std::filesystem::path& path) {
#ifdef _WIN32
    return TextFromPath(path);
#else
    // An empty path is the current folder, as it is for the system's calls.
    std::error_code ec;
    const std::filesystem::path full =
        path.empty() ? std::filesystem::current_path(ec) : std::filesystem::absolute(path, ec);
    std::string text = TextFromPath(ec ? path : full);
    std::replace(text.begin(), text.end(), '/', '\\');
    return "Z:" + text;
#endif
}

}  // namespace velmora::platform
