#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "discovery/MasterCipher.h"
#include "discovery/MasterExchange.h"

namespace velmora::discovery {

// The server browsing protocol, version 2. We send one list request, asking for the values the
// server list shows of every server (option 1); the master answers with a clear header (its
// backend flags, its challenge), then, enciphered with a key worked from both challenges and the
// querying game's secret key: our address as it sees it, the default query port, the fields it
// sends, its "popular" values, and an entry per server up to an end mark.
class BrowsingMasterExchange final : public MasterExchange {
public:
    // `game`: whose servers are listed; `queryingGame`: whose secret key it is.
    BrowsingMasterExchange(std::string game, std::string queryingGame, std::string secretKey,
                           const BrowsingKey& clientChallenge);

    std::string opening() override;
    std::string received(std::string_view bytes) override;
    void closed() override;
    bool finished() const override { return finished_; }
    const ServerListReading& reading() const override { return reading_; }

    // The fields asked of the master, in the request's form.
    static constexpr std::string_view kFields =
        "\\hostname\\mapname\\gamever\\numplayers\\maxplayers\\gametype\\password\\hostport";

private:
    struct Field {
        std::uint8_t type = 0;
        std::string name;
    };

    bool readHeader();
    bool readPreamble();
    void readEntries();
    void fail();

    std::string game_;
    std::string queryingGame_;
    std::string secretKey_;
    BrowsingKey clientChallenge_;
    std::string header_;  // clear, until whole
    std::optional<BrowsingCipher> cipher_;
    std::string plain_;
    std::size_t position_ = 0;  // in plain_
    bool preambleRead_ = false;
    std::uint16_t defaultPort_ = 0;
    std::vector<Field> fields_;
    std::vector<std::string> popular_;
    bool finished_ = false;
    ServerListReading reading_;
};

}  // namespace velmora::discovery
