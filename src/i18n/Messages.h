#pragma once

#include <string>
#include <vector>

namespace velmora::i18n {

// The message texts of the current language, by their position in the table. The table is
// empty until a language has been applied.
enum MessageId {
    MessageBrouseTitleName = 0,
    MessageIsxrEngineFound = 1,
    MessageIsFsgameFound = 2,
    MessageIsMainIniFound = 3,
    MessageIsLangFileFound = 4,
    MessageIsServerNameInput = 5,
    MessageIsIPInput = 6,
    MessageIsMapSelected = 7,
    MessageIsServerScriptNameInput = 8,
    MessageIsClientScriptNameInput = 9,
    MessageIsFsgameCopyInput = 10,
    MessageIsUserCopyInput = 11,
    MessageIsGameFolderInput = 12,
    MessageIsServerFolderInput = 13,
    MessageIsClientPortInput = 14,
    MessageClientNickNameInput = 15,
    MessageIsDeleteScripts = 16,
    MessageCheckServer = 17,
};

inline constexpr int kMessageCount = 18;

using Messages = std::vector<std::string>;

}  // namespace velmora::i18n

namespace velmora::i18n {

// The entry of the table, or, while no language has been applied, a built-in English text.
std::string MessageText(const Messages& messages, MessageId id);

}  // namespace velmora::i18n
