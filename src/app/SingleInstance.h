#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace velmora {

// One launcher per user and program folder: a later start hands over to the running one, whose
// window comes to the front, instead of failing on the port the first one holds. Launchers of
// other program folders run side by side.
//
// Which launcher runs is decided by a lock file in a folder that only this user can enter: the
// launcher that holds it runs, and a lock left by a launcher that crashed is taken over. The
// meeting point where later starts reach the running launcher lies in the same folder (on
// Windows, a pipe whose name holds the user and the session, open to this user alone), and both
// ends check that the other runs as this user. Where no such folder can be had (another user
// holds the temporary one, and the state folder cannot be made), the lock lies in the program
// folder itself: one launcher still runs, and a later start says why it cannot reach it.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // The name that launchers of this user and session started in this folder meet under.
    static QString KeyFor(const std::filesystem::path& programFolder);

    explicit SingleInstance(QString key, std::filesystem::path programFolder = {},
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the running launcher's place for the key: true when this start runs, also when no
    // lock can be made at all (the launcher then runs on alone); false while another launcher
    // of the key runs.
    bool claim();

    // Why there is no private folder to meet in; nothing while there is one.
    std::error_code folderError() const { return folderError_; }

    // Asks the launcher that holds the place to come forward, with what this start was asked to
    // open (a server's link; empty: nothing): true when it answered.
    bool handOver(const QString& message = {});

    enum class Outcome {
        Run,          // this start holds the place: it runs
        HandedOver,   // a running launcher came forward: this start ends
        NoAnswer,     // a launcher holds the place but never answered: this start ends
        Unreachable,  // a launcher holds the place, and there is no folder to meet it in
    };
    // Claims the place or hands over to the launcher that holds it, which may still be starting
    // and not yet answering: until one of the two succeeds, or for `patience` at most, after
    // which the holder counts as not answering (it is still never taken for gone).
    Outcome claimOrHandOver(const QString& message = {},
                            std::chrono::milliseconds patience = std::chrono::seconds(30));

    // The longest message a later start may hand over; a longer one is cut off unread.
    static constexpr qint64 kLongestMessage = 2048;
    // What later starts hand over, once the window has come forward; what came before the
    // handler was given is handed to it then. It comes from another program of this user: read
    // it as outside input.
    void takeMessages(std::function<void(const QString& message)> handler);

    // After claim(): waits for later starts, before the window is made, so that a start
    // meanwhile hands over too. False when it cannot: the launcher then runs on alone.
    bool listen();

    // The window that later starts bring to the front.
    void setWindow(QWidget* window) { window_ = window; }

private:
    QString serverName() const;
    void answer(QLocalSocket* socket);
    void read(QLocalSocket* socket);
    void raiseWindow();

    QString key_;
    std::filesystem::path folder_;  // empty: no private folder
    std::error_code folderError_;
    std::unique_ptr<QLockFile> lock_;
    bool claimed_ = false;
    QLocalServer* server_ = nullptr;
    QPointer<QWidget> window_;
    std::function<void(const QString& message)> messageReceived_;
    QStringList waitingMessages_;
};

}  // namespace velmora
