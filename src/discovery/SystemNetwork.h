#pragma once

#include <QElapsedTimer>
#include <QPointer>

#include <map>
#include <memory>

#include "discovery/EchoBook.h"
#include "discovery/Network.h"
#include "platform/EchoSocket.h"

class QSocketNotifier;
class QTimer;
class QUdpSocket;

namespace velmora::discovery {

// The network of the system: a UDP socket, the resolver, and the platform's ICMP echoes.
class SystemNetwork : public Network {
    Q_OBJECT

public:
    // `echoKind` chooses how echoes go out; the program leaves it to the system.
    explicit SystemNetwork(platform::EchoSocketKind echoKind = platform::EchoSocketKind::Any,
                           QObject* parent = nullptr);
    ~SystemNetwork() override;

    void activate() override;
    void deactivate() override;
    bool isActive() const override;
    void send(const QHostAddress& to, quint16 port, const QByteArray& bytes) override;
    bool repliesWaiting() const override;
    void lookUp(const QString& name, QObject* context, LookUpDone done) override;
    bool echo(const QHostAddress& to, QObject* context, EchoDone done) override;

private:
    struct EchoWaiter {
        QPointer<QObject> context;
        EchoDone done;
    };

    void readDatagrams();
    void collectEchoes();
    void expireEchoes();
    void tell(const std::vector<std::uint64_t>& waiters, int milliseconds);
    void watchEchoes();
    bool openEchoes();

    // How long one batch of datagrams may hold the event loop.
    static constexpr qint64 kBatchMilliseconds = 8;
    // How many datagrams are handed on before the echoes' replies are read again.
    static constexpr int kDatagramsBetweenEchoes = 16;
    // The receive buffer asked for.
    static constexpr int kReceiveBuffer = 8 * 1024 * 1024;

    QUdpSocket* socket_ = nullptr;
    platform::EchoSocketKind echoKind_;
    std::unique_ptr<platform::EchoSocket> echoes_;
    bool echoesTried_ = false;
    QSocketNotifier* echoNotifier_ = nullptr;
    QTimer* echoPoll_ = nullptr;
    QTimer* echoWaitEnd_ = nullptr;
    EchoBook echoBook_{std::chrono::milliseconds(kEchoWaitMilliseconds)};
    std::map<std::uint64_t, EchoWaiter> echoWaiters_;
    std::uint64_t lastWaiter_ = 0;
};

}  // namespace velmora::discovery
