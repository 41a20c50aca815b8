#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>

#include <chrono>
#include <functional>

#include "server/ServerFollower.h"

class QUdpSocket;

namespace velmora {

// Asks the server the launcher started whether it answers, as a player's browser asks it: the
// status query to its address and GameSpy port, from a port of its own. Only a reply from that
// address and port to the query of the moment counts.
class ServerAnswers : public QObject, public server::ServerProbe {
    Q_OBJECT

public:
    explicit ServerAnswers(QObject* parent = nullptr);
    ~ServerAnswers() override;

    void setTarget(const QHostAddress& address, quint16 port);
    void ask() override;

    std::function<void(int players, int places, std::chrono::milliseconds roundTrip)> answered;

private:
    void read();

    QUdpSocket* socket_ = nullptr;
    QHostAddress address_;
    quint16 port_ = 0;
    QElapsedTimer sent_;
    bool waiting_ = false;
};

}  // namespace velmora
