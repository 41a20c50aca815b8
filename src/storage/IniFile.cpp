#include "storage/IniFile.h"

#include <optional>

#include "platform/FileAccess.h"
#include "storage/Errors.h"
#include "storage/IniDocument.h"

namespace fs = std::filesystem;

namespace velmora {

namespace {

std::optional<IniDocument> ReadDocument(const fs::path& file) {
    std::error_code error;
    auto bytes = platform::ReadFileBytes(file, error);
    if (!bytes) {
        return std::nullopt;
    }
    return IniDocument(*bytes);
}

// The document to change: the file's, an empty one for a file that is not there yet, or an
// IniWriteError for a file that is there and cannot be read, since writing it back would lose
// what it holds.
IniDocument DocumentToChange(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(fs::status(file, ec))) {
        return IniDocument();
    }
    std::error_code error;
    auto bytes = platform::ReadFileBytes(file, error);
    if (!bytes) {
        throw IniWriteError(file, error);
    }
    return IniDocument(*bytes);
}

void Save(const fs::path& file, const IniDocument& document) {
    if (auto error = platform::ReplaceFileBytes(file, document.bytes())) {
        throw IniWriteError(file, error);
    }
}

}  // namespace

std::string IniReadString(const fs::path& file, std::string_view section, std::string_view key,
                          std::string_view defaultValue) {
    const auto document = ReadDocument(file);
    auto value = document ? document->value(section, key) : std::nullopt;
    return value ? std::move(*value) : std::string(defaultValue);
}

void IniWriteString(const fs::path& file, std::string_view section, std::string_view key,
                    std::string_view value) {
    IniDocument document = DocumentToChange(file);
    document.write(section, key, value);
    Save(file, document);
}

void IniWriteStrings(const fs::path& file, std::string_view section,
                     const std::vector<std::pair<std::string, std::string>>& values) {
    IniDocument document = DocumentToChange(file);
    for (const auto& [key, value] : values) {
        document.write(section, key, value);
    }
    Save(file, document);
}

void IniReadSection(const fs::path& file, std::string_view section, Lines& keys) {
    keys.clear();
    if (const auto document = ReadDocument(file)) {
        for (auto& [name, value] : document->entries(section)) {
            keys.push_back(std::move(name));
        }
    }
}

void IniReadSectionValues(const fs::path& file, std::string_view section, Lines& values) {
    values.clear();
    if (const auto document = ReadDocument(file)) {
        for (auto& [name, value] : document->entries(section)) {
            values.push_back(name + "=" + value);
        }
    }
}

bool IniSectionExists(const fs::path& file, std::string_view section) {
    const auto document = ReadDocument(file);
    return document && !document->entries(section).empty();
}

void IniDeleteKey(const fs::path& file, std::string_view section, std::string_view key) {
    IniDocument document = DocumentToChange(file);
    if (document.erase(section, key)) {
        Save(file, document);
    }
}

}  // namespace velmora
