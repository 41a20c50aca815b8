#include "storage/Errors.h"

#include "platform/Cp1251.h"
#include "platform/FileAccess.h"

namespace velmora {

namespace {

std::string Reason(std::error_code reason) {
    return reason ? " " + reason.message() + "." : std::string();
}

}  // namespace

FileOpenError::FileOpenError(const std::filesystem::path& file, std::error_code reason)
    : Error("Cannot open file \"" + platform::DisplayPath(file) + "\"." + Reason(reason)) {}

FileCreateError::FileCreateError(const std::filesystem::path& file, std::error_code reason)
    : Error("Cannot create file \"" + platform::DisplayPath(file) + "\"." + Reason(reason)) {}

ListIndexError::ListIndexError(std::int32_t index)
    : Error("List index out of bounds (" + std::to_string(index) + ")") {}

ConvertError::ConvertError(std::string_view text)
    : Error("'" + platform::Cp1251ToUtf8(text) + "' is not a valid integer value") {}

IniWriteError::IniWriteError(const std::filesystem::path& file)
    : Error("Unable to write to " + platform::DisplayPath(file)) {}

}  // namespace velmora
