#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

class QSystemTrayIcon;

namespace velmora {

// Notifications on the desktop. On Linux they go to the desktop's notification service
// (org.freedesktop.Notifications on the session bus), which many services read as markup: the
// text is escaped for those that say they do, so that a server's name never restyles a
// notification or makes the service load a picture. Where there is no such service, and on
// Windows, a tray message shows them, which takes text as it is.
class DesktopNotifications : public QObject {
    Q_OBJECT

public:
    // On the session bus, or on the bus at this address.
    explicit DesktopNotifications(const QString& busAddress = {}, QObject* parent = nullptr);
    ~DesktopNotifications() override;

    void show(const QString& title, const QString& text);

    // The body of a notification as the service is to get it: escaped where it reads markup.
    static QString Body(const QString& text, bool serviceReadsMarkup);

private:
    struct Pending {
        QString title;
        QString text;
    };
    void askCapabilities();
    void send(const Pending& notification);
    void showAsTrayMessage(const Pending& notification);

    // Whether the desktop's service is there, and whether it reads markup; nothing until it
    // has said.
    QString busAddress_;
    std::optional<bool> serviceThere_;
    bool readsMarkup_ = false;
    std::vector<Pending> waiting_;  // until the service has said what it takes
    QSystemTrayIcon* tray_ = nullptr;
};

}  // namespace velmora
