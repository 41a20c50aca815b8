#include "app/DesktopNotifications.h"

#include <QApplication>
#include <QSystemTrayIcon>

#include <algorithm>
#include <utility>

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

void DesktopNotifications::show(const QString& title, const QString& text,
                                NotificationAction action) {
    const Pending notification{title, text, std::move(action)};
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
                    showsActions_ = !capabilities.isError() &&
                                    capabilities.value().contains(QStringLiteral("actions"));
                    if (showsActions_) {
                        // Heard from the service alone: the bus gives its sender, which
                        // another program on the bus cannot take.
                        QDBusConnection listening = Bus(busAddress_);
                        listening.connect(kService, kPath, kInterface,
                                          QStringLiteral("ActionInvoked"), this,
                                          SLOT(actionInvoked(uint, QString)));
                        listening.connect(kService, kPath, kInterface,
                                          QStringLiteral("NotificationClosed"), this,
                                          SLOT(notificationClosed(uint, uint)));
                    }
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
        QStringList actions;
        if (notification.action && showsActions_) {
            // "default" is a click on the notification; the other key is its button.
            actions << QStringLiteral("default") << notification.action.caption
                    << QStringLiteral("act") << notification.action.caption;
        }
        QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
        notify << QApplication::applicationDisplayName() << uint(0) << QString()
               << notification.title << Body(notification.text, readsMarkup_) << actions
               << QVariantMap() << int(kShownMilliseconds);
        QDBusPendingCall sent = Bus(busAddress_).asyncCall(notify);
        if (!actions.isEmpty()) {
            auto* watcher = new QDBusPendingCallWatcher(sent, this);
            connect(watcher, &QDBusPendingCallWatcher::finished, this,
                    [this, action = notification.action](QDBusPendingCallWatcher* answered) {
                        answered->deleteLater();
                        const QDBusPendingReply<uint> id = *answered;
                        if (id.isError()) {
                            return;
                        }
                        actions_[id.value()] = action;
                        actionOrder_.push_back(id.value());
                        while (actionOrder_.size() > kKeptActions) {
                            actions_.erase(actionOrder_.front());
                            actionOrder_.pop_front();
                        }
                    });
        }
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
        // The message clicked is the latest: a new one replaces what the tray shows.
        connect(tray_, &QSystemTrayIcon::messageClicked, this, [this] {
            if (const NotificationAction action = std::exchange(trayAction_, {})) {
                action.run();
            }
        });
    }
    trayAction_ = notification.action;
    tray_->show();
    tray_->showMessage(notification.title, notification.text, QSystemTrayIcon::Information,
                       kShownMilliseconds);
}

// One of ours was clicked: its action runs once, and is then done with.
void DesktopNotifications::actionInvoked(uint id, const QString& actionKey) {
    const auto found = actions_.find(id);
    if (found == actions_.end() ||
        (actionKey != QLatin1String("default") && actionKey != QLatin1String("act"))) {
        return;
    }
    const NotificationAction action = std::move(found->second);
    notificationClosed(id, 0);
    action.run();
}

void DesktopNotifications::notificationClosed(uint id, uint /*reason*/) {
    if (actions_.erase(id) > 0) {
        actionOrder_.erase(std::find(actionOrder_.begin(), actionOrder_.end(), id));
    }
}

}  // namespace velmora
