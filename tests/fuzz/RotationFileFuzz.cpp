// The rotation file as the selected maps are read from it: one map for each line, each a map the
// language names or the fallback.
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "server/MapLists.h"
#include "storage/TextFile.h"

using velmora::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    static const velmora::fuzz::FuzzFolder folder;
    static const fs::path language = [] {
        const fs::path file = folder.path() / "lang.lang";
        velmora::fuzz::WriteFile(
            file,
            "[MapNameDB]\r\nmp_a=Alpha\r\nmp_b=Beta\r\n[MapNameLang]\r\nAlpha=mp_a\r\n"
            "Beta=mp_b\r\n");
        fs::create_directories(folder.path() / "game" / "bin" / "srv");
        return file;
    }();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    velmora::fuzz::WriteFile(velmora::server::RotationFilePath(folder.path() / "game", "srv"),
                             bytes);

    velmora::Lines names;
    velmora::server::LoadRotationMaps(folder.path() / "game", "srv", language, names);
    Check(names.size() == velmora::SplitLines(bytes).size());
    for (const auto& name : names) {
        Check(name == "Alpha" || name == "Beta" || name == velmora::server::kFallbackMap);
    }
    return 0;
}
