#include "discovery/OlderMasterExchange.h"

#include <utility>

#include "discovery/BigEndian.h"
#include "discovery/MasterCipher.h"

namespace velmora::discovery {

namespace {

constexpr std::string_view kSecure = "\\secure\\";
constexpr std::string_view kFinal = "\\final\\";
constexpr std::string_view kFatal = "\\fatal";
constexpr std::string_view kError = "\\error\\";
// Masters send six printable characters; a challenge that ends the read without a `\` after it
// is taken as whole from this length on.
constexpr std::size_t kUsualChallengeLength = 6;
// What of a master's error text is kept, for the status line.
constexpr std::size_t kLongestErrorText = 256;

}  // namespace

OlderMasterExchange::OlderMasterExchange(std::string game, std::string secretKey)
    : game_(std::move(game)), secretKey_(std::move(secretKey)) {}

std::string OlderMasterExchange::received(std::string_view bytes) {
    if (finished_) {
        return {};
    }
    buffer_.append(bytes);
    if (!challengeAnswered_) {
        return answerChallenge();  // and reads what of the list came with the greeting
    }
    readList();
    return {};
}

// An error in place of the challenge or the list: `\fatal\...\error\TEXT`, or an `\error\`
// alone. Its text is taken once a `\` ends it, or when the master closes.
OlderMasterExchange::Error OlderMasterExchange::readError(std::string_view from, bool ended) {
    const bool fatal = from.starts_with(kFatal);
    if (!fatal && !from.starts_with(kError)) {
        const bool mayBecomeOne = (from.size() < kFatal.size() && kFatal.starts_with(from)) ||
                                  (from.size() < kError.size() && kError.starts_with(from));
        return mayBecomeOne && !ended ? Error::mayFollow : Error::none;
    }
    const std::size_t error = from.find(kError);
    std::string text;
    if (error != std::string_view::npos) {
        const std::string_view rest = from.substr(error + kError.size());
        const std::size_t end = rest.find('\\');
        if (end == std::string_view::npos && !ended) {
            return Error::mayFollow;
        }
        text = std::string(rest.substr(0, end));
    } else if (!ended) {
        return Error::mayFollow;
    }
    reading_.fault = ListFault::sourceSaid;
    reading_.faultText = text.substr(0, kLongestErrorText);
    finished_ = true;
    return Error::said;
}

std::string OlderMasterExchange::answerChallenge() {
    const std::string_view received = buffer_;
    if (readError(received, false) != Error::none) {
        return {};
    }
    const std::size_t secure = received.find(kSecure);
    if (secure == std::string_view::npos) {
        // Not a master's greeting, and it will not become one.
        if (received.size() > 512 || (!received.empty() && received[0] != '\\')) {
            reading_.fault = ListFault::malformed;
            finished_ = true;
        }
        return {};
    }
    const std::string_view after = received.substr(secure + kSecure.size());
    const std::size_t end = after.find('\\');
    if (end == std::string_view::npos && after.size() < kUsualChallengeLength) {
        return {};  // more of it is to come
    }
    const std::string challenge(after.substr(0, end));
    // Some masters close the greeting with `\final\`, which may come in later reads: what of it
    // is still to come is not the list.
    const std::string_view tail =
        end == std::string_view::npos ? std::string_view{} : after.substr(end);
    if (tail.size() < kFinal.size() && kFinal.starts_with(tail)) {
        greetingStillToCome_ = std::string(kFinal.substr(tail.size()));
        buffer_.clear();
    } else if (tail.starts_with(kFinal)) {
        buffer_.erase(0, buffer_.size() - tail.size() + kFinal.size());
    } else {
        buffer_.clear();
    }
    challengeAnswered_ = true;
    std::string answer = "\\gamename\\" + game_ + "\\enctype\\0\\validate\\" +
                         MasterValidate(challenge, secretKey_) +
                         "\\final\\\\list\\cmp\\gamename\\" + game_ + "\\final\\";
    readList();
    return answer;
}

void OlderMasterExchange::readList() {
    if (!greetingStillToCome_.empty()) {
        // Only what comes after it tells the greeting's end from an empty list's `\final\`.
        const std::string_view list = buffer_;
        if (list.size() <= greetingStillToCome_.size() &&
            std::string_view(greetingStillToCome_).starts_with(list)) {
            return;
        }
        if (list.starts_with(greetingStillToCome_)) {
            buffer_.erase(0, greetingStillToCome_.size());
        }
        greetingStillToCome_.clear();
    }
    const std::string_view list = buffer_;
    if (!entriesBegan_ && readError(list, false) != Error::none) {
        return;
    }
    while (position_ < list.size()) {
        const std::string_view rest = list.substr(position_);
        if (rest.starts_with(kFinal)) {
            reading_.complete = true;
            finished_ = true;
            return;
        }
        if (rest.size() < kFinal.size() && kFinal.starts_with(rest)) {
            return;  // the end, or an entry: the next bytes tell
        }
        if (rest.size() < 6) {
            break;
        }
        entriesBegan_ = true;
        const auto port = static_cast<std::uint16_t>(ReadBigEndian(rest.substr(4), 2));
        if (port == 0) {
            ++reading_.notUsed;
        } else if (reading_.hasRoom()) {
            reading_.servers.push_back({ReadBigEndian(rest, 4), port, std::nullopt});
        }
        position_ += 6;
    }
    // What is read is not kept: a long list costs its entries, not its bytes.
    if (position_ > 65536) {
        buffer_.erase(0, position_);
        position_ = 0;
    }
}

// A list the master ended without its `\final\` is cut short: its entries so far are kept.
void OlderMasterExchange::closed() {
    if (finished_) {
        return;
    }
    // A greeting that ended without a `\` after its challenge, then `\final\` and the close:
    // that was the list, an empty one.
    if (greetingStillToCome_ == kFinal && buffer_ == kFinal) {
        reading_.complete = true;
        finished_ = true;
        return;
    }
    if (!entriesBegan_ && readError(buffer_, true) == Error::said) {
        return;
    }
    if (!finished_ && !challengeAnswered_ && !buffer_.empty()) {
        reading_.fault = ListFault::malformed;
    }
    finished_ = true;
}

}  // namespace velmora::discovery
