#include "app/DesktopNotifications.h"

#include <QApplication>
#include <QSystemTrayIcon>

#ifdef VELMORA_DESKTOP_NOTIFICATIONS_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#endif

namespace velmora {

namespace {

#ifdef VELMORA_DESKTOP_NOTIFICATIONS_DBUS
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

QDBusConnection Bus(const QString& address) {
    return address.isEmpty()
               ? QDBusConnection::sessionBus()
               : QDBusConnection::connectToBus(address, QStringLiteral("velmora-notifications"));
}
#endif

// How long a notification stays, in milliseconds.
constexpr int kShownMilliseconds = 10000;

}  // namespace

DesktopNotifications::DesktopNotifications(const QString& busAddress, QObject* parent)
    : QObject(parent), busAddress_(busAddress) {}

DesktopNotifications::~DesktopNotifications() = default;

QString DesktopNotifications::Body(const QString& text, bool serviceReadsMarkup) {
    return serviceReadsMarkup ? text.toHtmlEscaped() : text;
}

void DesktopNotifications::show(const QString& title, const QString& text) {
    const Pending notification{title, text};
    if (!serviceThere_) {
        waiting_.push_back(notification);
        if (waiting_.size() == 1) {
            askCapabilities();
        }
        return;
    }
    send(notification);
}

// Asked once, without waiting: the answer sends what came meanwhile.
void DesktopNotifications::askCapabilities() {
#ifdef VELMORA_DESKTOP_NOTIFICATIONS_DBUS
    // A bus that has no such service answers with an error (or starts one that it knows of).
    QDBusConnection bus = Bus(busAddress_);
    if (bus.isConnected()) {
        const QDBusMessage ask =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, "GetCapabilities");
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher* answered) {
                    answered->deleteLater();
                    const QDBusPendingReply<QStringList> capabilities = *answered;
                    serviceThere_ = !capabilities.isError();
                    readsMarkup_ = !capabilities.isError() &&
                                   capabilities.value().contains(QStringLiteral("body-markup"));
                    for (const Pending& notification : std::exchange(waiting_, {})) {
                        send(notification);
                    }
                });
        return;
    }
#endif
    serviceThere_ = false;
    for (const Pending& notification : std::exchange(waiting_, {})) {
        send(notification);
    }
}

void DesktopNotifications::send(const Pending& notification) {
#ifdef VELMORA_DESKTOP_NOTIFICATIONS_DBUS
    if (*serviceThere_) {
        QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
        notify << QApplication::applicationDisplayName() << uint(0) << QString()
               << notification.title << Body(notification.text, readsMarkup_) << QStringList()
               << QVariantMap() << int(kShownMilliseconds);
        Bus(busAddress_).asyncCall(notify);
        return;
    }
#endif
    showAsTrayMessage(notification);
}

// Where no notification service answers. Qt's own balloon shows the title and the text as plain
// text, as Windows' does, so a server's name in them is shown as it stands.
void DesktopNotifications::showAsTrayMessage(const Pending& notification) {
    if (!tray_) {
        tray_ = new QSystemTrayIcon(QApplication::windowIcon(), this);
    }
    tray_->show();
    tray_->showMessage(notification.title, notification.text, QSystemTrayIcon::Information,
                       kShownMilliseconds);
}

}  // namespace velmora
