#include "app/SingleInstance.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace velmora {

namespace {

constexpr int kWaitMilliseconds = 1000;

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
    hash.addData(QDir::homePath().toUtf8());
    hash.addData(QByteArrayView("\n"));
    hash.addData(QString::fromStdWString(folder.wstring()).toUtf8());
    return QStringLiteral("velmora-") + QString::fromLatin1(hash.result().toHex().left(24));
}

SingleInstance::SingleInstance(QString key, QObject* parent)
    : QObject(parent), key_(std::move(key)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::handOver() {
    QLocalSocket socket;
    socket.connectToServer(key_);
    if (!socket.waitForConnected(kWaitMilliseconds)) {
        return false;
    }
    // The running launcher brings its window forward for any connection, and then answers
    // with one byte.
    return socket.waitForReadyRead(kWaitMilliseconds) || socket.bytesAvailable() > 0;
}

bool SingleInstance::listen() {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(key_)) {
        // What a launcher that ended without closing left behind: no launcher answers there.
        if (server_->serverError() != QAbstractSocket::AddressInUseError ||
            !QLocalServer::removeServer(key_) || !server_->listen(key_)) {
            return false;
        }
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            raiseWindow();
            socket->write("1");
            socket->flush();
        }
    });
    return true;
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
