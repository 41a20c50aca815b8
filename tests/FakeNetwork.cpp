/*
 * Keeps network requests in memory until the test releases them. Datagrams and echo targets are
 * recorded, while lookups and echoes wait with their callbacks, which the answer functions later
 * run directly on the caller's stack. Incoming data goes the other way: receive emits the signal
 * with the bytes and sender the test chose.
 */
#include "FakeNetwork.h"

#include <QStringList>

#include "storage/Errors.h"

namespace velmora::test {

void FakeNetwork::activate() {
    if (active) {
        return;
    }
    // Thrown before anything changes: the network stays inactive, the activation is not counted,
    // and a send that led here records nothing.
    if (portTaken) {
        throw discovery::PortTakenError(5446, "The bound address is already in use");
    }
    active = true;
    ++activations;
}

void FakeNetwork::send(const QHostAddress& to, quint16 port, const QByteArray& bytes) {
    activate();
    sent.push_back({to.toString(), port, bytes});
}

void FakeNetwork::lookUp(const QString& name, QObject* context, LookUpDone done) {
    lookUps_.push_back({name, context, std::move(done)});
}

bool FakeNetwork::echo(const QHostAddress& to, QObject* context, EchoDone done) {
    if (!canEcho) {
        return false;
    }
    echoedTo.push_back(to.toString());
    echoes_.push_back({context, std::move(done)});
    return true;
}

void FakeNetwork::answerLookUps() {
    // An answer may ask for the next lookup, which waits for the next call.
    auto asked = std::exchange(lookUps_, {});
    for (auto& lookUp : asked) {
        // The QPointer turns null once the asking object is destroyed, and its callback must then
        // not run.
        if (!lookUp.context) {
            continue;
        }
        const auto known = names.find(lookUp.name);
        if (known != names.end()) {
            lookUp.done(QHostAddress(known->second), {});
        } else {
            lookUp.done(QHostAddress(), QStringLiteral("Host not found"));
        }
    }
}

void FakeNetwork::answerEchoes(int milliseconds) {
    for (std::size_t i = 0; i < echoes_.size(); ++i) {
        answerEcho(i, milliseconds);
    }
}

void FakeNetwork::answerEcho(std::size_t index, int milliseconds) {
    // Answered echoes stay in the list, so an index keeps meaning the order of sending; at()
    // throws for one never sent.
    Echo& echo = echoes_.at(index);
    if (!echo.answered && echo.context) {
        echo.answered = true;
        echo.done(milliseconds);
    }
}

void FakeNetwork::receive(const QByteArray& bytes, const QString& from, quint16 port) {
    emit datagramReceived(bytes, QHostAddress(from), port);
}

QByteArray ServerReplyBytes(const QStringList& values) {
    static const char* const kKeys[] = {"hostname",   "mapname",  "gamever",  "numplayers",
                                        "maxplayers", "gamemode", "gametype", "password",
                                        "dedicated",  "hostport"};
    // The length is given because the first byte is zero, which would otherwise end the string at
    // once.
    QByteArray bytes("\x00\xFB\xD8\x07\x01", 5);
    for (int i = 0; i < values.size(); ++i) {
        bytes += QByteArray(i < 10 ? kKeys[i] : "key") + '\0';
        bytes += values[i].toUtf8() + '\0';
    }
    return bytes;
}

}  // namespace velmora::test
