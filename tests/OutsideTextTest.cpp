// Texts from outside are shown as they stand, never read as markup: a server's name or map in
// the list and its tooltips, a language file's lines in the labels and tooltips, and whatever
// the boxes, the password dialog and the desktop's notifications say. Qt reads a text that looks
// like markup as markup, and an image in it makes Qt read the file it names: a host name of
// nineteen bytes would have the window read /dev/zero until memory runs out.
#include <QApplication>
#include <QDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>

#include <QVariantMap>

#ifdef __linux__
#include <QDBusConnection>
#include <QDBusMessage>

#include <sys/resource.h>
#endif

#include <functional>

#include "WindowFixture.h"
#include "app/DesktopNotifications.h"
#include "app/Dialogs.h"
#include "app/browser/ServerListModel.h"

namespace velmora::test {
namespace {

const QString kMarkup = QStringLiteral("<img src=/dev/zero>");
const QString kStyled = QStringLiteral("<b style=\"font-size:90px\">Enter your password</b>");

// The text a tooltip shows, as a reader sees it.
QString ShownToolTip() { return QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(); }

// Rests the pointer on the point of the widget until its tooltip shows, and lays the tooltip out
// as it would be painted.
void Hover(QWidget& widget, const QPoint& at) {
    QHelpEvent event(QEvent::ToolTip, at, widget.mapToGlobal(at));
    QApplication::sendEvent(&widget, &event);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->inherits("QTipLabel") && window->isVisible()) {
            window->grab();
        }
    }
}

class OutsideTextTest : public WindowFixture {
protected:
    // Reading a device that never ends takes all the memory there is: the test is held to a few
    // gigabytes, so that such a read ends it at once. Under AddressSanitizer, which reserves
    // terabytes of address space, the sanitizer's own limit does this (see tests/CMakeLists.txt).
    void SetUp() override {
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
        getrlimit(RLIMIT_AS, &previous_);
        const rlimit limit{kLimit, previous_.rlim_max};
        setrlimit(RLIMIT_AS, &limit);
#endif
    }
    void TearDown() override {
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
        setrlimit(RLIMIT_AS, &previous_);
#endif
    }

    // Replaces a line of the language file's window texts.
    void setText(const std::string& key, const QString& text) {
        std::string file = ReadBytes(folder / "russian.lang");
        const std::size_t line = file.find("\r\n" + key + "=");
        ASSERT_NE(line, std::string::npos) << key;
        const std::size_t start = line + 3 + key.size();
        file.replace(start, file.find("\r\n", start) - start, text.toStdString());
        folder.write("russian.lang", file);
    }

private:
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
    static constexpr rlim_t kLimit = rlim_t{6} << 30;
    rlimit previous_{};
#endif
};

TEST_F(OutsideTextTest, AServersNameAndMapAreShownAsTheyStandWhereverThePointerRests) {
    writeSettings("[GameSettings]\r\nGameServerPort=5445\r\n");
    TForm1& w = start();
    w.show();
    Search(w);
    network.receive(ServerReplyBytes({kMarkup, kStyled, "1.0", "3", "32"}), "10.0.0.1");
    ASSERT_EQ(ShownColumn(w, ServerListModel::Host), QStringList{kMarkup});
    for (const int column : {ServerListModel::Host, ServerListModel::Map}) {
        const QRect cell = w.lv1->visualRect(w.lv1->model()->index(0, column));
        QToolTip::hideText();
        Hover(*w.lv1->viewport(), cell.center());
        ASSERT_TRUE(QToolTip::isVisible()) << column;
        // The Host cell's tip also names where the server is: its address is a private one.
        EXPECT_EQ(ShownToolTip(), column == ServerListModel::Host ? kMarkup + "\nLAN" : kStyled)
            << column;
    }
    // The details show them too.
    w.lv1->setCurrentIndex(w.lv1->model()->index(0, 0));
    w.grab();
    EXPECT_TRUE(w.lblStatus->textFormat() == Qt::PlainText);
}

TEST_F(OutsideTextTest, ALanguageFilesLinesAreShownAsTheyStand) {
    writeSettings("[GameSettings]\r\nGameServerPort=5445\r\n");
    setText("FilterPingUpTo", kMarkup);
    setText("RefreshTip", kStyled);
    TForm1& w = start();
    w.show();
    ASSERT_EQ(w.lblPingLimit->text(), kMarkup);
    w.grab();  // every label laid out and painted
    for (const QLabel* label : w.findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    }
    QToolTip::hideText();
    Hover(*w.btnRefresh, w.btnRefresh->rect().center());
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(ShownToolTip(), kStyled);
}

// Each box and the password dialog, as the window opens them: their text is read as it stands.
TEST_F(OutsideTextTest, EveryDialogShowsItsTextAsItStands) {
    QtDialogs real;
    const QString text = kMarkup + QLatin1Char(' ') + kStyled;
    QStringList shown;
    const auto whileOpen = [&] {
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            dialog->grab();
            for (const QLabel* label : dialog->findChildren<QLabel*>()) {
                if (label->text().contains(QLatin1String("<img"))) {
                    shown << (label->textFormat() == Qt::PlainText ? label->text() : "as markup");
                }
            }
            static_cast<QDialog*>(dialog)->reject();
        });
    };
    const std::function<void()> dialogs[] = {
        [&] { real.showMessage(text); },   [&] { real.showError(text); },
        [&] { real.askYesNo(text); },      [&] { real.askPassword(text); },
        [&] { real.askText(text, text); }, [&] { real.askChoice(text, {"A", "B"}); },
    };
    for (const auto& open : dialogs) {
        whileOpen();
        open();
    }
    EXPECT_EQ(shown, QStringList(6, text));
    EXPECT_FALSE(real.anyOpen());
}

// A desktop notification service of the test's own, on a bus of its own.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList capabilities;
    QStringList bodies;
    QList<QStringList> actions;

signals:
    void ActionInvoked(uint id, const QString& actionKey);

public slots:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString& /*app*/, uint /*replaces*/, const QString& /*icon*/,
                const QString& /*summary*/, const QString& body, const QStringList& offered,
                const QVariantMap& /*hints*/, int /*timeout*/) {
        bodies << body;
        actions << offered;
        return static_cast<uint>(bodies.size());
    }
};

#ifdef __linux__
// Services that read markup get the text escaped; those that do not, as it stands.
TEST(DesktopNotificationsTest, AServiceThatReadsMarkupGetsTheTextEscaped) {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        GTEST_SKIP() << "no dbus-daemon";
    }
    for (const bool readsMarkup : {true, false}) {
        QProcess bus;
        bus.start(daemon, {"--session", "--nofork", "--print-address"});
        ASSERT_TRUE(bus.waitForReadyRead(5000));
        const QString address = QString::fromUtf8(bus.readLine()).trimmed();
        const QString name = readsMarkup ? "service-markup" : "service-plain";
        QDBusConnection connection = QDBusConnection::connectToBus(address, name);
        ASSERT_TRUE(connection.isConnected());
        FakeNotificationService service;
        service.capabilities = {"body"};
        if (readsMarkup) {
            service.capabilities << "body-markup";
        }
        ASSERT_TRUE(connection.registerObject("/org/freedesktop/Notifications", &service,
                                              QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(connection.registerService("org.freedesktop.Notifications"));
        {
            DesktopNotifications notifications(address);
            notifications.show("Velmora", kMarkup + " & friends");
            ASSERT_TRUE(QTest::qWaitFor([&] { return !service.bodies.isEmpty(); }, 5000));
        }
        EXPECT_EQ(service.bodies[0],
                  readsMarkup ? "&lt;img src=/dev/zero&gt; &amp; friends" : kMarkup + " & friends");
        QDBusConnection::disconnectFromBus(name);
        QDBusConnection::disconnectFromBus(QStringLiteral("velmora-notifications"));
        bus.kill();
        bus.waitForFinished();
    }
}

// A service that shows buttons gets the Join action; a click on it, as the service signals it,
// runs the action once. The same signal from another program on the bus runs nothing.
TEST(DesktopNotificationsTest, AJoinActionRunsWhenTheServiceSaysItWasClicked) {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        GTEST_SKIP() << "no dbus-daemon";
    }
    QProcess bus;
    bus.start(daemon, {"--session", "--nofork", "--print-address"});
    ASSERT_TRUE(bus.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    QDBusConnection connection = QDBusConnection::connectToBus(address, "service-actions");
    QDBusConnection stranger = QDBusConnection::connectToBus(address, "stranger");
    ASSERT_TRUE(connection.isConnected() && stranger.isConnected());
    FakeNotificationService service;
    service.capabilities = {"body", "actions"};
    ASSERT_TRUE(connection.registerObject(
        "/org/freedesktop/Notifications", &service,
        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(connection.registerService("org.freedesktop.Notifications"));
    {
        int joined = 0;
        DesktopNotifications notifications(address);
        notifications.show("Velmora", "A slot is free", {"Join", [&] { ++joined; }});
        notifications.show("Velmora", "Nothing to do");
        ASSERT_TRUE(QTest::qWaitFor([&] { return service.bodies.size() == 2; }, 5000));
        EXPECT_EQ(service.actions[0], QStringList({"default", "Join", "act", "Join"}));
        EXPECT_TRUE(service.actions[1].isEmpty());
        QTest::qWait(100);  // the number the service gave has come back

        QDBusMessage forged = QDBusMessage::createSignal(
            "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked");
        forged << uint(1) << QString("act");
        stranger.send(forged);
        QTest::qWait(200);
        EXPECT_EQ(joined, 0) << "not the service";

        emit service.ActionInvoked(2, "act");
        emit service.ActionInvoked(1, "act");
        ASSERT_TRUE(QTest::qWaitFor([&] { return joined > 0; }, 5000));
        emit service.ActionInvoked(1, "default");
        QTest::qWait(200);
        EXPECT_EQ(joined, 1) << "once";
    }
    QDBusConnection::disconnectFromBus("service-actions");
    QDBusConnection::disconnectFromBus("stranger");
    QDBusConnection::disconnectFromBus(QStringLiteral("velmora-notifications"));
    bus.kill();
    bus.waitForFinished();
}
#endif

}  // namespace
}  // namespace velmora::test

#include "OutsideTextTest.moc"
