#include "platform/WinePath.h"

#include <algorithm>

#include "platform/FileAccess.h"

namespace velmora::platform {

std::string WinePathText(const std::filesystem::path& path) {
#ifdef _WIN32
    return TextFromPath(path);
#else
    std::string text = TextFromPath(std::filesystem::absolute(path));
    std::replace(text.begin(), text.end(), '/', '\\');
    return "Z:" + text;
#endif
}

}  // namespace velmora::platform
