/*
 * Fetches a server list from a master server over TCP, from the web, or from a file.
 * ServerListFetch::For() picks the class by the kind of source; the caller sets `finished` and
 * calls start(). Each class collects bytes, has them read as a list, notes the place they came
 * from and passes one Result to finish(), which tells only the first. abort() clears `finished`,
 * so nothing is told after it. Size and time limits end a fetch early, and a list cut short by the
 * time limit still gives the entries that came.
 */
#include "discovery/ServerListFetch.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <system_error>

#include "discovery/BrowsingMasterExchange.h"
#include "discovery/OlderMasterExchange.h"
#include "discovery/PlainServerList.h"
#include "platform/FileAccess.h"

namespace velmora::discovery {

namespace {

int Milliseconds(std::chrono::seconds time) {
    return static_cast<int>(std::chrono::milliseconds(time).count());
}

// The least trusted place among the addresses a name has: one public address makes it public.
SourcePlace PlaceOfAddresses(const QList<QHostAddress>& addresses) {
    std::optional<SourcePlace> place;
    for (const QHostAddress& address : addresses) {
        bool isIPv4 = false;
        const quint32 ipv4 = address.toIPv4Address(&isIPv4);
        // An IPv6 address other than loopback counts as public. One that maps an IPv4 address is
        // judged by that IPv4 address, since toIPv4Address() accepts it.
        SourcePlace here = SourcePlace::publicNetwork;
        if (isIPv4) {
            here = PlaceOfSource(ipv4);
        } else if (address.isLoopback()) {
            here = SourcePlace::thisMachine;
        }
        // This relies on the values of SourcePlace rising with trust; reordering them would change
        // which address decides.
        if (!place || static_cast<int>(here) < static_cast<int>(*place)) {
            place = here;
        }
    }
    // No addresses at all count as the public network.
    return place.value_or(SourcePlace::publicNetwork);
}

SourcePlace LeastTrusted(SourcePlace a, SourcePlace b) {
    return static_cast<int>(a) < static_cast<int>(b) ? a : b;
}

// A master server: one TCP connection, the exchange's bytes both ways.
class MasterListFetch final : public ServerListFetch {
public:
    explicit MasterListFetch(MasterSource source) : source_(std::move(source)) {
        if (source_.protocol == MasterSource::Protocol::browsing) {
            BrowsingKey challenge{};
            for (std::uint8_t& byte : challenge) {
                // bounded(256) gives 0 to 255, exactly a byte's range, and each fetch draws a
                // challenge of its own.
                byte = static_cast<std::uint8_t>(QRandomGenerator::system()->bounded(256));
            }
            exchange_ = std::make_unique<BrowsingMasterExchange>(source_.game, source_.queryingGame,
                                                                 source_.secretKey, challenge);
        } else {
            exchange_ = std::make_unique<OlderMasterExchange>(source_.game, source_.secretKey);
        }
        // The socket and both timers are children of this object and are deleted with it.
        socket_ = new QTcpSocket(this);
        connectTimer_ = new QTimer(this);
        wholeTimer_ = new QTimer(this);
        connectTimer_->setSingleShot(true);
        wholeTimer_->setSingleShot(true);
        // This timer covers only the time until the connection stands, as connected() stops it.
        // The other one covers the whole exchange, so a master that connects and then stalls is
        // ended too.
        connect(connectTimer_, &QTimer::timeout, this, [this] { end(Failure::timedOut); });
        connect(wholeTimer_, &QTimer::timeout, this, [this] { end(Failure::timedOut); });
        connect(socket_, &QTcpSocket::connected, this, &MasterListFetch::connected);
        connect(socket_, &QTcpSocket::readyRead, this, &MasterListFetch::read);
        connect(socket_, &QTcpSocket::errorOccurred, this,
                [this](QAbstractSocket::SocketError error) { failed(error); });
    }

    void start() override {
        // Both timers run before connectToHost(), so the name's lookup counts towards the limits.
        connectTimer_->start(Milliseconds(kConnectTime));
        wholeTimer_->start(Milliseconds(kWholeTime));
        socket_->connectToHost(QString::fromStdString(source_.host), source_.port);
    }

    void abort() override {
        // Cleared before the socket is aborted, so that nothing this sets off can reach the
        // caller.
        finished = nullptr;
        stopTimers();
        socket_->abort();
    }

private:
    void stopTimers() {
        connectTimer_->stop();
        wholeTimer_->stop();
    }

    void connected() {
        connectTimer_->stop();
        // The socket knows which address it reached, so the place is that of the real peer and not
        // a guess among the name's addresses.
        place_ = PlaceOfAddresses({socket_->peerAddress()});
        send(exchange_->opening());
    }

    void send(const std::string& bytes) {
        // An empty string means the exchange has nothing to say at this step.
        if (!bytes.empty()) {
            socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
        }
    }

    void read() {
        // The socket can still signal after the fetch has ended, and the exchange must not get
        // bytes once its reading was taken.
        if (ended_) {
            return;
        }
        const QByteArray bytes = socket_->readAll();
        // Remembers whether the master sent anything at all: end() reports a connection closed
        // without a byte as refused.
        answered_ = answered_ || !bytes.isEmpty();
        // A master sends a few hundred kilobytes for the longest list: past the most a list
        // may be, it is no list.
        received_ += static_cast<std::size_t>(bytes.size());
        // The limit is for the sum over all reads, since a list arrives in many pieces.
        if (received_ > kLargestBody) {
            end(Failure::tooLarge);
            return;
        }
        send(exchange_->received(std::string_view(bytes.constData(), bytes.size())));
        if (exchange_->finished()) {
            end(Failure::none);
        }
    }

    void failed(QAbstractSocket::SocketError error) {
        if (ended_) {
            return;
        }
        // Closing the connection can be the normal end of a list. Bytes may still lie in the
        // socket's buffer, so they are read first; that read may itself end the fetch, hence the
        // second check of ended_.
        if (error == QAbstractSocket::RemoteHostClosedError) {
            read();
            if (!ended_) {
                exchange_->closed();
                end(Failure::none);
            }
            return;
        }
        if (error == QAbstractSocket::HostNotFoundError) {
            end(Failure::notFound);
        } else if (error == QAbstractSocket::SocketTimeoutError) {
            end(Failure::timedOut);
        } else {
            // Once bytes have come, a broken connection is taken as the end of the list, and the
            // exchange's reading decides what it is worth.
            end(answered_ ? Failure::none : Failure::refused);
        }
    }

    void end(Failure failure) {
        if (ended_) {
            return;
        }
        // Set before the socket is aborted below, so a signal from that finds the fetch already
        // ended.
        ended_ = true;
        stopTimers();
        // The exchange must know that no more bytes come before its reading is taken.
        if (!exchange_->finished()) {
            exchange_->closed();
        }
        Result result;
        result.reading = exchange_->reading();
        result.place = place_;
        // The time running out in the middle of a list cuts it short: its entries are used.
        result.failure =
            failure == Failure::timedOut && result.reading.count() > 0 ? Failure::none : failure;
        // The reading's own fault is looked at only when the connection gave no reason to fail. A
        // timeout after 40 entries has become `none` by now, and is still reported as malformed if
        // the reading says so.
        if (result.failure == Failure::none) {
            if (result.reading.fault == ListFault::sourceSaid) {
                result.failure = Failure::said;
                // Latin-1 gives every byte a character, so the master's message can be shown
                // whatever bytes it holds.
                result.detail =
                    QString::fromLatin1(result.reading.faultText.data(),
                                        static_cast<qsizetype>(result.reading.faultText.size()));
            } else if (result.reading.fault == ListFault::malformed) {
                result.failure = Failure::malformed;
            } else if (!answered_) {
                result.failure = Failure::refused;
            }
        }
        socket_->abort();
        finish(std::move(result));
    }

    MasterSource source_;
    std::unique_ptr<MasterExchange> exchange_;
    QTcpSocket* socket_;
    QTimer* connectTimer_;
    QTimer* wholeTimer_;
    // Stays at the least trusted place until a connection tells better.
    SourcePlace place_ = SourcePlace::publicNetwork;
    bool answered_ = false;
    bool ended_ = false;
    std::size_t received_ = 0;
};

// A list on the web: each hop's host looked up first, so that what the list may name is known
// by where it comes from (the least trusted of the name's addresses: the connection itself goes
// to one of them, which the reply does not tell); redirects followed by hand, at most five,
// never from https to http.
class WebListFetch final : public ServerListFetch {
public:
    WebListFetch(WebSource source, QNetworkAccessManager& web)
        : source_(std::move(source)), web_(web) {
        wholeTimer_ = new QTimer(this);
        wholeTimer_->setSingleShot(true);
        connect(wholeTimer_, &QTimer::timeout, this, [this] { end(Failure::timedOut, {}, false); });
    }
    // The reply is not a child of this object and would outlive it with the download still going.
    ~WebListFetch() override { dropReply(); }

    void start() override {
        wholeTimer_->start(Milliseconds(kWholeTime));
        hop(QUrl(
            QString::fromUtf8(source_.url.data(), static_cast<qsizetype>(source_.url.size()))));
    }

    void abort() override {
        finished = nullptr;
        wholeTimer_->stop();
        // A lookup under way is not cancelled; the new number makes its answer stale when it
        // comes.
        ++generation_;
        dropReply();
    }

private:
    void dropReply() {
        if (reply_) {
            // abort() on a running reply emits finished() at once, which would lead back into
            // replied(). So reply_ is cleared and the signals are cut first. deleteLater() is
            // needed because this may run inside one of the reply's own signals.
            QNetworkReply* reply = reply_;
            reply_ = nullptr;
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
        }
    }

    void hop(const QUrl& url) {
        // The lookup's answer carries this number, and is dropped if another hop, end() or abort()
        // has raised it since.
        const unsigned generation = ++generation_;
        // A host written as an address needs no lookup; its place is known at once.
        if (const QHostAddress literal(url.host()); !literal.isNull()) {
            // The first hop sets the place and later ones can only lower it. A list at home that
            // redirects to a public host becomes public, and a public one that redirects to this
            // machine stays public.
            place_ = hops_ == 0 ? PlaceOfAddresses({literal})
                                : LeastTrusted(place_, PlaceOfAddresses({literal}));
            request(url);
            return;
        }
        QHostInfo::lookupHost(url.host(), this, [this, url, generation](const QHostInfo& info) {
            if (generation != generation_) {
                return;
            }
            if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
                end(Failure::notFound, info.errorString(), false);
                return;
            }
            const SourcePlace here = PlaceOfAddresses(info.addresses());
            place_ = hops_ == 0 ? here : LeastTrusted(place_, here);
            request(url);
        });
    }

    void request(const QUrl& url) {
        QNetworkRequest request(url);
        // Redirects must come back to replied(), which checks the scheme and has the next host
        // looked up before anything is asked of it.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        // This limit is for a transfer that stands still, as arriving bytes start it anew.
        // wholeTimer_ limits the sum.
        request.setTransferTimeout(Milliseconds(kConnectTime));
        if (url.scheme() == QLatin1String("https")) {
            request.setSslConfiguration(TlsConfiguration());
        }
        // What a redirect's page sent must not end up in front of the list.
        body_.clear();
        listComing_ = false;
        url_ = url;
        // When a redirect leads here, the old reply is still the one being handled in replied();
        // it is only marked for deletion, so that call can return normally.
        dropReply();
        reply_ = web_.get(request);
        connect(reply_, &QNetworkReply::readyRead, this, [this] {
            const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // Stays false for an error page or a redirect, so end() does not read their text as a
            // list when the time runs out.
            listComing_ = status >= 200 && status < 300;
            body_ += reply_->readAll();
            // Checked as the pieces arrive: end() drops the reply, which stops the download there.
            if (static_cast<std::size_t>(body_.size()) > kLargestBody) {
                end(Failure::tooLarge, {}, false);
            }
        });
        connect(reply_, &QNetworkReply::finished, this, &WebListFetch::replied);
    }

    // The system's certificates, and those of the file SSL_CERT_FILE names, as OpenSSL's own
    // tools take them.
    static QSslConfiguration TlsConfiguration() {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        const QString file = qEnvironmentVariable("SSL_CERT_FILE");
        if (!file.isEmpty()) {
            // Added to the system's certificates, not put in their place. defaultConfiguration()
            // gives a copy, so other requests keep theirs.
            configuration.addCaCertificates(QSslCertificate::fromPath(file));
        }
        return configuration;
    }

    void replied() {
        QNetworkReply* reply = reply_;
        if (!reply) {
            return;
        }
        // Takes what arrived since the last readyRead.
        body_ += reply->readAll();
        // The status is 0 when no HTTP answer came, for example when the connection failed.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QNetworkReply::NetworkError error = reply->error();
        if (status >= 300 && status < 400) {
            const QUrl location =
                reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            // A location may be relative: `/list.txt` keeps the scheme and host of the page that
            // sent it, and so passes the https check below.
            const QUrl target = url_.resolved(location);
            // The order matters: hops_ is raised before hop() runs, which tells it to lower the
            // place and not set it anew. With a limit of five, the fifth redirect is followed and
            // the sixth ends the fetch.
            if (location.isEmpty()) {
                end(Failure::httpError, QString::number(status), false);  // no place to go
            } else if (++hops_ > kMostRedirects) {
                end(Failure::tooManyRedirects, {}, false);
            } else if (url_.scheme() == QLatin1String("https") &&
                       target.scheme() != QLatin1String("https")) {
                end(Failure::insecureRedirect, target.toDisplayString(), false);
            } else if (target.scheme() != QLatin1String("http") &&
                       target.scheme() != QLatin1String("https")) {
                // A target outside the web, such as a `file:` address, is not followed.
                end(Failure::httpError, QString::number(status), false);
            } else {
                hop(target);
            }
            return;
        }
        // The status is judged before Qt's error code, so the user sees the server's own words,
        // such as "404 Not Found".
        if (status >= 400 || (status == 0 && error == QNetworkReply::NoError)) {
            end(Failure::httpError,
                status != 0
                    ? QString::number(status) + QLatin1Char(' ') +
                          reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()
                    : reply->errorString(),
                false);
            return;
        }
        switch (error) {
            case QNetworkReply::NoError:
                // Only here is the body known to be complete, so only here is it read as whole.
                end(Failure::none, {}, true);
                return;
            case QNetworkReply::SslHandshakeFailedError:
                end(Failure::tlsFailed, reply->errorString(), false);
                return;
            case QNetworkReply::ConnectionRefusedError:
                end(Failure::refused, {}, false);
                return;
            case QNetworkReply::HostNotFoundError:
                end(Failure::notFound, reply->errorString(), false);
                return;
            case QNetworkReply::TimeoutError:
            // A transfer timeout can show up as a cancelled operation. Our own aborts do not come
            // here, because dropReply() cuts the signals first. end() still uses a list that had
            // begun to arrive.
            case QNetworkReply::OperationCanceledError:
                end(Failure::timedOut, {}, false);
                return;
            default:
                // Cut short after the body began: what came is used, said as incomplete.
                end(body_.isEmpty() ? Failure::refused : Failure::none, reply->errorString(),
                    false);
                return;
        }
    }

    void end(Failure failure, const QString& detail, bool whole) {
        wholeTimer_->stop();
        // Makes the answer of a lookup still under way stale, for instance when the time ran out
        // during it.
        ++generation_;
        Result result;
        // Only a body that came as the list is one: not an error page, nor a redirect's. Cut
        // short by the time running out, it gives the entries before the cut.
        if (failure == Failure::timedOut && listComing_ && !body_.isEmpty()) {
            failure = Failure::none;
        }
        if (failure == Failure::none) {
            result.reading = ReadPlainServerList(
                std::string_view(body_.constData(), static_cast<std::size_t>(body_.size())), whole);
        }
        result.place = place_;
        result.failure = failure;
        result.detail = detail;
        if (failure == Failure::none && result.reading.fault == ListFault::malformed) {
            result.failure = Failure::malformed;
        }
        // The reply goes before the caller is told, and nothing of this object is used after
        // finish().
        dropReply();
        finish(std::move(result));
    }

    WebSource source_;
    QNetworkAccessManager& web_;
    QTimer* wholeTimer_;
    QNetworkReply* reply_ = nullptr;
    QUrl url_;
    QByteArray body_;
    bool listComing_ = false;  // the body is the list's: a success status came with it
    SourcePlace place_ = SourcePlace::publicNetwork;
    // Redirects met so far; zero means the source's own address.
    int hops_ = 0;
    unsigned generation_ = 0;
};

// A list in a file of this machine: read at once, after the caller's turn.
class FileListFetch final : public ServerListFetch {
public:
    FileListFetch(FileSource source, std::filesystem::path programFolder)
        : source_(std::move(source)), programFolder_(std::move(programFolder)) {}

    void start() override {
        // The result never comes from inside start(). With `this` as context, the call is dropped
        // if the fetch is deleted before its turn.
        QTimer::singleShot(0, this, [this] {
            // The shot cannot be taken back once set, so abort() leaves this mark for it.
            if (!aborted_) {
                read();
            }
        });
    }
    void abort() override {
        finished = nullptr;
        aborted_ = true;
    }

private:
    void read() {
        const std::string& typed = source_.path;
        // The path is taken as UTF-8 on every system; built from a plain string, it would be read
        // in the local encoding on Windows.
        std::filesystem::path file(std::u8string(typed.begin(), typed.end()));
        if (file.is_relative()) {
            // Relative to the program's folder, so the result does not depend on the directory the
            // program was started from.
            file = programFolder_ / file;
        }
        Result result;
        // A file on another machine's share is on the network, and may list what a list there
        // may: this machine's addresses are not among them.
        const bool onAShare = typed.starts_with("//") || typed.starts_with("\\\\") ||
                              typed.starts_with("/\\") || typed.starts_with("\\/");
        // The four tests cover both kinds of slash in every pairing, and look at the path as
        // typed, before the program's folder is put in front.
        result.place = onAShare ? SourcePlace::publicNetwork : SourcePlace::thisMachine;
        std::error_code error;
        std::error_code sizeError;
        const auto size = std::filesystem::file_size(file, sizeError);
        // Checked before reading, so a huge file is not loaded first. If the size cannot be told,
        // the read below reports what is wrong.
        if (!sizeError && size > kLargestBody) {
            result.failure = Failure::tooLarge;
            finish(std::move(result));
            return;
        }
        const std::optional<std::string> bytes = platform::ReadFileBytes(file, error);
        if (!bytes) {
            result.failure = error == std::errc::no_such_file_or_directory ? Failure::notFound
                                                                           : Failure::unreadable;
            result.detail = QString::fromLocal8Bit(error.message().c_str());
            finish(std::move(result));
            return;
        }
        result.reading = ReadPlainServerList(*bytes, true);
        if (result.reading.fault == ListFault::malformed) {
            result.failure = Failure::malformed;
        }
        finish(std::move(result));
    }

    FileSource source_;
    std::filesystem::path programFolder_;
    bool aborted_ = false;
};

}  // namespace

void ServerListFetch::finish(Result result) {
    // Several events may try to end one fetch; the caller hears of the first only.
    if (told_) {
        return;
    }
    told_ = true;
    // Called through a copy, so the caller may replace or clear `finished`, or delete the fetch,
    // from inside the call.
    if (const auto tell = finished) {
        tell(result);
    }
}

std::unique_ptr<ServerListFetch> ServerListFetch::For(const ServerListSource& source,
                                                      QNetworkAccessManager& web,
                                                      const std::filesystem::path& programFolder) {
    if (const auto* master = std::get_if<MasterSource>(&source)) {
        return std::make_unique<MasterListFetch>(*master);
    }
    if (const auto* list = std::get_if<WebSource>(&source)) {
        return std::make_unique<WebListFetch>(*list, web);
    }
    // A further kind of source needs its own test above, or std::get throws here.
    return std::make_unique<FileListFetch>(std::get<FileSource>(source), programFolder);
}

}  // namespace velmora::discovery
