// A server's reply as the server list reads it: every value comes from inside the datagram, holds
// no NUL, and a reply built from values gives them back; the server it comes from is known by its
// address and the game port it reports, or the port it answered from; its rules, players and teams
// hold no more text than the datagram, every row has a value for every field, and a reply built
// from such sections gives them back.
#include <string>

#include "FuzzSupport.h"
#include "discovery/ServerId.h"
#include "discovery/ServerQuery.h"
#include "discovery/ServerReply.h"
#include "discovery/ServerStatus.h"
#include "storage/Numbers.h"

using velmora::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora::discovery;
    const std::string datagram(reinterpret_cast<const char*>(data), size);
    const ServerReply reply = DecodeServerReply(datagram);
    std::size_t total = 0;
    for (const std::string* value :
         {&reply.host, &reply.map, &reply.version, &reply.players, &reply.maxPlayers, &reply.type,
          &reply.password, &reply.port}) {
        Check(value->find('\0') == std::string::npos);
        Check(value->empty() || datagram.find(*value) != std::string::npos);
        total += value->size();
    }
    Check(total <= (size > 5 ? size - 5 : 0));
    const ServerId id = IdOfServer(0x0A000001, 5445, reply.port);
    Check(id.address == 0x0A000001);
    Check(id.gamePort == 5445 ||
          (velmora::IsPortText(reply.port) && velmora::StrToInt(reply.port) == id.gamePort));
    Check(id.gamePort != 0);
    const auto attempt = AttemptOfReply(datagram);
    Check(IsReplyToQuery(datagram) == attempt.has_value());
    Check(attempt.has_value() ==
          (size > 5 && datagram.compare(0, 4, std::string("\0\xFB\xD8\x07", 4)) == 0 &&
           datagram[4] >= 1 && datagram[4] <= 3));
    Check(!attempt || QueryOfAttempt(*attempt).substr(3, 4) == datagram.substr(1, 4));

    // The bytes after the header as the ten values of a reply: each comes back in its place.
    std::string values = datagram.substr(0, 40);
    std::erase(values, '\0');
    std::string built("\0\xFB\xD8\x07\x01", 5);
    for (int i = 0; i < 10; ++i) {
        built += "k" + std::to_string(i) + '\0' + values + std::to_string(i) + '\0';
    }
    const ServerReply decoded = DecodeServerReply(built);
    Check(decoded.host == values + "0" && decoded.map == values + "1" &&
          decoded.type == values + "6" && decoded.password == values + "7" &&
          decoded.port == values + "9");

    const ServerStatus status = DecodeServerStatus(datagram);
    std::size_t texts = 0;
    const auto count = [&texts](const std::string& text) {
        Check(text.find('\0') == std::string::npos);
        texts += text.size() + 1;
    };
    for (const auto& [key, value] : status.rules) {
        Check(!key.empty());
        count(key);
        count(value);
    }
    for (const StatusTable* table : {&status.players, &status.teams}) {
        for (const auto& field : table->fields) {
            Check(!field.empty());
            count(field);
        }
        for (const auto& row : table->rows) {
            Check(row.size() == table->fields.size());
            for (const auto& value : row) {
                count(value);
            }
        }
    }
    Check(texts <= (size > 5 ? size - 5 : 0));

    // The decoded sections, sent again as a server sends them, come back the same.
    std::string again("\0\xFB\xD8\x07\x01", 5);
    for (const auto& [key, value] : status.rules) {
        again += key + '\0' + value + '\0';
    }
    again += '\0';
    for (const StatusTable* table : {&status.players, &status.teams}) {
        again += static_cast<char>(table->rows.size() >> 8);
        again += static_cast<char>(table->rows.size() & 0xFF);
        for (const auto& field : table->fields) {
            again += field + '\0';
        }
        again += '\0';
        for (const auto& row : table->rows) {
            for (const auto& value : row) {
                again += value + '\0';
            }
        }
    }
    const ServerStatus sentAgain = DecodeServerStatus(again);
    Check(sentAgain.rules == status.rules);
    for (const auto& [before, after] : {std::pair{&status.players, &sentAgain.players},
                                        std::pair{&status.teams, &sentAgain.teams}}) {
        Check(after->rows == before->rows);
        Check(after->fields == before->fields || before->rows.empty());
    }
    return 0;
}
