#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "app/NotificationAction.h"

class QWidget;

namespace velmora {

class DesktopNotifications;

// Every question or message that the window puts to the user, so that tests can answer them.
// Every text is shown as it is, never read as markup: much of it comes from servers, files and
// settings. While one of them is open the window waits for the user; it knows when none is.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A plain message box with an OK button.
    void showMessage(const QString& text) {
        const Open open(*this);
        doShowMessage(text);
    }

    // A question with Yes and No; Yes is the default button and Escape answers No.
    bool askYesNo(const QString& text) {
        const Open open(*this);
        return doAskYesNo(text);
    }

    // A question with a button for each choice, in order: the first is the default, Escape
    // answers the last. The index of the choice made.
    int askChoice(const QString& text, const QStringList& choices) {
        const Open open(*this);
        return doAskChoice(text, choices);
    }

    // The application's error box, for an error that ended a handler.
    void showError(const QString& text) {
        const Open open(*this);
        doShowError(text);
    }

    // A modal folder browser; nothing when the user cancels.
    std::optional<QString> browseFolder(const QString& title) {
        const Open open(*this);
        return doBrowseFolder(title);
    }

    // A modal file browser for a file to open; nothing when the user cancels.
    std::optional<QString> browseFile(const QString& title) {
        const Open open(*this);
        return doBrowseFile(title);
    }

    // Asks for a password, which the field shows masked; nothing when the user cancels.
    std::optional<QString> askPassword(const QString& text) {
        const Open open(*this);
        return doAskPassword(text);
    }

    // Asks for a line of text, the field holding `initial`; nothing when the user cancels.
    std::optional<QString> askText(const QString& text, const QString& initial = {}) {
        const Open open(*this);
        return doAskText(text, initial);
    }

    // A desktop notification, seen also while the window is behind others; it waits for nobody.
    // Its action, where it has one, runs later from the event loop when the player clicks it.
    virtual void notify(const QString& title, const QString& text,
                        NotificationAction action = {}) = 0;

    // Whether a dialog is open, waiting for the user.
    bool anyOpen() const { return open_ > 0; }
    // Told when the last open dialog has closed.
    std::function<void()> allClosed;

protected:
    virtual void doShowMessage(const QString& text) = 0;
    virtual bool doAskYesNo(const QString& text) = 0;
    virtual int doAskChoice(const QString& text, const QStringList& choices) = 0;
    virtual void doShowError(const QString& text) = 0;
    virtual std::optional<QString> doBrowseFolder(const QString& title) = 0;
    virtual std::optional<QString> doBrowseFile(const QString& title) = 0;
    virtual std::optional<QString> doAskPassword(const QString& text) = 0;
    virtual std::optional<QString> doAskText(const QString& text, const QString& initial) = 0;

private:
    // Counts a dialog as open for as long as it lives.
    class Open {
    public:
        explicit Open(Dialogs& dialogs) : dialogs_(dialogs) { ++dialogs_.open_; }
        ~Open() {
            if (--dialogs_.open_ == 0 && dialogs_.allClosed) {
                dialogs_.allClosed();
            }
        }
        Open(const Open&) = delete;
        Open& operator=(const Open&) = delete;

    private:
        Dialogs& dialogs_;
    };

    int open_ = 0;
};

// The real dialogs, modal over the given window.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* owner = nullptr);
    ~QtDialogs() override;
    void setOwner(QWidget* owner) { owner_ = owner; }

    // On the desktop's notification service where there is one, else as a tray message.
    void notify(const QString& title, const QString& text, NotificationAction action = {}) override;

protected:
    void doShowMessage(const QString& text) override;
    bool doAskYesNo(const QString& text) override;
    int doAskChoice(const QString& text, const QStringList& choices) override;
    void doShowError(const QString& text) override;
    std::optional<QString> doBrowseFolder(const QString& title) override;
    std::optional<QString> doBrowseFile(const QString& title) override;
    std::optional<QString> doAskPassword(const QString& text) override;
    std::optional<QString> doAskText(const QString& text, const QString& initial) override;

private:
    std::optional<QString> askLine(const QString& text, const QString& initial, bool masked);

    QWidget* owner_;
    std::unique_ptr<DesktopNotifications> notifications_;  // made at the first notification
};

}  // namespace velmora
