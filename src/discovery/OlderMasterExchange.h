#pragma once

#include <string>
#include <string_view>

#include "discovery/MasterExchange.h"

namespace velmora::discovery {

// The older master list protocol: the master sends `\basic\\secure\CHALLENGE`; we answer with the
// game, enctype 0 and the `validate` worked from the challenge and the secret key, and ask for the
// compressed list; it sends six-byte entries (address, query port) up to `\final\` and closes.
// An error comes as `\fatal\...\error\TEXT`.
class OlderMasterExchange final : public MasterExchange {
public:
    OlderMasterExchange(std::string game, std::string secretKey);

    std::string opening() override { return {}; }
    std::string received(std::string_view bytes) override;
    void closed() override;
    bool finished() const override { return finished_; }
    const ServerListReading& reading() const override { return reading_; }

private:
    enum class Error { none, mayFollow, said };

    std::string answerChallenge();
    void readList();
    Error readError(std::string_view from, bool ended);

    std::string game_;
    std::string secretKey_;
    std::string buffer_;
    bool challengeAnswered_ = false;
    std::string greetingStillToCome_;  // of the greeting's closing `\final\`
    std::size_t position_ = 0;         // of the next entry in the buffer, once answered
    bool entriesBegan_ = false;
    bool finished_ = false;
    ServerListReading reading_;
};

}  // namespace velmora::discovery
