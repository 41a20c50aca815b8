#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "discovery/ListAddressRule.h"
#include "discovery/ListedServer.h"
#include "discovery/ServerListSource.h"

class QNetworkAccessManager;

namespace velmora::discovery {

// One source of a list of Internet servers, asked once: a master server over TCP, a web address,
// a file. A round asks each through this interface and is told once, with what came and, where it
// failed, why; it never knows which kind a source is.
class ServerListFetch : public QObject {
    Q_OBJECT

public:
    // How long a source has to be reached, and to give its whole list.
    static constexpr std::chrono::seconds kConnectTime{10};
    static constexpr std::chrono::seconds kWholeTime{20};
    // The largest list body taken from the web or a file.
    static constexpr std::size_t kLargestBody = 8 * 1024 * 1024;
    // Redirects followed at most.
    static constexpr int kMostRedirects = 5;

    enum class Failure {
        none,
        notFound,   // the host name or the file is not there
        refused,    // the connection was refused or reset before any answer
        timedOut,   // not reached in time, or the list not whole in time
        said,       // the source sent an error (the detail is its text)
        malformed,  // what came is not such a list (or was deciphered with a wrong key)
        httpError,  // an HTTP status other than success (the detail is the status)
        tooManyRedirects,
        insecureRedirect,  // from https to http
        tooLarge,
        tlsFailed,   // the detail is the reason
        unreadable,  // a file that cannot be read (the detail is the reason)
    };

    struct Result {
        ServerListReading reading;
        SourcePlace place = SourcePlace::publicNetwork;
        Failure failure = Failure::none;
        QString detail;
    };

    using QObject::QObject;

    virtual void start() = 0;
    // Stops without telling anything.
    virtual void abort() = 0;

    // Told once, when the source has answered, failed, or run out of time; what came before a
    // failure is in the result.
    std::function<void(const Result&)> finished;

    // The fetch for the source (its texts UTF-8). `programFolder`: where a relative file path is.
    static std::unique_ptr<ServerListFetch> For(const ServerListSource& source,
                                                QNetworkAccessManager& web,
                                                const std::filesystem::path& programFolder);

protected:
    void finish(Result result);

private:
    bool told_ = false;
};

}  // namespace velmora::discovery
