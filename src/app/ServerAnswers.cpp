/*
 * Sends a status query over UDP and reports the matching reply as player count, places and
 * round-trip time. setTarget() stores where ask() sends; ask() also starts the clock and sets
 * waiting_. The socket's readyRead signal runs read(), which clears waiting_ at the first match,
 * so one ask() yields at most one answer.
 */
#include "app/ServerAnswers.h"

#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QUdpSocket>

#include "discovery/ServerQuery.h"
#include "discovery/ServerReply.h"
#include "storage/Numbers.h"

namespace velmora {

ServerAnswers::ServerAnswers(QObject* parent) : QObject(parent) {}

ServerAnswers::~ServerAnswers() = default;

void ServerAnswers::setTarget(const QHostAddress& address, quint16 port) {
    address_ = address;
    port_ = port;
}

void ServerAnswers::ask() {
    if (address_.isNull() || port_ == 0) {
        return;
    }
    if (!socket_) {
        socket_ = new QUdpSocket(this);
        socket_->setProxy(QNetworkProxy::NoProxy);  // the server is asked directly
        // Any port: the browser's own stays the browser's.
        if (!socket_->bind(QHostAddress(QHostAddress::AnyIPv4), 0)) {
            // Back to null, so that the next ask() tries again with a new socket.
            delete socket_;
            socket_ = nullptr;
            return;  // no answer comes: the follower says the server is silent
        }
        connect(socket_, &QUdpSocket::readyRead, this, &ServerAnswers::read);
    }
    const std::string query = discovery::QueryOfAttempt(0);
    socket_->writeDatagram(query.data(), static_cast<qint64>(query.size()), address_, port_);
    sent_.start();
    waiting_ = true;
}

void ServerAnswers::read() {
    // Qt does not emit readyRead again while a datagram stays unread, so unwanted ones are taken
    // out too.
    while (socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_->receiveDatagram(discovery::kLargestDatagram);
        const QByteArray bytes = datagram.data();
        const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        // Tolerant conversion also matches an IPv4 sender reported in its IPv6-mapped form.
        const bool fromTarget =
            datagram.senderAddress().isEqual(address_, QHostAddress::TolerantConversion) &&
            datagram.senderPort() == port_;
        if (!waiting_ || !fromTarget || discovery::AttemptOfReply(view) != 0) {
            continue;  // not the answer to our query
        }
        // Cleared before the callback, so that an ask() made inside it stays in force.
        waiting_ = false;
        const discovery::ServerReply reply = discovery::DecodeServerReply(view);
        // Text that IsPortText refuses counts as 0 and never reaches StrToInt.
        const auto number = [](const std::string& text) {
            return IsPortText(text) ? StrToInt(text) : 0;
        };
        if (answered) {
            answered(number(reply.players), number(reply.maxPlayers),
                     std::chrono::milliseconds(sent_.elapsed()));
        }
    }
}

}  // namespace velmora
