/*
 * Serves server lists to the network tests over real local sockets. Both kinds of master share one
 * connection routine: it greets the client, gathers bytes until the virtual `answer` gives a
 * reply, then hands that to `send` after the connection's delay. The list file is read again for
 * each list sent, so a test can rewrite it between requests. The web server has its own routine,
 * the same for plain and TLS sockets, and looks each request up by path. Everything runs on Qt
 * signals, so nothing is answered unless the owning thread runs its event loop.
 */
#include "FakeMasters.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <fstream>

#include "discovery/ServerId.h"
#include "discovery/ServerQuery.h"

namespace fs = std::filesystem;

namespace velmora::test {

void WriteListFile(const fs::path& path, const std::vector<discovery::ListedServer>& servers) {
    std::string text;
    for (const discovery::ListedServer& server : servers) {
        text +=
            discovery::DottedIPv4(server.address) + ':' + std::to_string(server.queryPort) + '\n';
    }
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete when the function returns.
    std::ofstream(path, std::ios::binary) << text;
}

// Read as a master reads its database: every line, however many.
std::vector<discovery::ListedServer> ReadListFile(const fs::path& path) {
    std::vector<discovery::ListedServer> servers;
    std::ifstream file(path, std::ios::binary);
    for (std::string line; std::getline(file, line);) {
        const std::size_t colon = line.find(':');
        const auto address = discovery::ParseIPv4(line.substr(0, colon));
        if (colon != std::string::npos && address) {
            servers.push_back({*address,
                               static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1))),
                               std::nullopt});
        }
    }
    return servers;
}

FakeMaster::FakeMaster(fs::path list, MasterConduct conduct, const QHostAddress& at)
    : list_(std::move(list)), conduct_(std::move(conduct)) {
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            ++connections_;
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // A replaced greeting ends the exchange here: no read handler is connected, so neither
            // `answer` nor the delay comes into play.
            if (conduct_.greeting) {
                socket->write(*conduct_.greeting);
                socket->disconnectFromHost();
                continue;
            }
            greet(*socket);
            // Shared because the handler captures by value: its copies of the pointer all reach
            // one buffer, which lasts as long as the connection's handler.
            auto received = std::make_shared<QByteArray>();
            // The remainder runs from 0 to 99, so both ends of the range can occur, and the delays
            // are the same in each run. With 0 to 99 ms, connections 1, 2 and 3 wait 37, 74 and 11
            // ms.
            const auto delay =
                conduct_.shortestDelay +
                (conduct_.longestDelay - conduct_.shortestDelay) * ((connections_ * 37) % 100) / 99;
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [=, this] {
                *received += socket->readAll();
                if (conduct_.silent || received->isEmpty()) {
                    return;
                }
                // No value means that more bytes must come, and the buffer is kept; an empty array
                // is an answer, which closes the connection with nothing sent.
                std::optional<QByteArray> bytes = answer(*received);
                if (!bytes) {
                    return;
                }
                // Emptied once answered, so that later bytes are not read together with this
                // request and answered twice.
                received->clear();
                if (conduct_.instead) {
                    bytes = conduct_.instead;
                }
                // With the socket as context, the timer's call is dropped if the client leaves and
                // the socket is deleted during the delay.
                QTimer::singleShot(delay, socket, [this, socket, bytes] { send(socket, *bytes); });
            });
        }
    });
    // Listening from the base constructor is sound because connections are reported from the event
    // loop, by when the derived class with `greet` and `answer` is built. No port is given, so the
    // system picks a free one.
    server_.listen(at);
}

void FakeMaster::send(QTcpSocket* socket, const QByteArray& bytes) {
    // A limit equal to the answer's size or above it cuts nothing: 10 bytes with a limit of 10 go
    // out whole and the connection ends in order.
    if (conduct_.cutAfter && *conduct_.cutAfter < static_cast<std::size_t>(bytes.size())) {
        socket->write(bytes.left(static_cast<qsizetype>(*conduct_.cutAfter)));
        // `abort` discards what is still buffered, so the bytes are pushed to the system first.
        socket->flush();
        socket->abort();  // a reset, not an orderly end
        return;
    }
    socket->write(bytes);
    socket->disconnectFromHost();
}

FakeOlderMaster::FakeOlderMaster(fs::path list, std::string validate, const QHostAddress& at,
                                 MasterConduct conduct)
    : FakeMaster(std::move(list), std::move(conduct), at), validate_(std::move(validate)) {}

void FakeOlderMaster::greet(QTcpSocket& socket) { socket.write("\\basic\\\\secure\\QWERTY"); }

std::optional<QByteArray> FakeOlderMaster::answer(const QByteArray& received) {
    // The list asked for, compressed (`\list\cmp\`) or not, as qstat asks: it is sent
    // compressed either way, as masters do.
    const qsizetype list = received.indexOf("\\list\\");
    // The end mark is sought from the list request onwards, since a `\final\` before it closes an
    // earlier message.
    if (list < 0 || received.indexOf("\\final\\", list) < 0) {
        return std::nullopt;
    }
    // The closing backslash is part of the match, so a longer value that merely begins with the
    // expected one is refused.
    const std::string expected = "\\validate\\" + validate_ + "\\";
    if (checksKey && !received.contains(expected.c_str())) {
        return QByteArray("\\fatal\\\\error\\Validation failed\\final\\");
    }
    return QByteArray::fromStdString(testing::OlderMasterList(servers()));
}

FakeBrowsingMaster::FakeBrowsingMaster(fs::path list, std::string game, std::string secretKey,
                                       const QHostAddress& at, MasterConduct conduct)
    : FakeMaster(std::move(list), std::move(conduct), at),
      game_(std::move(game)),
      secretKey_(std::move(secretKey)) {}

std::optional<QByteArray> FakeBrowsingMaster::answer(const QByteArray& received) {
    // Set at each read, so a request that is still incomplete leaves it empty until the rest
    // arrives.
    lastRequest = testing::ReadBrowsingRequest(
        std::string_view(received.constData(), static_cast<std::size_t>(received.size())));
    if (!lastRequest) {
        return std::nullopt;
    }
    if (lastRequest->game != game_ || lastRequest->queryingGame != game_) {
        return QByteArray();  // a game it does not know: it closes
    }
    std::vector<discovery::ListedServer> listed = servers();
    if (valuesOf) {
        for (discovery::ListedServer& server : listed) {
            server.values = valuesOf(server);
        }
    }
    testing::BrowsingAnswerOptions options;
    options.secretKey = secretKey_;
    return QByteArray::fromStdString(testing::BrowsingMasterAnswer(*lastRequest, listed, options));
}

namespace {

QString TlsFile(const QString& name) {
    return QStringLiteral(VELMORA_NETWORK_TESTS_DIR "/tls/") + name;
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

QString FakeWebServer::AuthorityFile() { return TlsFile(QStringLiteral("authority.pem")); }

FakeWebServer::FakeWebServer(const QString& certificate, const QHostAddress& at)
    : tls_(!certificate.isEmpty()) {
    if (tls_) {
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(
            QSslCertificate(Contents(TlsFile(certificate + QStringLiteral(".pem")))));
        configuration.setPrivateKey(
            QSslKey(Contents(TlsFile(certificate + QStringLiteral(".key"))), QSsl::Rsa));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(configuration);
        server_ = std::move(server);
    } else {
        server_ = std::make_unique<QTcpServer>();
    }
    // For TLS this signal comes once the socket is queued after its handshake, whereas
    // `newConnection` may come before there is a socket to take.
    QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            auto received = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [=, this] {
                *received += socket->readAll();
                // The blank line ends the headers, and a request is answered at that point without
                // waiting for a body.
                if (received->contains("\r\n\r\n")) {
                    reply(socket, *received);
                    received->clear();
                }
            });
        }
    });
    server_->listen(at);
}

FakeWebServer::~FakeWebServer() = default;

quint16 FakeWebServer::port() const { return server_->serverPort(); }

std::string FakeWebServer::url(const std::string& path) const {
    return (tls_ ? "https://" : "http://") + server_->serverAddress().toString().toStdString() +
           ':' + std::to_string(port()) + path;
}

void FakeWebServer::reply(QTcpSocket* socket, const QByteArray& request) {
    ++requests_;
    // The second word of "GET /list HTTP/1.1" is "/list"; a query string stays in it and must
    // match too. A malformed line gives an empty path.
    const QByteArray path = request.split(' ').value(1);
    const auto found = answers_.find(path);
    // A copy, so that the body read from a file below does not alter the stored answer.
    Answer answer = found != answers_.end() ? found->second : Answer{404, {}, "no such list", {}};
    if (!answer.bodyFile.empty()) {
        answer.body = Contents(QString::fromStdString(answer.bodyFile.string()));
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) +
                      (answer.status == 200   ? " OK"
                       : answer.status == 404 ? " Not Found"
                                              : " Redirect") +
                      "\r\n";
    if (!answer.location.isEmpty()) {
        head += "Location: " + answer.location + "\r\n";
    }
    // The length is taken after the file has been read, so it matches the body that is sent.
    head +=
        "Content-Type: text/plain\r\nContent-Length: " + QByteArray::number(answer.body.size()) +
        "\r\nConnection: close\r\n\r\n";
    socket->write(head + answer.body);
    socket->disconnectFromHost();
}

}  // namespace velmora::test
