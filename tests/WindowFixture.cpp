/*
 * Helpers that work the window as a user would and read back what it shows. Two kinds of row
 * number are in use: AddServer() returns and Tick() takes a row of the server list itself, while
 * the menu helpers and ShownColumn() count rows as the view's model has them. The two need not
 * agree, so one must not be passed for the other.
 */
#include "WindowFixture.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "app/UiText.h"
#include "app/browser/ServerListModel.h"
#include "discovery/ServerQuery.h"
#include "storage/IniFile.h"

namespace velmora::test {

QStringList Items(const QListWidget& list) {
    QStringList items;
    for (int i = 0; i < list.count(); ++i) {
        items << list.item(i)->text();
    }
    return items;
}

void TypeText(QWidget* widget, const QString& text) {
    for (const QChar ch : text) {
        // The character travels as the event's text, with no key code, so none has to be found for
        // it.
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

int AddServer(TForm1& window, const TestServer& server) {
    discovery::ServerReply reply;
    reply.host = FromUi(server.host);
    reply.map = FromUi(server.map);
    reply.version = "1.0";
    reply.players = FromUi(server.players);
    reply.maxPlayers = FromUi(server.maxPlayers);
    reply.type = "dm";
    reply.password = FromUi(server.pwd);
    reply.port = FromUi(server.port);
    // The sender is worked out before the reply is moved away in the next statement. The address
    // must parse as IPv4, since the result is used directly.
    const auto sender = ServerListModel::SenderOf(*discovery::ParseIPv4(FromUi(server.ip)),
                                                  server.queryPort, reply);
    return window.serverList().merge(std::move(reply), {}, sender);
}

void PickFromMenu(TForm1& window, int viewRow, const QString& entry) {
    const QRect row =
        window.lv1->visualRect(window.lv1->model()->index(viewRow, ServerListModel::Column::Map));
    // Queued before the menu is asked for, because the request below returns only once the menu
    // has closed; the timer fires in the menu's own event loop.
    QTimer::singleShot(0, [entry] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            if (action->text() == entry) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        // Without this a missing entry would leave the menu open and the test waiting.
        menu->close();
        ADD_FAILURE() << "no menu entry " << entry.toStdString();
    });
    emit window.lv1->customContextMenuRequested(row.center());
}

QStringList MenuEntries(TForm1& window, int viewRow) {
    const QRect row =
        window.lv1->visualRect(window.lv1->model()->index(viewRow, ServerListModel::Column::Map));
    QStringList entries;
    // Capturing a local by reference works because the timer runs during the request below, before
    // the function returns.
    QTimer::singleShot(0, [&entries] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                entries << action->text();
            }
        }
        menu->close();
    });
    emit window.lv1->customContextMenuRequested(row.center());
    return entries;
}

void Search(TForm1& window) {
    if (window.browser().searching()) {
        window.btn9->click();
    }
    window.btn9->click();
}

void Tick(TForm1& window, int server) {
    ServerListModel& list = window.serverList();
    list.setData(list.index(server, ServerListModel::Host), Qt::Checked, Qt::CheckStateRole);
}

QStringList ShownColumn(TForm1& window, int column) {
    QStringList texts;
    const QAbstractItemModel* view = window.lv1->model();
    for (int row = 0; row < view->rowCount(); ++row) {
        texts << view->index(row, column).data().toString();
    }
    return texts;
}

std::string WindowFixture::read(const char* section, const char* key) const {
    // The default tells a key that is not there from one stored with an empty value.
    return IniReadString(settings(), section, key, "<absent>");
}

}  // namespace velmora::test
