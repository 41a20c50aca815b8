#include "app/SingleInstance.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QTimer>

#include "app/UiText.h"
#include "platform/UserSession.h"

namespace velmora {

namespace {

constexpr int kConnectMilliseconds = 1000;
// How long a connected launcher may take to answer in one try: a launcher that is still
// building its window answers once its event loop runs.
constexpr int kAnswerMilliseconds = 2000;
constexpr unsigned long kRetryMilliseconds = 100;
// How long a connected start may take to say what it brings.
constexpr int kLineMilliseconds = 500;

}  // namespace

QString SingleInstance::KeyFor(const std::filesystem::path& programFolder) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::weakly_canonical(programFolder, error);
    if (error) {
        folder = programFolder.lexically_normal();
    }
    if (!folder.has_filename() && folder != folder.root_path()) {
        folder = folder.parent_path();  // "game/" names the folder "game" too
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::fromStdString(platform::UserSessionTag()));
    hash.addData(QByteArrayView("\n"));
    hash.addData(PathToQt(folder).toUtf8());
    return QStringLiteral("velmora-") + QString::fromLatin1(hash.result().toHex().left(24));
}

SingleInstance::SingleInstance(QString key, std::filesystem::path programFolder, QObject* parent)
    : QObject(parent), key_(std::move(key)) {
    folder_ = platform::PrivateRunFolder(folderError_);
    if (!folder_.empty()) {
        folderError_.clear();
        lock_ = std::make_unique<QLockFile>(PathToQt(folder_) + QLatin1Char('/') + key_ +
                                            QStringLiteral(".lock"));
    } else if (!programFolder.empty()) {
        lock_ = std::make_unique<QLockFile>(PathToQt(programFolder / ".velmora-running.lock"));
    }
    if (lock_) {
        // Only a lock whose launcher has ended is stale, never one that is merely old.
        lock_->setStaleLockTime(0);
    }
}

SingleInstance::~SingleInstance() {
    delete server_;  // closes the meeting point before the lock goes
    server_ = nullptr;
}

QString SingleInstance::serverName() const {
#ifdef Q_OS_WIN
    return key_;  // a pipe: its name holds the user and the session
#else
    return PathToQt(folder_) + QLatin1Char('/') + key_;
#endif
}

bool SingleInstance::claim() {
    if (claimed_ || !lock_) {
        claimed_ = true;
        return true;
    }
    // A lock that cannot be made at all (a full disk) runs the launcher alone.
    claimed_ = lock_->tryLock(0) || lock_->error() != QLockFile::LockFailedError;
    return claimed_;
}

bool SingleInstance::handOver(const QString& message) {
    if (folder_.empty()) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(kConnectMilliseconds)) {
        return false;
    }
    // A listener of another user is no launcher of ours, whatever it answers.
    if (!platform::OtherEndIsThisUser(socket.socketDescriptor(), true)) {
        return false;
    }
    // One line, what this start was asked to open; the running launcher brings its window
    // forward once it has it, and then answers with one byte.
    QByteArray line = message.toUtf8();
    line.replace('\n', ' ');
    socket.write(line.left(kLongestMessage - 1) + '\n');
    return socket.waitForReadyRead(kAnswerMilliseconds) || socket.bytesAvailable() > 0;
}

SingleInstance::Outcome SingleInstance::claimOrHandOver(const QString& message,
                                                        std::chrono::milliseconds patience) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (claim()) {
            return Outcome::Run;
        }
        if (folder_.empty()) {
            return Outcome::Unreachable;
        }
        if (handOver(message)) {
            return Outcome::HandedOver;
        }
        if (waited.elapsed() >= patience.count()) {
            return Outcome::NoAnswer;
        }
        QThread::msleep(kRetryMilliseconds);
    }
}

bool SingleInstance::listen() {
    if (!claim() || folder_.empty()) {
        return false;
    }
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // This launcher holds the lock: what is at the meeting point is a crashed launcher's.
    QLocalServer::removeServer(serverName());
    if (!server_->listen(serverName())) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            answer(socket);
        }
    });
    return true;
}

void SingleInstance::answer(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!platform::OtherEndIsThisUser(socket->socketDescriptor(), false)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // A start of an earlier version sends nothing: it is answered all the same once it has
    // been given time for a line.
    auto* patience = new QTimer(socket);
    patience->setSingleShot(true);
    connect(patience, &QTimer::timeout, socket, [this, socket] { read(socket); });
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket, patience] {
        if (socket->canReadLine() || socket->bytesAvailable() >= kLongestMessage) {
            patience->stop();
            read(socket);
        }
    });
    patience->start(kLineMilliseconds);
}

void SingleInstance::read(QLocalSocket* socket) {
    if (socket->property("answered").toBool()) {
        return;
    }
    socket->setProperty("answered", true);
    const QString message = QString::fromUtf8(socket->readLine(kLongestMessage)).trimmed();
    raiseWindow();
    socket->write("1");
    socket->flush();
    if (message.isEmpty()) {
        return;
    }
    if (messageReceived_) {
        messageReceived_(message);
    } else {
        waitingMessages_ << message;
    }
}

void SingleInstance::takeMessages(std::function<void(const QString& message)> handler) {
    messageReceived_ = std::move(handler);
    for (const QString& message : std::exchange(waitingMessages_, {})) {
        messageReceived_(message);
    }
}

void SingleInstance::raiseWindow() {
    if (!window_) {
        return;  // still being made: it shows by itself
    }
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
    QApplication::alert(window_);
}

}  // namespace velmora
