#pragma once

#include <QString>

#include <optional>

class QSystemTrayIcon;
class QWidget;

namespace velmora {

// Every question or message that the window puts to the user, so that tests can answer them.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A plain message box with an OK button.
    virtual void showMessage(const QString& text) = 0;

    // A question with Yes and No; Yes is the default button and Escape answers No.
    virtual bool askYesNo(const QString& text) = 0;

    // The application's error box, for an error that ended a handler.
    virtual void showError(const QString& text) = 0;

    // A modal folder browser; nothing when the user cancels.
    virtual std::optional<QString> browseFolder(const QString& title) = 0;

    // A modal file browser for a file to open; nothing when the user cancels.
    virtual std::optional<QString> browseFile(const QString& title) = 0;

    // Asks for a password, which the field shows masked; nothing when the user cancels.
    virtual std::optional<QString> askPassword(const QString& text) = 0;

    // A desktop notification, seen also while the window is behind others.
    virtual void notify(const QString& title, const QString& text) = 0;
};

// The real dialogs, modal over the given window.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* owner = nullptr) : owner_(owner) {}
    void setOwner(QWidget* owner) { owner_ = owner; }

    void showMessage(const QString& text) override;
    bool askYesNo(const QString& text) override;
    void showError(const QString& text) override;
    std::optional<QString> browseFolder(const QString& title) override;
    std::optional<QString> browseFile(const QString& title) override;
    std::optional<QString> askPassword(const QString& text) override;
    // Through the system tray: a tray message on Windows, the desktop's notification service on
    // Linux.
    void notify(const QString& title, const QString& text) override;

private:
    QWidget* owner_;
    QSystemTrayIcon* tray_ = nullptr;  // made at the first notification
};

}  // namespace velmora
