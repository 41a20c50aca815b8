#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <filesystem>

class QLocalServer;

namespace velmora {

// One launcher per user and program folder: a later start hands over to the running one, whose
// window comes to the front, instead of failing on the port the first one holds. Launchers of
// other program folders run side by side.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // The name that launchers of this user started in this folder meet under.
    static QString KeyFor(const std::filesystem::path& programFolder);

    explicit SingleInstance(QString key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Asks a running launcher of the same key to come forward: true when one took it.
    bool handOver();

    // Waits for later starts, before the window is made, so that a start meanwhile hands over
    // too. Only this user can reach the waiting point. False when it cannot be made: the
    // launcher then runs on alone.
    bool listen();

    // The window that later starts bring to the front.
    void setWindow(QWidget* window) { window_ = window; }

private:
    void raiseWindow();

    QString key_;
    QLocalServer* server_ = nullptr;
    QPointer<QWidget> window_;
};

}  // namespace velmora
