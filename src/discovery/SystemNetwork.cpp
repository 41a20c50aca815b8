#include "discovery/SystemNetwork.h"

#include <algorithm>

#include <QHostInfo>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QSocketNotifier>
#include <QTimer>
#include <QUdpSocket>
#include <QVariant>

#include "discovery/ServerQuery.h"
#include "storage/Errors.h"

namespace velmora::discovery {

SystemNetwork::SystemNetwork(platform::EchoSocketKind echoKind, QObject* parent)
    : Network(parent), echoKind_(echoKind) {}

SystemNetwork::~SystemNetwork() = default;

void SystemNetwork::activate() {
    if (isActive()) {
        return;
    }
    auto* socket = new QUdpSocket(this);
    // Queries go to the LAN and to servers directly, never through a proxy; and without this the
    // bind asks the system's proxy settings first, which takes a thread and a few milliseconds
    // of every start.
    socket->setProxy(QNetworkProxy::NoProxy);
    if (!socket->bind(QHostAddress::AnyIPv4, kEndpointPort, QAbstractSocket::DontShareAddress)) {
        const QString reason = socket->errorString();
        const bool taken = socket->error() == QAbstractSocket::AddressInUseError;
        delete socket;
        if (taken) {
            throw PortTakenError(kEndpointPort, reason.toStdString());
        }
        throw Error("ErrorCannotListen", {std::to_string(kEndpointPort), reason.toStdString()},
                    "Cannot listen on UDP port " + std::to_string(kEndpointPort) + ": " +
                        reason.toStdString());
    }
    // Replies that come while a search is still sending wait in the socket: room for as many as
    // the system allows (it caps the size), so that a few hundred servers answering at once are
    // not dropped.
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                            QVariant(int{kReceiveBuffer}));
    connect(socket, &QUdpSocket::readyRead, this, &SystemNetwork::readDatagrams);
    socket_ = socket;
}

void SystemNetwork::deactivate() {
    delete socket_;
    socket_ = nullptr;
}

bool SystemNetwork::isActive() const { return socket_ != nullptr; }

bool SystemNetwork::repliesWaiting() const { return socket_ && socket_->hasPendingDatagrams(); }

void SystemNetwork::send(const QHostAddress& to, quint16 port, const QByteArray& bytes) {
    activate();
    if (socket_->writeDatagram(bytes, to, port) != bytes.size()) {
        const std::string target = to.toString().toStdString() + ":" + std::to_string(port);
        const std::string reason = socket_->errorString().toStdString();
        throw Error("ErrorCannotSend", {target, reason},
                    "Cannot send to " + target + ": " + reason);
    }
}

// One datagram at a time, in the order of arrival; longer ones than a reply can be are dropped.
// A batch ends after a few milliseconds and the rest waits in the socket, which tells again on the
// next turn of the event loop: a flood of replies never holds the window, which paints, answers
// the user, closes and reads the echoes' replies between batches. Datagrams are read here only,
// and each batch reads at least one: Qt tells of a UDP socket's datagrams again only once one has
// been read since it last told, so a batch that read nothing, or a read outside this handler
// that emptied the socket before it was told, would leave the socket unheard for good.
void SystemNetwork::readDatagrams() {
    QElapsedTimer batch;
    batch.start();
    int handed = 0;
    while (socket_ && socket_->hasPendingDatagrams()) {
        if (handed > 0) {
            if (batch.elapsed() >= kBatchMilliseconds) {
                return;
            }
            // The echoes' replies are read between the datagrams too: each reply that is handled
            // sends an echo, and a reply left waiting too long is lost and shows as no reply.
            if (handed % kDatagramsBetweenEchoes == 0 && echoes_) {
                collectEchoes();
            }
        }
        ++handed;
        const qint64 size = socket_->pendingDatagramSize();
        if (size < 0 || size > static_cast<qint64>(kLargestDatagram)) {
            socket_->readDatagram(nullptr, 0);
            continue;
        }
        const QNetworkDatagram datagram = socket_->receiveDatagram(size);
        emit datagramReceived(datagram.data(), datagram.senderAddress(),
                              static_cast<quint16>(std::max(datagram.senderPort(), 0)));
    }
}

void SystemNetwork::lookUp(const QString& name, QObject* context, LookUpDone done) {
    QHostInfo::lookupHost(name, context, [done = std::move(done)](const QHostInfo& info) {
        for (const QHostAddress& address : info.addresses()) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol) {
                done(address, {});
                return;
            }
        }
        done(QHostAddress(), info.error() != QHostInfo::NoError
                                 ? info.errorString()
                                 : QStringLiteral("No IPv4 address for ") + info.hostName());
    });
}

bool SystemNetwork::openEchoes() {
    if (!echoesTried_) {
        echoesTried_ = true;
        echoes_ = platform::OpenEchoSocket(echoKind_);
        if (echoes_ && echoes_->readyDescriptor() >= 0) {
            echoNotifier_ =
                new QSocketNotifier(echoes_->readyDescriptor(), QSocketNotifier::Read, this);
            connect(echoNotifier_, &QSocketNotifier::activated, this,
                    &SystemNetwork::collectEchoes);
        } else if (echoes_) {
            echoPoll_ = new QTimer(this);
            echoPoll_->setInterval(10);
            connect(echoPoll_, &QTimer::timeout, this, &SystemNetwork::collectEchoes);
        }
    }
    return echoes_ != nullptr;
}

bool SystemNetwork::echo(const QHostAddress& to, QObject* context, EchoDone done) {
    if (!openEchoes()) {
        return false;
    }
    const std::string address = to.toString().toStdString();
    const std::uint64_t waiter = ++lastWaiter_;
    const auto started = echoBook_.start(address, waiter, EchoBook::Clock::now());
    if (!started) {
        return false;
    }
    if (started->send && !echoes_->send(address, started->sequence)) {
        echoBook_.cancel(started->sequence);
        return false;
    }
    echoWaiters_[waiter] = {context, std::move(done)};
    watchEchoes();
    return true;
}

// The poll, where the system gives no descriptor to wait on, and the end of the first wait.
void SystemNetwork::watchEchoes() {
    if (echoPoll_) {
        if (echoBook_.empty()) {
            echoPoll_->stop();
        } else if (!echoPoll_->isActive()) {
            echoPoll_->start();
        }
    }
    if (!echoWaitEnd_) {
        echoWaitEnd_ = new QTimer(this);
        echoWaitEnd_->setSingleShot(true);
        connect(echoWaitEnd_, &QTimer::timeout, this, &SystemNetwork::expireEchoes);
    }
    if (const auto end = echoBook_.nextEnd()) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(*end - EchoBook::Clock::now());
        echoWaitEnd_->start(std::max<qint64>(left.count(), 0));
    } else {
        echoWaitEnd_->stop();
    }
}

void SystemNetwork::collectEchoes() {
    const auto now = EchoBook::Clock::now();
    for (const quint16 sequence : echoes_->takeReplies()) {
        if (auto finished = echoBook_.answer(sequence, now)) {
            tell(finished->waiters, finished->milliseconds);
        }
    }
    watchEchoes();
}

void SystemNetwork::expireEchoes() {
    tell(echoBook_.expire(EchoBook::Clock::now()), kEchoWaitMilliseconds);
    watchEchoes();
}

void SystemNetwork::tell(const std::vector<std::uint64_t>& waiters, int milliseconds) {
    for (const std::uint64_t id : waiters) {
        const auto waiter = echoWaiters_.find(id);
        if (waiter == echoWaiters_.end()) {
            continue;
        }
        EchoWaiter told = std::move(waiter->second);
        echoWaiters_.erase(waiter);
        if (told.context) {
            told.done(std::min(milliseconds, kEchoWaitMilliseconds));
        }
    }
}

}  // namespace velmora::discovery
