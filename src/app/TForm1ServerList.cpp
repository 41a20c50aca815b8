#include "app/TForm1.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QHeaderView>
#include <QHostAddress>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTimer>

#include <QTreeView>
#include <functional>

#include <algorithm>
#include <set>

#include "app/TextKeyTable.h"
#include "app/UiText.h"
#include "app/browser/Countries.h"
#include "app/browser/ServerListFilter.h"
#include "app/browser/ServerListModel.h"
#include "app/widgets/EmptyViewHint.h"
#include "app/widgets/FillingColumn.h"
#include "app/widgets/GridDelegate.h"
#include "app/widgets/Mnemonics.h"
#include "discovery/Network.h"
#include "discovery/SendPacer.h"
#include "discovery/ServerQuery.h"
#include "discovery/ServerStatus.h"
#include "discovery/StatusColumns.h"
#include "i18n/LanguageFiles.h"
#include "server/GameModeRules.h"
#include "storage/Errors.h"
#include "storage/IniFile.h"
#include "storage/Numbers.h"
#include "storage/SettingsFile.h"

// The server list as a server browser: sorting by any column and filters, both remembered; how
// far a search is; refreshing single servers and, now and then, the favourites or the whole list.
// The rows' own actions are in TForm1ServerRows.cpp, the selected server's details in
// TForm1ServerDetails.cpp.

namespace velmora {

namespace {

using settings::kProgSettings;
using settings::kServerTabs;

const QColor kSelectionBackground(0x1f, 0x4e, 0x8c);
const QColor kSelectionText(Qt::white);
const QColor kGridLine(0xb8, 0xc4, 0xd0);

// A stored number, or nothing for a value that is none (a file edited by hand, a key not there).
std::optional<int> StoredNumber(const std::string& text) {
    try {
        return StrToInt(text);
    } catch (const Error&) {
        return std::nullopt;
    }
}

}  // namespace

void TForm1::setUpServerList() {
    lv1->setModel(&serverView());
    // The details' rows as tall as the list's.
    for (QTableWidget* table : {tblPlayers, tblTeams, tblRules}) {
        table->verticalHeader()->setMinimumSectionSize(0);
        table->verticalHeader()->setDefaultSectionSize(lv1->fontMetrics().height() + 4);
    }
    // A selected row in white on dark blue, readable whatever the rows hold, also while
    // another control has the focus.
    const auto readableSelection = [](QWidget& view) {
        QPalette colours = view.palette();
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            colours.setColor(group, QPalette::Highlight, kSelectionBackground);
            colours.setColor(group, QPalette::HighlightedText, kSelectionText);
        }
        view.setPalette(colours);
    };
    QPalette list = lv1->palette();
    list.setColor(QPalette::Base, palette().color(QPalette::Window));
    lv1->setPalette(list);
    for (QWidget* view : std::initializer_list<QWidget*>{lv1, tblPlayers, tblTeams, tblRules}) {
        readableSelection(*view);
    }
    lv1->setItemDelegate(new GridDelegate(kGridLine, lv1));
    // By host name, until the player picks a column.
    lv1->sortByColumn(ServerListModel::Host, Qt::AscendingOrder);
    // Every row is one line of text: the view need not ask each for its height.
    lv1->setUniformRowHeights(true);
    setDefaultColumnWidths();
    // The Host column takes what the others leave, so that on a common screen every column
    // shows however long the names are; its cells are elided, their tooltips hold them whole.
    hostColumn_ = new FillingColumn(*lv1, ServerListModel::Host,
                                    lv1->fontMetrics().averageCharWidth() * kLeastHostCharacters);
    splClient->setStretchFactor(0, 1);
    splClient->setStretchFactor(1, 0);
    splServers->setStretchFactor(0, 3);
    splServers->setStretchFactor(1, 1);
    for (QTableWidget* table : {tblPlayers, tblTeams, tblRules}) {
        table->verticalHeader()->hide();
        table->horizontalHeader()->setStretchLastSection(true);
    }
    applyServerListTexts();  // in the designed window's Russian, until a language is applied
}

// The columns as designed; the IP column as wide as the longest address. Each is the user's to
// size.
void TForm1::setDefaultColumnWidths() {
    const int widths[ServerListModel::kColumns] = {0, 85, 45, 46, 70, 40, 45, 40, 0};
    // The cell's margins and its grid line.
    const int margins = 2 * (lv1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 1;
    QHeaderView& header = *lv1->header();
    header.setStretchLastSection(false);
    for (int column = 0; column < ServerListModel::kColumns; ++column) {
        header.setSectionResizeMode(column, QHeaderView::Interactive);
        if (widths[column] > 0) {
            header.resizeSection(column, widths[column]);
        }
    }
    header.resizeSection(
        ServerListModel::Address,
        lv1->fontMetrics().horizontalAdvance(QStringLiteral("255.255.255.255")) + margins);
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
            QSignalBlocker(edtServerFilter), QSignalBlocker(seFavouritesRefresh),
            QSignalBlocker(seListRefresh),   QSignalBlocker(cbCountry),
            QSignalBlocker(chkRecentOnly)};
        chkHideFull->setChecked(flag("HideFullServers"));
        chkHideEmpty->setChecked(flag("HideEmptyServers"));
        chkHideLocked->setChecked(flag("HideLockedServers"));
        chkRecentOnly->setChecked(flag("ShowRecentOnly"));
        sePingLimit->setValue(StoredNumber(settingText(kProgSettings, "PingLimit")).value_or(0));
        edtServerFilter->setText(ToUi(settingText(kProgSettings, "ServerFilterText")));
        seFavouritesRefresh->setValue(
            StoredNumber(settingText(kProgSettings, "FavouritesRefreshSeconds")).value_or(0));
        seListRefresh->setValue(
            StoredNumber(settingText(kProgSettings, "ListRefreshSeconds")).value_or(0));
        // A code the list does not hold (a hand-edited one) shows every country.
        cbCountry->setCurrentIndex(std::max(
            0, cbCountry->findData(
                   QString::fromStdString(settingText(kProgSettings, "ServerListCountry")))));
    }
    browser_->setQueriesPerSecond(StoredNumber(settingText(kProgSettings, "QueriesPerSecond"))
                                      .value_or(discovery::SendPacer::kDefaultPerSecond));
    serverListFilterChanged();
    const auto column = StoredNumber(settingText(kProgSettings, "ServerListSortColumn"));
    if (column && *column >= 0 && *column < ServerListModel::kColumns) {
        const QSignalBlocker blocker(lv1->header());
        lv1->sortByColumn(*column, settingText(kProgSettings, "ServerListSortDescending") == "1"
                                       ? Qt::DescendingOrder
                                       : Qt::AscendingOrder);
    }
    seFavouritesRefreshChange();
    seListRefreshChange();
}

// The list's own texts, in the window's language; a language file has no lines for them.
void TForm1::applyServerListTexts() {
    chkHideFull->setText(said("FilterHideFull"));
    chkHideEmpty->setText(said("FilterHideEmpty"));
    chkHideLocked->setText(said("FilterHideLocked"));
    chkRecentOnly->setText(said("FilterRecentOnly"));
    chkRecentOnly->setToolTip(said("FilterRecentOnlyTip").arg(kRecentServers));
    lblPingLimit->setText(said("FilterPingUpTo"));
    sePingLimit->setSpecialValueText(said("FilterPingAny"));
    sePingLimit->setSuffix(said("UnitMilliseconds"));
    edtServerFilter->setPlaceholderText(said("FilterTextHint"));
    edtServerFilter->setAccessibleName(said("FilterTextTip"));
    edtPlayerFilter->setPlaceholderText(said("FilterPlayerHint"));
    edtPlayerFilter->setAccessibleName(said("FilterPlayerTip"));
    lblCountry->setText(said("FilterCountryLabel"));
    lblListRefresh->setText(said("ListRefreshLabel"));
    seListRefresh->setSpecialValueText(said("RefreshNever"));
    seListRefresh->setSuffix(said("UnitSeconds"));
    ServerListModel::StandingTexts standing;
    standing.waiting = said("RowWaiting");
    standing.noReply = said("RowNoReply");
    standing.nameNotFound = said("RowNameNotFound");
    standing.lastAnswered = said("RowLastAnswer");
    standing.roundTrip = said("PingRoundTripTip");
    standing.noPing = said("RowNoPing");
    standing.fromList = said("StandingFromList");
    standing.lan = said("CountryLan");
    standing.tick = said("TickTip");
    standing.locked = said("PasswordNeededTip");
    standing.full = said("ServerFullTip");
    standing.watched = said("WatchedTip");
    standing.friendsHere = said("FriendsHereTip");
    standing.maps = mapNames_;
    for (int mode = 0; mode < server::kGameModes && mode < cbb1->count(); ++mode) {
        const std::string_view code = server::ModeCode(mode);
        standing.modes.insert(QString::fromLatin1(code.data(), static_cast<qsizetype>(code.size())),
                              cbb1->itemText(mode));
    }
    standing.countries = countryNames();
    serverList().setStandingTexts(standing);
    fillCountryChoice(standing.countries);
    showWatches();
    // The search button's caption as the designed window or the language has just given it;
    // while a search runs the button says Stop instead.
    searchCaption_ = btn9->text();
    showSearchButton(browser_->searching());
    if (emptyListHint_) {
        emptyListHint_->setText(said("EmptyListHint"));
    }
    grpHiddenServers->setTitle(said("HiddenServersTitle"));
    btnRestoreHidden->setText(said("HiddenServersRestore"));
    lstHidden->setAccessibleName(said("HiddenServersTitle"));
    grpFriends->setTitle(said("FriendsTitle"));
    lblFriends->setText(said("FriendsLabel"));
    txtFriends->setAccessibleName(said("FriendsTitle"));
    txtFriends->setToolTip(said("FriendsLabel"));
    btnJoin->setText(said("JoinButton"));
    btnJoin->setToolTip(said("JoinButtonTip"));
    btnRefresh->setText(said("Refresh"));
    btnRefresh->setToolTip(said("RefreshTip"));
    tabServerDetails->setTabText(tabServerDetails->indexOf(tsPlayers), said("DetailsPlayersTab"));
    tabServerDetails->setTabText(tabServerDetails->indexOf(tsRules), said("DetailsRulesTab"));
    tabServerDetails->setTabText(tabServerDetails->indexOf(tsTeams), said("DetailsTeamsTab"));
    tblTeams->setAccessibleName(said("DetailsTeamsName"));
    tblPlayers->setAccessibleName(said("DetailsPlayersName"));
    tblRules->setAccessibleName(said("DetailsRulesName"));
    btnAddFavouriteAddress->setText(said("FavouriteAddButton"));
    edtFavouriteAddress->setPlaceholderText(said("FavouriteAddressHint"));
    edtFavouriteAddress->setAccessibleName(said("FavouriteAddressName"));
    lblFavouritesRefresh->setText(said("FavouritesRefreshLabel"));
    seFavouritesRefresh->setSpecialValueText(said("RefreshNever"));
    seFavouritesRefresh->setSuffix(said("UnitSeconds"));
    shownDetails_ = {};  // the rules' captions are in the new language
    showServerDetails();
}

QHash<QString, QString> TForm1::countryNames() const {
    const Countries& countries = Countries::Carried();
    QHash<QString, QString> names;
    for (const QString& code : countries.codes()) {
        names.insert(code, countries.nameOf(code, russianWindow_));
    }
    for (auto own = languageCountryNames_.begin(); own != languageCountryNames_.end(); ++own) {
        names.insert(own.key(), own.value());
    }
    return names;
}

// Every country by its name, after the choices of all and of the LAN; the choice stays what it
// was.
void TForm1::fillCountryChoice(const QHash<QString, QString>& names) {
    const QStringList fixed = {said("FilterCountryAny"), said("CountryLan")};
    if (names == countryChoiceNames_ && fixed == countryChoiceFixed_) {
        return;  // as it is: the language was applied again in the same one
    }
    countryChoiceNames_ = names;
    countryChoiceFixed_ = fixed;
    const QSignalBlocker blocker(cbCountry);
    const QString chosen = cbCountry->currentData().toString();
    const Countries& countries = Countries::Carried();
    QList<std::pair<QString, QString>> named;  // name, code
    for (auto it = names.begin(); it != names.end(); ++it) {
        named.append({it.value(), it.key()});
    }
    std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
        return QString::localeAwareCompare(a.first, b.first) < 0;
    });
    const auto item = [](const QIcon& flag, const QString& name, const QString& code) {
        auto* made = new QStandardItem(name);
        if (!flag.isNull()) {
            made->setIcon(flag);
        }
        made->setData(code, Qt::UserRole);
        return made;
    };
    // Added at once: one by one, the choice measures itself again for each of some 250.
    QList<QStandardItem*> items = {item({}, fixed[0], QString()),
                                   item({}, fixed[1], Countries::kLan)};
    for (const auto& [name, code] : named) {
        items.append(item(countries.flagOf(code), name, code));
    }
    cbCountry->clear();
    static_cast<QStandardItemModel*>(cbCountry->model())->invisibleRootItem()->appendRows(items);
    cbCountry->setCurrentIndex(std::max(0, cbCountry->findData(chosen)));
}

// The filter row's controls in force; each stores its own key as it changes.
void TForm1::serverListFilterChanged() {
    serverView().setFilter(
        {chkHideFull->isChecked(), chkHideEmpty->isChecked(), chkHideLocked->isChecked(),
         sePingLimit->value(), edtServerFilter->text(), edtPlayerFilter->text().trimmed(),
         cbCountry->currentData().toString(), hiddenServerKeys(), chkRecentOnly->isChecked()});
    shownDetails_.reply.clear();  // the players that match are marked anew
    showServerDetails();
}

void TForm1::serverListSortChanged(int column, Qt::SortOrder order) {
    writeSetting(kProgSettings, "ServerListSortColumn", IntToStr(column));
    writeSetting(kProgSettings, "ServerListSortDescending",
                 order == Qt::DescendingOrder ? "1" : "0");
}

// The servers of the list that the view has selected, in the view's order.
std::vector<int> TForm1::selectedServers() const {
    std::vector<int> servers;
    const QModelIndexList rows = lv1->selectionModel()->selectedRows();
    std::vector<QModelIndex> sorted(rows.begin(), rows.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& row : sorted) {
        servers.push_back(serverView().mapToSource(row).row());
    }
    return servers;
}

int TForm1::currentServer() const {
    const QModelIndex current = lv1->currentIndex();
    if (!current.isValid() || !lv1->selectionModel()->isRowSelected(current.row(), {})) {
        return -1;
    }
    return serverView().mapToSource(current).row();
}

// The servers are queried again, as a search queries its targets, and their rows are updated in
// place; the rest of the list stays.
void TForm1::refreshServers(const std::vector<int>& servers) { browser_->refresh(servers); }

void TForm1::btnRefreshClick() { refreshServers(selectedServers()); }

void TForm1::seFavouritesRefreshChange() {
    const int seconds = seFavouritesRefresh->value();
    if (!startingUp_) {
        writeSetting(kProgSettings, "FavouritesRefreshSeconds", IntToStr(seconds));
    }
    browser_->setFavouritesRefresh(seconds);
}

void TForm1::seListRefreshChange() {
    const int seconds = seListRefresh->value();
    if (!startingUp_) {
        writeSetting(kProgSettings, "ListRefreshSeconds", IntToStr(seconds));
    }
    browser_->setListRefresh(seconds);
}

// The counts of the list follow its rows and the filter, counted at most four times a second:
// a count walks every row, which a reply must not.
void TForm1::followListCounts() {
    listCounts_->setSingleShot(true);
    listCounts_->setInterval(250);
    connect(listCounts_, &QTimer::timeout, this,
            [this] { runGuarded([this] { showListCounts(); }); });
    const auto soon = [this] {
        if (!listCounts_->isActive()) {
            listCounts_->start();
        }
    };
    ServerListFilter& view = serverView();
    connect(&view, &QAbstractItemModel::rowsInserted, this, soon);
    connect(&view, &QAbstractItemModel::rowsRemoved, this, soon);
    connect(&view, &QAbstractItemModel::modelReset, this, soon);
    connect(&view, &QAbstractItemModel::layoutChanged, this, soon);
    connect(&view, &QAbstractItemModel::dataChanged, this, soon);
}

// How many servers the filter shows of those listed, and how many players they hold: in the
// list's caption and in the status line.
void TForm1::showListCounts() {
    const ServerListModel& list = serverList();
    const ServerListFilter& view = serverView();
    qlonglong players = 0;
    for (int row = 0; row < view.rowCount(); ++row) {
        const ServerListModel::Server& server = list.server(view.sourceRow(row));
        const qlonglong count = ServerListModel::Number(server.reply.players);
        if ((server.answered() || server.fromList) && count != ServerListModel::kNoNumber) {
            players += count;
        }
    }
    const QLocale locale = russianWindow_ ? QLocale(QLocale::Russian) : QLocale(QLocale::English);
    const QString counts =
        list.rowCount() == 0 ? QString()
                             : said("ListCounts")
                                   .arg(locale.toString(view.rowCount()),
                                        locale.toString(list.rowCount()), locale.toString(players));
    grp10->setTitle(counts.isEmpty() ? listTitle_ : listTitle_ + QStringLiteral(" · ") + counts);
    lblListCounts->setText(counts);
    lblListCounts->setVisible(!counts.isEmpty());
}

// What the browser tells the window: how far a search is, names that do not resolve, full
// servers that free a place, and errors of its timed rounds, each in the window's language.
void TForm1::connectBrowser() {
    browser_->progressed = [this](const ServerBrowser::Progress& progress) {
        runGuarded([&] { searchProgressed(progress); });
    };
    browser_->searchRunningChanged = [this](bool running) { showSearchButton(running); };
    browser_->friendCame = [this](const QString& name, const QString& host, int row) {
        runGuarded([&] { friendCame(name, host, row); });
    };
    browser_->nameNotFound = [this](const std::string& name, const QString& error, bool inBox) {
        runGuarded([&] { nameNotFound(name, error, inBox); });
    };
    browser_->listFull = [this] {
        lblServerListNote->setText(said("ListFull").arg(ServerListModel::kRowLimit));
        lblServerListNote->show();
    };
    browser_->slotFreed = [this](int server, const QString& host, ServerBrowser::WatchAim aim) {
        runGuarded([&] { slotFreed(server, host, aim); });
    };
    browser_->linkedSettled = [this](int server) { runGuarded([&] { linkSettled(server); }); };
    serverList().recentNote = [this](int server) { return recentNote(server); };
    browser_->watchGaveUp = [this](const QString& host) {
        setStatus([this, host] { return said("WatchSilent").arg(host); });
        showWatches();
    };
    browser_->failed = [this](std::exception_ptr error) {
        runGuarded([error] { std::rethrow_exception(error); });
    };
}

// The status line while a search runs, and what it found once it is over; the search button
// stops a running search.
void TForm1::searchProgressed(const ServerBrowser::Progress& progress) {
    showSearchButton(progress.running);
    setStatus([this, progress] { return searchStatus(progress); });
}

// The status line's text of a search, in the window's language.
QString TForm1::searchStatus(const ServerBrowser::Progress& progress) const {
    const QLocale locale = russianWindow_ ? QLocale(QLocale::Russian) : QLocale(QLocale::English);
    const auto number = [&locale](std::size_t n) { return locale.toString(qulonglong(n)); };
    const auto& counts = progress.counts;
    if (progress.lists) {
        return listsStatus(progress, locale);
    }
    if (progress.running && counts.total() == 0) {
        // A sweep of the network alone: nobody is waited for by name.
        return said("SearchFound").arg(number(std::size_t(progress.servers)));
    }
    if (progress.running) {
        return said("SearchProgress")
            .arg(number(counts.answered), number(counts.total()), number(counts.waiting));
    }
    QString text = said("SearchDone")
                       .arg(number(std::size_t(progress.servers)),
                            locale.toString(double(progress.elapsed.count()) / 1000.0, 'f', 1));
    if (counts.silent > 0) {
        text += said("SearchDoneSilent").arg(number(counts.silent));
    }
    if (counts.notFound > 0) {
        text += counts.notFound == 1 ? said("SearchDoneNameNotFound")
                                     : said("SearchDoneNamesNotFound").arg(number(counts.notFound));
    }
    if (progress.stopped) {
        text += said("SearchDoneStopped");
    }
    return text;
}

namespace {

// What the status line says of a source that failed, "%1" its name and "%2" the detail.
std::string_view ListFailureKey(discovery::ServerListFetch::Failure failure) {
    using Failure = discovery::ServerListFetch::Failure;
    static constexpr std::pair<Failure, std::string_view> kKeys[] = {
        {Failure::notFound, "ListFailNotFound"},
        {Failure::refused, "ListFailRefused"},
        {Failure::timedOut, "ListFailTimedOut"},
        {Failure::said, "ListFailSaid"},
        {Failure::malformed, "ListFailMalformed"},
        {Failure::httpError, "ListFailHttp"},
        {Failure::tooManyRedirects, "ListFailRedirects"},
        {Failure::insecureRedirect, "ListFailInsecure"},
        {Failure::tooLarge, "ListFailTooLarge"},
        {Failure::tlsFailed, "ListFailTls"},
        {Failure::unreadable, "ListFailUnreadable"},
    };
    return TextKeyOf(kKeys, failure);
}

}  // namespace

// An Internet search: how many lists answered and what they gave, how many servers answered,
// and each source that failed, named with why.
QString TForm1::listsStatus(const ServerBrowser::Progress& progress, const QLocale& locale) const {
    const auto number = [&locale](std::size_t n) { return locale.toString(qulonglong(n)); };
    const InternetLists::Progress& lists = *progress.lists;
    const auto& counts = progress.counts;
    QString text = progress.running ? said("ListsProgress")
                                          .arg(number(lists.answered()),
                                               number(lists.sources.size()), number(lists.servers),
                                               number(counts.answered), number(counts.waiting))
                                    : said("ListsDone")
                                          .arg(number(lists.answered()),
                                               number(lists.sources.size()), number(lists.servers));
    QStringList notes;
    for (const InternetLists::SourceNote& source : lists.sources) {
        const QString name = QString::fromStdString(source.name);  // as typed, in UTF-8
        const std::string_view key = ListFailureKey(source.failure);
        if (!key.empty()) {
            const QString said_ = saidByKey(key).value_or(QString());
            QString note = said_.contains(QLatin1String("%2")) ? said_.arg(name, source.detail)
                                                               : said_.arg(name);
            if (source.cachedAt) {
                const QDateTime when =
                    QDateTime::fromSecsSinceEpoch(*source.cachedAt).toLocalTime();
                note += said("ListCachedUsed")
                            .arg(locale.toString(when, QStringLiteral("d MMMM, HH:mm")));
            }
            notes << note;
        } else if (source.incomplete) {
            notes << said("ListIncomplete").arg(name);
        }
        if (source.cut) {
            notes << said("ListCut").arg(name);
        }
    }
    if (lists.forbidden > 0) {
        notes << said("ListsForbidden").arg(number(lists.forbidden));
    }
    if (lists.leftOut > 0) {
        notes << said("ListsLeftOut").arg(number(lists.leftOut));
    }
    if (lists.notUsed > 0) {
        notes << said("ListsNotUsed").arg(number(lists.notUsed));
    }
    if (!progress.running && counts.silent > 0) {
        text += said("SearchDoneSilent").arg(number(counts.silent));
    }
    if (!notes.isEmpty()) {
        text += QStringLiteral("; ") + notes.join(QStringLiteral("; "));
    }
    return text;
}

void TForm1::showSearchButton(bool running) {
    searchButtonStops_ = running;
    btn9->setText(running ? said("SearchStop") : searchCaption_);
    assignMnemonics();
    btn9->setToolTip(running ? said("SearchStopTip") : searchOffText());
}

// A favourite whose name does not resolve is said on its row and in the status line; the typed
// address of the player's address search in the error box, as before (a timed refresh says it
// in the status line). The search goes on either way.
void TForm1::nameNotFound(const std::string& name, const QString& error, bool inBox) {
    const auto text = [this, name = ToUi(name), error] {
        return said("NameNotFound").arg(name, error);
    };
    if (inBox) {
        // Shown once the round that found it has returned: the box runs the event loop.
        QTimer::singleShot(0, this, [this, text] { dialogs_.showError(text()); });
    } else {
        setStatus(text);
    }
}

}  // namespace velmora
