/*
 * Picks the server to join from the list's rows and turns the launch values into two forms: a
 * command line for the game engine and a list of script fields. The functions keep no state
 * between calls. In both forms an absent port is left out, while an empty password is left out of
 * the command line only.
 */
#include "client/ClientLaunch.h"

#include <algorithm>

#include "discovery/ServerQuery.h"
#include "storage/TextFile.h"

namespace velmora::client {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

HostAndPort SplitHostAndPort(std::string_view text) {
    if (CountChar(text, ':') > 0) {
        return {TextBefore(":", text), TextAfter(":", text)};
    }
    return {std::string(text), std::nullopt};
}

bool IsPortNumber(std::string_view text) {
    // The empty check is needed because all_of is true for an empty range.
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

std::optional<RowTarget> TargetOfRows(const std::vector<ServerRow>& rows) {
    std::optional<RowTarget> target;
    bool dropPassword = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ServerRow& row = rows[i];
        if (!row.ticked || !IsPortNumber(row.port) || !discovery::IsDottedIPv4(row.ip)) {
            continue;
        }
        target = RowTarget{row.ip, row.port, false, i};
        // The last qualifying row becomes the target, but a pwd of "0" in any qualifying row
        // counts. If rows 0 and 2 qualify and only row 0 has "0", the target is row 2 with
        // dropPassword set.
        dropPassword = dropPassword || row.pwd == "0";
    }
    if (target) {
        target->dropPassword = dropPassword;
    }
    return target;
}

std::string ClientCommandLine(const ClientLaunch& launch) {
    std::string line =
        "xrEngine.exe -i -r2 -fsltx ..\\fsgame.ltx -ltx user.ltx -start client(" + launch.host;
    line += "/name=" + launch.nickname;
    if (!launch.password.empty()) {
        line += "/pwd=" + launch.password;
    }
    if (launch.port) {
        line += "/port=" + *launch.port;
    }
    return line + ")";
}

std::vector<gamefiles::ScriptField> ClientCommandFields(const ClientLaunch& launch) {
    std::vector<gamefiles::ScriptField> fields = {
        {"HostClient", launch.host},
        {"ClientName", launch.nickname},
        {"SrvPasswordFromClient", launch.password},
    };
    if (launch.port) {
        fields.push_back({"HostClient", *launch.port});
    }
    return fields;
}

}  // namespace velmora::client
