#include "storage/IniFile.h"

#include <algorithm>
#include <optional>

#include "platform/FileAccess.h"
#include "storage/Errors.h"
#include "storage/IniDocument.h"

namespace fs = std::filesystem;

namespace velmora {

namespace {

// The file's snapshot on this thread, with the document once it has been read; a file that could
// not be read is read again at every call, as without a snapshot.
struct Snapshot {
    fs::path file;
    std::optional<IniDocument> document;
};
thread_local std::vector<Snapshot> snapshots;

Snapshot* SnapshotOf(const fs::path& file) {
    for (Snapshot& snapshot : snapshots) {
        if (snapshot.file == file) {
            return &snapshot;
        }
    }
    return nullptr;
}

std::optional<IniDocument> ReadFromFile(const fs::path& file) {
    std::error_code error;
    auto bytes = platform::ReadFileBytes(file, error);
    if (!bytes) {
        return std::nullopt;
    }
    return IniDocument(*bytes);
}

// The document to read: the snapshot's, or the file's; nothing when it cannot be read.
const IniDocument* ReadDocument(const fs::path& file, std::optional<IniDocument>& own) {
    if (Snapshot* snapshot = SnapshotOf(file)) {
        if (!snapshot->document) {
            snapshot->document = ReadFromFile(file);
        }
        if (snapshot->document) {
            return &*snapshot->document;
        }
    }
    own = ReadFromFile(file);
    return own ? &*own : nullptr;
}

// The document to change: the snapshot's, the file's, an empty one for a file that is not there
// yet, or an IniWriteError for a file that is there and cannot be read, since writing it back
// would lose what it holds.
IniDocument DocumentToChange(const fs::path& file) {
    if (const Snapshot* snapshot = SnapshotOf(file); snapshot && snapshot->document) {
        return *snapshot->document;
    }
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

// Writes the changed document, and makes it the snapshot's once it is the file's.
void Save(const fs::path& file, IniDocument document) {
    if (auto error = platform::ReplaceFileBytes(file, document.bytes())) {
        throw IniWriteError(file, error);
    }
    if (Snapshot* snapshot = SnapshotOf(file)) {
        snapshot->document = std::move(document);
    }
}

// Writes the values that change the document: a value the file already holds is not written,
// since start-up stores values it has just read and a rewrite costs as much as the file.
void WriteValues(const fs::path& file, std::string_view section,
                 const std::vector<std::pair<std::string_view, std::string_view>>& values) {
    const Snapshot* snapshot = SnapshotOf(file);
    std::optional<IniDocument> read;
    if (!snapshot || !snapshot->document) {
        read = DocumentToChange(file);
    }
    const IniDocument& current = read ? *read : *snapshot->document;
    if (std::none_of(values.begin(), values.end(), [&](const auto& value) {
            return current.changedBy(section, value.first, value.second);
        })) {
        return;
    }
    IniDocument document = read ? std::move(*read) : current;
    for (const auto& [key, value] : values) {
        document.write(section, key, value);
    }
    Save(file, std::move(document));
}

}  // namespace

IniFileSnapshot::IniFileSnapshot(fs::path file) : index_(snapshots.size()) {
    snapshots.push_back({std::move(file), {}});
}

IniFileSnapshot::~IniFileSnapshot() { snapshots.resize(index_); }

bool IniFileSnapshot::read(std::error_code& error) {
    Snapshot& snapshot = snapshots[index_];
    auto bytes = platform::ReadFileBytes(snapshot.file, error);
    if (!bytes) {
        snapshot.document.reset();
        return false;
    }
    snapshot.document = IniDocument(*bytes);
    return true;
}

std::string IniReadString(const fs::path& file, std::string_view section, std::string_view key,
                          std::string_view defaultValue) {
    std::optional<IniDocument> own;
    const IniDocument* document = ReadDocument(file, own);
    auto value = document ? document->value(section, key) : std::nullopt;
    return value ? std::move(*value) : std::string(defaultValue);
}

void IniWriteString(const fs::path& file, std::string_view section, std::string_view key,
                    std::string_view value) {
    WriteValues(file, section, {{key, value}});
}

void IniWriteStrings(const fs::path& file, std::string_view section,
                     const std::vector<std::pair<std::string, std::string>>& values) {
    std::vector<std::pair<std::string_view, std::string_view>> asked;
    for (const auto& [key, value] : values) {
        asked.emplace_back(key, value);
    }
    WriteValues(file, section, asked);
}

void IniReadSection(const fs::path& file, std::string_view section, Lines& keys) {
    keys.clear();
    std::optional<IniDocument> own;
    if (const IniDocument* document = ReadDocument(file, own)) {
        for (auto& [name, value] : document->entries(section)) {
            keys.push_back(std::move(name));
        }
    }
}

void IniReadSectionValues(const fs::path& file, std::string_view section, Lines& values) {
    values.clear();
    std::optional<IniDocument> own;
    if (const IniDocument* document = ReadDocument(file, own)) {
        for (auto& [name, value] : document->entries(section)) {
            values.push_back(name + "=" + value);
        }
    }
}

bool IniSectionExists(const fs::path& file, std::string_view section) {
    std::optional<IniDocument> own;
    const IniDocument* document = ReadDocument(file, own);
    return document && !document->entries(section).empty();
}

void IniDeleteKey(const fs::path& file, std::string_view section, std::string_view key) {
    IniDocument document = DocumentToChange(file);
    if (document.erase(section, key)) {
        Save(file, std::move(document));
    }
}

}  // namespace velmora
