#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QString>

#include <map>
#include <vector>

#include "discovery/Network.h"

namespace velmora::test {

// A network without sockets: it records what is sent, answers lookups and echoes when the test
// says so, and delivers the datagrams the test gives it.
class FakeNetwork : public discovery::Network {
public:
    void activate() override;
    void deactivate() override { active = false; }
    bool isActive() const override { return active; }
    void send(const QHostAddress& to, quint16 port, const QByteArray& bytes) override;
    bool repliesWaiting() const override { return waiting; }
    void lookUp(const QString& name, QObject* context, LookUpDone done) override;
    bool echo(const QHostAddress& to, QObject* context, EchoDone done) override;

    // Answers every lookup asked so far from `names`; an unknown name does not resolve.
    void answerLookUps();
    // Answers every echo sent so far, or the one sent as number `index`, with this round-trip
    // time.
    void answerEchoes(int milliseconds);
    void answerEcho(std::size_t index, int milliseconds);
    // A datagram from the address and port; 0: a port the network does not tell.
    void receive(const QByteArray& bytes, const QString& from, quint16 port = 0);

    struct Sent {
        QString to;
        quint16 port;
        QByteArray bytes;
    };
    std::vector<Sent> sent;
    std::map<QString, QString> names;
    bool portTaken = false;
    bool waiting = false;  // datagrams have come that it has not handed on
    bool canEcho = true;
    bool active = false;
    int activations = 0;
    std::vector<QString> echoedTo;

private:
    struct LookUp {
        QString name;
        QPointer<QObject> context;
        LookUpDone done;
    };
    struct Echo {
        QPointer<QObject> context;
        EchoDone done;
        bool answered = false;
    };
    std::vector<LookUp> lookUps_;
    std::vector<Echo> echoes_;
};

// The bytes of a server's reply to the status query, with its values in the reply's order.
QByteArray ServerReplyBytes(const QStringList& values);

}  // namespace velmora::test
