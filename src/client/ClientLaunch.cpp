#include "client/ClientLaunch.h"

#include <algorithm>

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
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

bool IsDottedIPv4(std::string_view text) {
    int parts = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('.', start), text.size());
        const std::string_view part = text.substr(start, end - start);
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), IsDigit) ||
            std::stoi(std::string(part)) > 255) {
            return false;
        }
        ++parts;
        start = end + 1;
    }
    return parts == 4;
}

std::optional<RowTarget> TargetOfRows(const std::vector<ServerRow>& rows) {
    std::optional<RowTarget> target;
    bool dropPassword = false;
    for (const auto& row : rows) {
        if (!row.ticked || !IsPortNumber(row.port) || !IsDottedIPv4(row.ip)) {
            continue;
        }
        target = RowTarget{row.ip, row.port, false};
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
