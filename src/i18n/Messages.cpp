/*
 * Gives the text of a message by its number, taken from the table the caller passes in or, where
 * that table has no such entry, from the built-in list. The built-in list is matched by position,
 * so its order must follow the MessageId values.
 */
#include "i18n/Messages.h"

#include <array>
#include <string_view>

namespace velmora::i18n {

namespace {

// Shown only when start-up ended before a language file could be applied.
constexpr std::array<std::string_view, kMessageCount> kFallback = {
    "Choose the folder where the game is installed",
    "The chosen folder has no bin\\xrEngine.exe. Choose the folder where the game is installed.",
    "The chosen folder has no fsgame.ltx. Choose the folder where the game is installed.",
    "The settings file velmora.ini was not found.",
    "The language file was not found.",
    "Enter a server name.",
    "Enter an IP address or a host name.",
    "Select at least one map: move it into the list of selected maps.",
    "Enter the server script name on the Program settings tab.",
    "Enter the client script name on the Program settings tab.",
    "Enter the name for the copy of fsgame.ltx on the Program settings tab.",
    "Enter the name for the copy of user.ltx on the Program settings tab.",
    "Choose the game folder on the Program settings tab.",
    "Enter the server folder name on the Program settings tab.",
    "Enter the client port on the Program settings tab.",
    "Enter a player name.",
    "Delete all created files from the game folder?",
    "Select a server in the server list.",
};

}  // namespace

std::string MessageText(const Messages& messages, MessageId id) {
    const auto index = static_cast<std::size_t>(id);
    // The size check covers an empty table and one that is too short: with 5 entries,
    // MessageCheckServer (17) gives the last built-in text. An empty string inside the table is
    // returned as it is. The built-in list is indexed unchecked, so the id must be below
    // kMessageCount.
    return index < messages.size() ? messages[index] : std::string(kFallback[index]);
}

}  // namespace velmora::i18n
