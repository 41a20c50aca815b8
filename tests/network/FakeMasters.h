#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FakeMasterAnswers.h"
#include "discovery/ListedServer.h"

class QTcpSocket;

namespace velmora::test {

// Master servers and web servers of the network tests' own, one of each kind a source can be.
// Each serves the list in a file (a text list, one `address:port` a line), read at each
// connection as a master reads its database, and runs on the thread that made it.

void WriteListFile(const std::filesystem::path& path,
                   const std::vector<discovery::ListedServer>& servers);
std::vector<discovery::ListedServer> ReadListFile(const std::filesystem::path& path);

// How a master misbehaves, or takes its time.
struct MasterConduct {
    // Before it answers the request, a delay drawn between the two for each connection.
    std::chrono::milliseconds shortestDelay{0};
    std::chrono::milliseconds longestDelay{0};
    bool silent = false;  // takes the connection and never answers
    // Sends this in place of its greeting, and closes.
    std::optional<QByteArray> greeting;
    // Sends only this many bytes of its answer, then resets the connection.
    std::optional<std::size_t> cutAfter;
    // Sends this in place of the list (after the greeting, where there is one).
    std::optional<QByteArray> instead;
};

class FakeMaster {
public:
    virtual ~FakeMaster() = default;
    quint16 port() const { return server_.serverPort(); }
    int connections() const { return connections_; }

protected:
    FakeMaster(std::filesystem::path list, MasterConduct conduct, const QHostAddress& at);
    // Called with each new connection, and with all it has sent so far at each read.
    virtual void greet(QTcpSocket& socket) = 0;
    // The answer to what came, once it is whole; nothing while more must come.
    virtual std::optional<QByteArray> answer(const QByteArray& received) = 0;
    std::vector<discovery::ListedServer> servers() const { return ReadListFile(list_); }

private:
    void send(QTcpSocket* socket, const QByteArray& bytes);

    QTcpServer server_;
    std::filesystem::path list_;
    MasterConduct conduct_;
    int connections_ = 0;
};

// The older master: its challenge is "QWERTY", and the list comes only with `validate`, the
// answer its game's secret key gives to that, unless told to check no key (as qstat, which sends
// a validation of no key, needs).
class FakeOlderMaster final : public FakeMaster {
public:
    FakeOlderMaster(std::filesystem::path list, std::string validate,
                    const QHostAddress& at = QHostAddress::LocalHost, MasterConduct conduct = {});
    bool checksKey = true;

private:
    void greet(QTcpSocket& socket) override;
    std::optional<QByteArray> answer(const QByteArray& received) override;

    std::string validate_;
};

// The browsing master: it knows one game and its secret key, and answers a request for that
// game's list, enciphered with that key; a server's values are those `valuesOf` gives it.
class FakeBrowsingMaster final : public FakeMaster {
public:
    FakeBrowsingMaster(std::filesystem::path list, std::string game, std::string secretKey,
                       const QHostAddress& at = QHostAddress::LocalHost,
                       MasterConduct conduct = {});
    std::function<std::optional<discovery::ServerReply>(const discovery::ListedServer&)> valuesOf;
    // The last request it read.
    std::optional<testing::BrowsingRequest> lastRequest;

private:
    void greet(QTcpSocket&) override {}
    std::optional<QByteArray> answer(const QByteArray& received) override;

    std::string game_;
    std::string secretKey_;
};

// A web server, plain or TLS with a certificate of the tests' own; each path has its answer,
// any other is "404 Not Found".
class FakeWebServer {
public:
    struct Answer {
        int status = 200;
        QByteArray location;  // for a redirect
        QByteArray body;
        std::filesystem::path bodyFile;  // read at each request when set
    };
    // `certificate`: the name of a certificate in the tests' TLS folder (its key beside it), or
    // empty for plain HTTP.
    explicit FakeWebServer(const QString& certificate = {},
                           const QHostAddress& at = QHostAddress::LocalHost);
    ~FakeWebServer();

    void serve(const QByteArray& path, Answer answer) { answers_[path] = std::move(answer); }
    quint16 port() const;
    // The URL of a path on this server, by the address it listens on.
    std::string url(const std::string& path) const;
    int requests() const { return requests_; }

    // The file of the test authority that signs the "server" certificate.
    static QString AuthorityFile();

private:
    void reply(QTcpSocket* socket, const QByteArray& request);

    std::unique_ptr<QTcpServer> server_;
    bool tls_ = false;
    std::map<QByteArray, Answer> answers_;
    int requests_ = 0;
};

}  // namespace velmora::test
