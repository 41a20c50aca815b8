// The server list's rows and what is done with them: the row's menu and keys (join, refresh,
// favourite, hide, copy its address, name or link), watching full servers, and the joins that
// come from outside the list (a notification's Join, a server's link).
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <functional>

#include "app/TForm1.h"
#include "app/UiText.h"
#include "app/browser/ServerListFilter.h"
#include "app/browser/ServerListModel.h"
#include "app/widgets/Mnemonics.h"
#include "discovery/ServerId.h"
#include "storage/SettingsFile.h"

namespace velmora {

void TForm1::watchServer(int server, ServerBrowser::WatchAim aim) {
    browser_->watch(server, aim);
    showWatches();
    if (browser_->watchOf(server)) {
        const QString host = serverList().server(server).host;
        if (aim == ServerBrowser::WatchAim::Join) {
            setStatus([this, host] { return said("WatchStartedJoin").arg(host); });
        } else {
            setStatus([this, host] { return said("WatchStarted").arg(host); });
        }
    }
}

// A watched server has a free place: said on the desktop and in the status line, and joined
// when the player asked for that and the server has its row. The join asks questions of its own
// (a password, a full server) and may start a game: it waits until the reply that told of the
// place has been handled and no question is open, so that it neither holds the replies nor
// changes what an open question is about.
void TForm1::slotFreed(int server, const QString& host, ServerBrowser::WatchAim aim) {
    setStatus([this, host] { return said("WatchSlotFree").arg(host); });
    // A watch that joins by itself offers no second join.
    dialogs_.notify(
        QStringLiteral("Velmora"), said("WatchSlotFree").arg(host),
        aim == ServerBrowser::WatchAim::Join ? NotificationAction() : joinAction(server));
    showWatches();
    if (aim == ServerBrowser::WatchAim::Join && server >= 0) {
        pendingJoin_ = serverList().server(server).key;
        QTimer::singleShot(0, this, [this] { joinWhenNoQuestion(pendingJoin_); });
    }
}

// A friend came onto a listed server: said on the desktop, seen while the window is behind
// others.
void TForm1::friendCame(const QString& name, const QString& host, int server) {
    dialogs_.notify(QStringLiteral("Velmora"), said("FriendCame").arg(name, host),
                    joinAction(server));
}

// A notification's Join: the server of the row as it is when the player clicks, found by the
// row's own key; nothing once the row has gone.
NotificationAction TForm1::joinAction(int server) {
    if (server < 0) {
        return {};
    }
    return {said("NotificationJoin"),
            [window = QPointer<TForm1>(this), key = serverList().server(server).key] {
                if (window) {
                    window->joinFromOutside(key);
                }
            }};
}

void TForm1::joinFromOutside(std::uint64_t row) {
    bringForward();
    runGuarded([&] {
        if (const int server = serverList().rowOfKey(row); server >= 0) {
            selectServer(server);
            pendingJoin_ = row;
            joinWhenNoQuestion(row);
        }
    });
}

void TForm1::bringForward() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// The row selected and in sight, on the list's tab; a filter that hides it lets it show.
void TForm1::selectServer(int server) {
    pgc1->setCurrentWidget(ts1);
    QModelIndex shown = serverView().mapFromSource(serverList().index(server, 0));
    if (!shown.isValid()) {
        edtServerFilter->clear();
        shown = serverView().mapFromSource(serverList().index(server, 0));
    }
    if (shown.isValid()) {
        lv1->setCurrentIndex(shown);
        lv1->selectionModel()->select(
            shown, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        lv1->scrollTo(shown);
    }
}

void TForm1::joinWhenNoQuestion(std::uint64_t row) {
    if (row == 0 || row != pendingJoin_ || dialogs_.anyOpen()) {
        return;  // done, replaced, or again once the open question is answered
    }
    pendingJoin_ = 0;
    runGuarded([this, row] {
        if (const int server = serverList().rowOfKey(row); server >= 0) {
            connectTo(server);
        }
    });
}

// The status line offers to stop watching while any server is watched.
void TForm1::showWatches() {
    const std::size_t count = browser_->watchCount();
    btnStopWatching->setVisible(count > 0);
    btnStopWatching->setText(said("WatchStopButton").arg(count));
    assignMnemonics();
    btnStopWatching->setToolTip(said("WatchStopButtonTip"));
}

void TForm1::btnStopWatchingClick() {
    browser_->stopAllWatches();
    showWatches();
    setStatus([this] { return said("WatchStopped"); });
}

// The row's address as a player types it to join: the address and the game port.
QString TForm1::addressOfRow(int server) const {
    const ServerListModel::Server& entry = serverList().server(server);
    return entry.address + QLatin1Char(':') + entry.text(ServerListModel::Port);
}

// Ctrl+F5: the whole list asked again, as its timed refresh does; before any search, a search.
void TForm1::refreshWholeList() {
    if (!browser_->refreshList() && !browser_->searching()) {
        btn9Click();
    }
}

// Ctrl+F: to the filter of the list, its text chosen for typing over.
void TForm1::goToServerFilter() {
    pgc1->setCurrentWidget(ts1);
    edtServerFilter->setFocus(Qt::ShortcutFocusReason);
    edtServerFilter->selectAll();
}

// "Hide this server": for a fake or spam server, out of the list until the player restores it.
void TForm1::hideServerOfRow(int server) {
    const ServerListModel::Server& entry = serverList().server(server);
    if (!entry.id) {
        return;
    }
    const std::string line = discovery::DottedIPv4(entry.id->address) + ':' +
                             std::to_string(entry.id->gamePort) + ' ' + entry.reply.host;
    if (hiddenServerKeys().contains(entry.id->key())) {
        return;
    }
    auto* item = new QListWidgetItem(ToUi(line));
    item->setData(Qt::UserRole, qulonglong(entry.id->key()));
    lstHidden->addItem(item);
    storeHiddenServers();
}

// Ctrl+D: the selected server kept as a favourite, or no longer.
void TForm1::toggleFavouriteOfSelected() {
    if (const int server = currentServer(); server >= 0) {
        if (browser_->favouritesOf(server).empty()) {
            addFavouriteOfRow(server);
        } else {
            removeFavouritesOfRow(server);
        }
    }
}

// The favourites whose row it is leave the favourites, as the favourites' Delete button takes
// them; the row stays until the next search.
void TForm1::removeFavouritesOfRow(int server) {
    const std::vector<Favourite> favourites = browser_->favouritesOf(server);
    for (int line = lst5->count() - 1; line >= 0; --line) {
        const std::string address = FromUi(lst5->item(line)->data(Qt::UserRole).toString());
        if (std::any_of(favourites.begin(), favourites.end(),
                        [&address](const Favourite& each) { return each.address == address; })) {
            lst5->setCurrentRow(line);
            removeEntriesWithValue(settings::kServerTabs, *lst5);
        }
    }
    giveFavouritesToBrowser();
}

void TForm1::copySelectedAddress() {
    if (const int server = currentServer(); server >= 0) {
        QApplication::clipboard()->setText(addressOfRow(server));
    }
}

// The row's own menu: connect to it, refresh it, keep it as a favourite, copy its address or name.
void TForm1::serverListMenu(const QPoint& at) {
    const QModelIndex index = lv1->indexAt(at);
    if (!index.isValid()) {
        return;
    }
    const int server = serverView().mapToSource(index).row();
    const ServerListModel::Server& entry = serverList().server(server);
    const QString address = addressOfRow(server);
    const QString name = entry.host;
    // The menu runs the event loop, and replies that come meanwhile can move or remove rows: an
    // action finds its row again by the row's own key, and does nothing once it is gone.
    const auto act = [this, key = entry.key](const std::function<void(int row)>& action) {
        return [this, key, action] {
            runGuarded([&] {
                if (const int row = serverList().rowOfKey(key); row >= 0) {
                    action(row);
                }
            });
        };
    };
    QMenu menu(this);
    menu.addAction(said("MenuConnect"), this, act([this](int row) { connectTo(row); }));
    menu.addAction(said("Refresh"), this, act([this](int row) { refreshServers({row}); }))
        ->setEnabled(!portTaken_);
    if (browser_->watchOf(server)) {
        menu.addAction(said("MenuStopWatching"), this, act([this](int row) {
                           browser_->stopWatching(row);
                           showWatches();
                       }));
    } else if (entry.answered() && entry.full()) {
        // Only a full server has a slot to wait for, and only one that has answered is known
        // well enough to be watched.
        menu.addAction(said("MenuTellWhenFree"), this,
                       act([this](int row) { watchServer(row, ServerBrowser::WatchAim::Tell); }))
            ->setEnabled(!portTaken_);
        menu.addAction(said("MenuJoinWhenFree"), this,
                       act([this](int row) { watchServer(row, ServerBrowser::WatchAim::Join); }))
            ->setEnabled(!portTaken_);
    }
    if (browser_->favouritesOf(server).empty()) {
        menu.addAction(said("MenuAddFavourite"), this,
                       act([this](int row) { addFavouriteOfRow(row); }));
    } else {
        menu.addAction(said("MenuRemoveFavourite"), this,
                       act([this](int row) { removeFavouritesOfRow(row); }));
    }
    menu.addAction(said("MenuHideServer"), this, act([this](int row) { hideServerOfRow(row); }))
        ->setEnabled(entry.id.has_value());
    menu.addSeparator();
    menu.addAction(said("MenuCopyAddress"), this,
                   [address] { QApplication::clipboard()->setText(address); });
    menu.addAction(said("MenuCopyName"), this,
                   [name] { QApplication::clipboard()->setText(name); });
    // A link of a server that has said its game port, to share it.
    if (const qlonglong port = ServerListModel::Number(entry.reply.port);
        entry.answered() && port > 0 && port <= 65535) {
        const QString link =
            ToUi(client::JoinLinkOf(FromUi(entry.address), static_cast<std::uint16_t>(port)));
        menu.addAction(said("MenuCopyLink"), this,
                       [link] { QApplication::clipboard()->setText(link); });
    }
    menu.exec(lv1->viewport()->mapToGlobal(at));
}

}  // namespace velmora
