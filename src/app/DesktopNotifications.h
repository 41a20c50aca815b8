#pragma once

#include <QObject>
#include <QString>

#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "app/NotificationAction.h"

class QSystemTrayIcon;

namespace velmora {

// Notifications on the desktop. On Linux they go to the desktop's notification service
// (org.freedesktop.Notifications on the session bus), which many services read as markup: the
// text is escaped for those that say they do, so that a server's name never restyles a
// notification or makes the service load a picture. Where there is no such service, and on
// Windows, a tray message shows them, which takes text as it is.
//
// A notification's action is a button of it where the service shows buttons, and a click on the
// notification itself everywhere (the tray message has no buttons). What a click runs is known
// only here, by the notification's number: a service or another program can only say which of
// our own notifications was clicked, and only the service's own signals are heard.
class DesktopNotifications : public QObject {
    Q_OBJECT

public:
    // On the session bus, or on the bus at this address.
    explicit DesktopNotifications(const QString& busAddress = {}, QObject* parent = nullptr);
    ~DesktopNotifications() override;

    void show(const QString& title, const QString& text, NotificationAction action = {});

    // The body of a notification as the service is to get it: escaped where it reads markup.
    static QString Body(const QString& text, bool serviceReadsMarkup);

    // How many notifications' actions are kept at most, the oldest forgotten first: a service
    // that never says a notification closed keeps no list growing.
    static constexpr std::size_t kKeptActions = 32;

private slots:
    void actionInvoked(uint id, const QString& actionKey);
    void notificationClosed(uint id, uint reason);

private:
    struct Pending {
        QString title;
        QString text;
        NotificationAction action;
    };
    void askCapabilities();
    void send(const Pending& notification);
    void showAsTrayMessage(const Pending& notification);

    // Whether the desktop's service is there, and whether it reads markup; nothing until it
    // has said.
    QString busAddress_;
    std::optional<bool> serviceThere_;
    bool readsMarkup_ = false;
    bool showsActions_ = false;
    std::map<uint, NotificationAction> actions_;  // by the number the service gave
    std::deque<uint> actionOrder_;
    NotificationAction trayAction_;  // of the latest tray message
    std::vector<Pending> waiting_;   // until the service has said what it takes
    QSystemTrayIcon* tray_ = nullptr;
};

}  // namespace velmora
