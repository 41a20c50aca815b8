#include "app/TForm1.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QHostAddress>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <set>

#include "app/ServerListFilter.h"
#include "app/ServerListModel.h"
#include "app/UiText.h"
#include "discovery/Network.h"
#include "discovery/QuerySequence.h"
#include "discovery/ServerQuery.h"
#include "discovery/ServerStatus.h"
#include "storage/Errors.h"
#include "storage/IniFile.h"
#include "storage/Numbers.h"
#include "storage/SettingsFile.h"

// The server list as a server browser: sorting by any column and filters, both remembered; the
// players and rules of the selected server; refreshing single servers and, now and then, the
// favourites; and each row's own actions.

namespace velmora {

namespace {

using settings::kProgSettings;
using settings::kServerTabs;

// A field name of the players' table as a column caption: "player_" shows as "player".
QString FieldCaption(const std::string& field) {
    std::string caption = field;
    while (!caption.empty() && caption.back() == '_') {
        caption.pop_back();
    }
    return ToUi(caption);
}

// Fills the table in place: cells that keep their text are left alone, so that the rows the
// player selected and the place scrolled to stay while a server's reply changes.
void FillTable(QTableWidget& table, const QStringList& captions,
               const std::vector<std::vector<std::string>>& rows) {
    if (table.columnCount() != captions.size()) {
        table.setColumnCount(static_cast<int>(captions.size()));
    }
    for (int column = 0; column < table.columnCount(); ++column) {
        QTableWidgetItem* header = table.horizontalHeaderItem(column);
        if (!header) {
            table.setHorizontalHeaderItem(column, new QTableWidgetItem(captions[column]));
        } else if (header->text() != captions[column]) {
            header->setText(captions[column]);
        }
    }
    table.setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < table.rowCount(); ++row) {
        const auto& values = rows[static_cast<std::size_t>(row)];
        for (int column = 0; column < table.columnCount(); ++column) {
            const QString text = ToUi(values[static_cast<std::size_t>(column)]);
            QTableWidgetItem* item = table.item(row, column);
            if (!item) {
                table.setItem(row, column, new QTableWidgetItem(text));
            } else if (item->text() != text) {
                item->setText(text);
            }
        }
    }
}

// A stored number, or nothing for a value that is none (a file edited by hand, a key not there).
std::optional<int> StoredNumber(const std::string& text) {
    try {
        return StrToInt(text);
    } catch (const Error&) {
        return std::nullopt;
    }
}

}  // namespace

QString TForm1::said(const char* russian, const char* english) const {
    return QString::fromUtf8(russianWindow_ ? russian : english);
}

void TForm1::setUpServerList() {
    serverList_ = new ServerListModel(this);
    serverView_ = new ServerListFilter(this);
    serverView_->setSourceModel(serverList_);
    lv1->setModel(serverView_);
    QPalette list = lv1->palette();
    list.setColor(QPalette::Base, palette().color(QPalette::Window));
    lv1->setPalette(list);
    lv1->setStyleSheet(QStringLiteral(
        "QTreeView::item { border-right: 1px solid #b8c4d0; border-bottom: 1px solid #b8c4d0; }"));
    // By host name, until the player picks a column.
    lv1->sortByColumn(ServerListModel::Host, Qt::AscendingOrder);
    const int widths[] = {0, 85, 45, 46, 70, 40, 45, 40, 0};
    for (int column = 0; column < ServerListModel::kColumns; ++column) {
        if (widths[column] > 0) {
            lv1->header()->setSectionResizeMode(column, QHeaderView::Interactive);
            lv1->setColumnWidth(column, widths[column]);
        } else {
            lv1->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }
    }
    lv1->header()->setStretchLastSection(true);
    splClient->setStretchFactor(0, 3);
    splClient->setStretchFactor(1, 1);
    for (QTableWidget* table : {tblPlayers, tblRules}) {
        table->verticalHeader()->hide();
        table->horizontalHeader()->setStretchLastSection(true);
    }
    favouritesRefresh_ = new QTimer(this);
    applyServerListTexts();  // in the designed window's Russian, until a language is applied
}

// The sort order and the filters that the player chose last time; setting them changes
// nothing in the settings file.
void TForm1::restoreServerListSettings() {
    const auto flag = [this](std::string_view key) {
        return settingText(kProgSettings, key) == "1";
    };
    {
        const QSignalBlocker blockers[] = {
            QSignalBlocker(chkHideFull),     QSignalBlocker(chkHideEmpty),
            QSignalBlocker(chkHideLocked),   QSignalBlocker(sePingLimit),
            QSignalBlocker(edtServerFilter), QSignalBlocker(seFavouritesRefresh)};
        chkHideFull->setChecked(flag("HideFullServers"));
        chkHideEmpty->setChecked(flag("HideEmptyServers"));
        chkHideLocked->setChecked(flag("HideLockedServers"));
        sePingLimit->setValue(StoredNumber(settingText(kProgSettings, "PingLimit")).value_or(0));
        edtServerFilter->setText(ToUi(settingText(kProgSettings, "ServerFilterText")));
        seFavouritesRefresh->setValue(
            StoredNumber(settingText(kProgSettings, "FavouritesRefreshSeconds")).value_or(0));
    }
    serverView_->setFilter({chkHideFull->isChecked(), chkHideEmpty->isChecked(),
                            chkHideLocked->isChecked(), sePingLimit->value(),
                            edtServerFilter->text()});
    const auto column = StoredNumber(settingText(kProgSettings, "ServerListSortColumn"));
    if (column && *column >= 0 && *column < ServerListModel::kColumns) {
        const QSignalBlocker blocker(lv1->header());
        lv1->sortByColumn(*column, settingText(kProgSettings, "ServerListSortDescending") == "1"
                                       ? Qt::DescendingOrder
                                       : Qt::AscendingOrder);
    }
    seFavouritesRefreshChange();
}

// The list's own texts, in the window's language; a language file has no lines for them.
void TForm1::applyServerListTexts() {
    chkHideFull->setText(said("Скрыть полные", "Hide full"));
    chkHideEmpty->setText(said("Скрыть пустые", "Hide empty"));
    chkHideLocked->setText(said("Скрыть с паролем", "Hide locked"));
    lblPingLimit->setText(said("Пинг до", "Ping up to"));
    sePingLimit->setSpecialValueText(said("любой", "any"));
    sePingLimit->setSuffix(said(" мс", " ms"));
    edtServerFilter->setPlaceholderText(said("Имя или карта", "Name or map"));
    edtServerFilter->setAccessibleName(
        said("Найти в имени сервера или карте", "Find in the server's name or map"));
    btnRefresh->setText(said("Обновить", "Refresh"));
    btnRefresh->setToolTip(
        said("Запросить выбранные серверы заново", "Query the selected servers again"));
    tabServerDetails->setTabText(0, said("Игроки", "Players"));
    tabServerDetails->setTabText(1, said("Настройки", "Rules"));
    tblPlayers->setAccessibleName(
        said("Игроки выбранного сервера", "Players of the selected server"));
    tblRules->setAccessibleName(
        said("Настройки выбранного сервера", "Rules of the selected server"));
    btnAddFavouriteAddress->setText(said("Добавить адрес", "Add address"));
    edtFavouriteAddress->setPlaceholderText(said("IP-адрес или имя", "IP address or name"));
    edtFavouriteAddress->setAccessibleName(said("Адрес избранного сервера", "Favourite's address"));
    lblFavouritesRefresh->setText(said("Обновлять избранные каждые", "Refresh favourites every"));
    seFavouritesRefresh->setSpecialValueText(said("никогда", "never"));
    seFavouritesRefresh->setSuffix(said(" с", " s"));
    shownDetails_ = {};  // the rules' captions are in the new language
    showServerDetails();
}

// The filter row's controls in force; each stores its own key as it changes.
void TForm1::serverListFilterChanged() {
    serverView_->setFilter({chkHideFull->isChecked(), chkHideEmpty->isChecked(),
                            chkHideLocked->isChecked(), sePingLimit->value(),
                            edtServerFilter->text()});
}

void TForm1::serverListSortChanged(int column, Qt::SortOrder order) {
    writeSetting(kProgSettings, "ServerListSortColumn", IntToStr(column));
    writeSetting(kProgSettings, "ServerListSortDescending",
                 order == Qt::DescendingOrder ? "1" : "0");
}

// One echo to the address; the row shows the round-trip time of the echo sent for its latest
// reply, or that no echo can be sent from here.
void TForm1::pingServer(int server, const QHostAddress& address) {
    const int echo = serverList_->startEcho(server);
    const bool sent = network_.echo(address, this, [this, echo](int milliseconds) {
        serverList_->finishEcho(echo, milliseconds);
    });
    if (!sent) {
        serverList_->setNoEcho(server);
    }
}

// The servers of the list that the view has selected, in the view's order.
std::vector<int> TForm1::selectedServers() const {
    std::vector<int> servers;
    const QModelIndexList rows = lv1->selectionModel()->selectedRows();
    std::vector<QModelIndex> sorted(rows.begin(), rows.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& row : sorted) {
        servers.push_back(serverView_->mapToSource(row).row());
    }
    return servers;
}

int TForm1::currentServer() const {
    const QModelIndex current = lv1->currentIndex();
    if (!current.isValid() || !lv1->selectionModel()->isRowSelected(current.row(), {})) {
        return -1;
    }
    return serverView_->mapToSource(current).row();
}

// The players and the rules that the selected server sent with its latest reply. Rebuilt only
// when another server is selected or its reply's bytes changed: echoes and replies that repeat
// themselves leave the tables, their selection and their scrolling alone.
void TForm1::showServerDetails() {
    const int server = currentServer();
    if (server < 0) {
        serverList_->keepWhole(-1);
        if (shownDetails_.any) {
            FillTable(*tblPlayers, {}, {});
            FillTable(*tblRules, {}, {});
            shownDetails_ = {};
        }
        return;
    }
    serverList_->keepWhole(server);
    const ServerListModel::Server& entry = serverList_->server(server);
    const bool sameServer = shownDetails_.any && shownDetails_.host == entry.reply.host &&
                            shownDetails_.address == entry.address;
    if (sameServer && shownDetails_.reply == entry.datagram) {
        return;
    }
    const bool askForWhole = !sameServer && entry.cut;
    shownDetails_ = {entry.reply.host, entry.address, entry.datagram, true};
    const discovery::ServerStatus status = discovery::DecodeServerStatus(std::string_view(
        shownDetails_.reply.constData(), static_cast<std::size_t>(shownDetails_.reply.size())));
    QStringList fields;
    for (const auto& field : status.players.fields) {
        fields << FieldCaption(field);
    }
    std::vector<std::vector<std::string>> rules;
    for (const auto& [key, value] : status.rules) {
        rules.push_back({key, value});
    }
    for (QTableWidget* table : {tblPlayers, tblRules}) {
        if (!sameServer) {
            table->clearSelection();
            table->scrollToTop();
        }
    }
    FillTable(*tblPlayers, fields, status.players.rows);
    FillTable(*tblRules, {said("Параметр", "Key"), said("Значение", "Value")}, rules);
    if (!sameServer) {
        tblPlayers->resizeColumnsToContents();
        tblRules->resizeColumnsToContents();
    }
    if (askForWhole) {
        // The whole reply, for all its players and rules. Only a help: a query that cannot go
        // out now (a GameSpy port that is no number) leaves the details as far as they were kept.
        try {
            refreshServers({server});
        } catch (const std::exception&) {
        }
    }
}

// A change of the selected server's row: its details are looked at once the batch of replies
// that changed it has been handled.
void TForm1::serverDetailsMayHaveChanged() {
    if (detailsCheckPending_) {
        return;
    }
    detailsCheckPending_ = true;
    QTimer::singleShot(0, this, [this] {
        detailsCheckPending_ = false;
        runGuarded([this] { showServerDetails(); });
    });
}

// The servers are queried again, as a search queries its targets, and their rows are updated in
// place; the rest of the list stays.
void TForm1::refreshServers(const std::vector<int>& servers) {
    Lines targets;
    for (const int server : servers) {
        targets.push_back(FromUi(serverList_->server(server).address));
    }
    queryAgain(targets);
}

// A refresh, beside a search that may be going on; nothing while the search is off.
void TForm1::queryAgain(const std::vector<std::string>& targets) {
    if (!portTaken_ && !targets.empty()) {
        refreshSequence_->start(discovery::QueryDatagrams(targets, FromUi(edt14->text())));
    }
}

void TForm1::btnRefreshClick() { refreshServers(selectedServers()); }

void TForm1::refreshFavourites() {
    Lines favourites;
    IniReadSectionValues(settingsFile(), kServerTabs, favourites);
    for (auto& favourite : favourites) {
        favourite = TextAfter("=", favourite);
    }
    try {
        queryAgain(favourites);
    } catch (...) {
        // Said once: the next turn would fail the same way.
        favouritesRefresh_->stop();
        throw;
    }
}

void TForm1::seFavouritesRefreshChange() {
    const int seconds = seFavouritesRefresh->value();
    if (!startingUp_) {
        writeSetting(kProgSettings, "FavouritesRefreshSeconds", IntToStr(seconds));
    }
    if (seconds > 0 && !portTaken_) {
        favouritesRefresh_->start(seconds * 1000);
    } else {
        favouritesRefresh_->stop();
    }
}

// The row's own menu: connect to it, refresh it, keep it as a favourite, copy its address or name.
void TForm1::serverListMenu(const QPoint& at) {
    const QModelIndex index = lv1->indexAt(at);
    if (!index.isValid()) {
        return;
    }
    const int server = serverView_->mapToSource(index).row();
    const ServerListModel::Server& entry = serverList_->server(server);
    const QString address = entry.address + QLatin1Char(':') + entry.text(ServerListModel::Port);
    const QString name = entry.host;
    QMenu menu(this);
    menu.addAction(said("Подключиться", "Connect"), this,
                   [this, server] { runGuarded([this, server] { connectTo(server); }); });
    menu.addAction(said("Обновить", "Refresh"), this,
                   [this, server] { runGuarded([this, server] { refreshServers({server}); }); })
        ->setEnabled(!portTaken_);
    menu.addAction(said("Добавить в избранные", "Add to favourites"), this, [this, server] {
        runGuarded([this, server] {
            const ServerListModel::Server& row = serverList_->server(server);
            addFavourite(row.reply.host, FromUi(row.address));
        });
    });
    menu.addSeparator();
    menu.addAction(said("Копировать адрес", "Copy address"), this,
                   [address] { QApplication::clipboard()->setText(address); });
    menu.addAction(said("Копировать имя", "Copy name"), this,
                   [name] { QApplication::clipboard()->setText(name); });
    menu.exec(lv1->viewport()->mapToGlobal(at));
}

}  // namespace velmora
