#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>
#include <string>

#include "storage/Errors.h"

namespace velmora::discovery {

// The query endpoint's port is held by another program (or another copy of this one).
class PortTakenError : public Error {
public:
    PortTakenError(int port, const std::string& reason)
        : Error("ErrorCannotListen", {std::to_string(port), reason},
                "Cannot listen on UDP port " + std::to_string(port) + ": " + reason),
          port_(port),
          reason_(reason) {}
    int port() const { return port_; }
    const std::string& reason() const { return reason_; }

private:
    int port_;
    std::string reason_;
};

// What the server search needs of the network: the query endpoint, name lookups and ICMP echoes.
// Nothing here waits: lookups and echoes answer through callbacks on this thread, and datagrams
// arrive through datagramReceived, one at a time in the order of arrival. Callbacks carry a
// context object and are dropped when it has gone.
class Network : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Binds the query endpoint to every local IPv4 address on the query port, broadcasts allowed,
    // the port not shared. Raises PortTakenError when the port is taken, Error when no socket
    // can be made.
    virtual void activate() = 0;
    virtual void deactivate() = 0;
    virtual bool isActive() const = 0;

    // Sends the bytes from the endpoint. Raises Error when the network stack refuses.
    virtual void send(const QHostAddress& to, quint16 port, const QByteArray& bytes) = 0;

    // Whether datagrams have come to the endpoint that it has not handed on yet.
    virtual bool repliesWaiting() const { return false; }

    // Looks the name up; `done` gets its first IPv4 address, or a null address and the reason.
    using LookUpDone = std::function<void(const QHostAddress& address, const QString& error)>;
    virtual void lookUp(const QString& name, QObject* context, LookUpDone done) = 0;

    // Sends one echo request; `done` gets the round-trip time in milliseconds, or the wait, 3000,
    // when no reply came within it. False when this process cannot send echoes at all.
    using EchoDone = std::function<void(int milliseconds)>;
    virtual bool echo(const QHostAddress& to, QObject* context, EchoDone done) = 0;

    static constexpr int kEchoWaitMilliseconds = 3000;

signals:
    // A datagram that came to the endpoint, no longer than the largest reply, with its sender's
    // address and port (0 where it is not known).
    void datagramReceived(const QByteArray& bytes, const QHostAddress& from, quint16 port);
};

}  // namespace velmora::discovery
