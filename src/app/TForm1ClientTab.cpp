#include "app/TForm1.h"
#include "app/widgets/MissingInputMark.h"

#include <QHostAddress>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QTreeView>

#include "app/UiText.h"
#include "app/WindowTexts.h"
#include "app/browser/ServerListFilter.h"
#include "app/browser/ServerListModel.h"
#include "client/ClientLaunch.h"
#include "discovery/Network.h"
#include "discovery/ServerQuery.h"
#include "discovery/ServerReply.h"
#include "discovery/SettingsKeys.h"
#include "gamefiles/CreatedFiles.h"
#include "gamefiles/LaunchScript.h"
#include "storage/IniFile.h"
#include "storage/Numbers.h"
#include "storage/SettingsFile.h"

// The client tab: the server search with its list, the favourites and the LAN segments, the
// connection settings and modes, and the connect button.

namespace fs = std::filesystem;

namespace velmora {

namespace {

using settings::kGameSettings;
using settings::kLocalNetSegments;
using settings::kProgSettings;
using settings::kServerTabs;

// A favourite as its line shows it: the server's name with its address, or the address alone
// when it was typed.
QString FavouriteLine(const std::string& name, const std::string& address) {
    if (name.empty() || name == address) {
        return ToUi(address);
    }
    return ToUi(name) + QStringLiteral(" \u2014 ") + ToUi(address);
}

// The values of a section in file order: the text after the first "=" of each line. A section
// without entries has none.
Lines SectionValues(const fs::path& file, std::string_view section) {
    Lines values;
    IniReadSectionValues(file, section, values);
    for (auto& value : values) {
        value = TextAfter("=", value);
    }
    return values;
}

}  // namespace

// A port held by another program (another launcher of another program folder, say) leaves the
// search off, and says why where the search is; everything else of the window works.
void TForm1::activateUdpEndpoint() {
    try {
        network_.activate();
    } catch (const discovery::PortTakenError& taken) {
        portTaken_ = {taken.port(), taken.reason()};
        browser_->setSearchOff();
        applySearchAvailability();
    }
}

QString TForm1::searchOffText() const {
    if (!portTaken_) {
        return {};
    }
    return said("SearchPortTaken")
        .arg(portTaken_->first)
        .arg(QString::fromStdString(portTaken_->second));
}

// With the search off, the controls that would query servers are off too, and say why.
void TForm1::applySearchAvailability() {
    const QString off = searchOffText();
    if (off.isEmpty()) {
        return;
    }
    for (QWidget* control :
         {static_cast<QWidget*>(btn9), static_cast<QWidget*>(btnRefresh),
          static_cast<QWidget*>(seFavouritesRefresh), static_cast<QWidget*>(seListRefresh)}) {
        control->setEnabled(false);
        control->setToolTip(off);
    }
    lblServerListNote->setText(off);
    lblServerListNote->show();
}

void TForm1::deactivateUdpEndpoint() {
    browser_->shutDown();
    network_.deactivate();
}

// Start-up: each favourite is listed and then queried, as a search queries it, each with its row
// in the server list from the start; so are the servers joined lately.
void TForm1::loadFavourites() {
    loadRecentServers();
    const std::vector<Favourite> favourites = giveFavouritesToBrowser();
    for (const auto& favourite : favourites) {
        auto* line = new QListWidgetItem(FavouriteLine(favourite.name, favourite.address));
        line->setData(Qt::UserRole, ToUi(favourite.address));
        lst5->addItem(line);
    }
    if (!portTaken_ && (!favourites.empty() || !recent_.empty())) {
        browser_->search({.emptyList = false});
    }
}

// The favourites as the settings file holds them now, which the browser asks from now on.
std::vector<Favourite> TForm1::giveFavouritesToBrowser() {
    Lines entries;
    IniReadSectionValues(settingsFile(), kServerTabs, entries);
    std::vector<Favourite> favourites;
    for (const auto& entry : entries) {
        const std::string address = TextAfter("=", entry);
        favourites.push_back(
            {discovery::NameOfFavouriteKey(TextBefore("=", entry), address), address});
    }
    browser_->setFavourites(favourites);
    return favourites;
}

void TForm1::loadSegments() {
    for (const auto& segment : SectionValues(settingsFile(), kLocalNetSegments)) {
        lst4->addItem(ToUi(segment));
    }
}

// Search: the list is emptied, then the status query goes to the typed address, or to the whole
// network and every host of every segment, and to every favourite. Replies are listed as they
// come, after this handler has returned.
// While a search runs (a timed refresh of the list too) the button says Stop, and a click stops.
// Joins the selected server, as a double-click on it does.
void TForm1::btnJoinClick() {
    if (const int server = currentServer(); server >= 0) {
        connectTo(server);
    }
}

void TForm1::showJoinButton() { btnJoin->setEnabled(currentServer() >= 0); }

// A new search of the typed address: one that runs is stopped first.
void TForm1::edt18ReturnPressed() {
    if (!rb6->isChecked()) {
        rb6->setChecked(true);
    }
    if (searchButtonStops_) {
        btn9Click();
    }
    btn9Click();
}

void TForm1::btn9Click() {
    if (portTaken_) {
        return;
    }
    if (searchButtonStops_) {
        browser_->stopSearch();
        showSearchButton(browser_->searching());
        return;
    }
    ServerBrowser::Search search;
    if (rb6->isChecked()) {
        search.typed = FromUi(edt18->text());
    } else if (rb7->isChecked()) {
        discovery::SearchTargets network;
        for (int row = 0; row < lst4->count(); ++row) {
            network.segments.push_back(FromUi(lst4->item(row)->text()));
        }
        search.sweep = discovery::TargetsOfSearch(network);
    } else if (rbInternet->isChecked()) {
        search.lists = serverListLines();
    }
    // With neither search mode checked, only the favourites are asked.
    giveFavouritesToBrowser();
    browser_->search(search);
    showSearchButton(true);
    showServerDetails();  // the list's reset takes the selection without telling
    lblServerListNote->hide();
    applySearchAvailability();
}

// A reply to a search or a refresh: listed as a new row, or written into the row of the same
// server (its address and host name), which is found whatever the list holds. The row is
// pinged; its Ping cell fills when the echo comes back. A full list takes no new servers, and
// says so once.
void TForm1::udpsrvr1UDPRead(const QByteArray& datagram, const QHostAddress& from, quint16 port) {
    const std::string_view bytes(datagram.constData(), static_cast<std::size_t>(datagram.size()));
    if (!discovery::IsReplyToQuery(bytes)) {
        return;  // not an answer to our query
    }
    // The search button is disabled while a reply is handled and enabled after it; within one
    // handler that is the same as enabling it.
    browser_->replyReceived(datagram, from, port);
    if (!btn9->isEnabled() && !portTaken_) {
        btn9->setEnabled(true);
    }
}

// Add favourites: every ticked row that the list shows, under its host name, with its address;
// with none ticked, the selected row.
void TForm1::btn12Click() {
    std::vector<int> servers;
    for (int row = 0; row < serverView().rowCount(); ++row) {
        const int server = serverView().sourceRow(row);
        if (serverList().server(server).ticked) {
            servers.push_back(server);
        }
    }
    if (servers.empty() && currentServer() >= 0) {
        servers.push_back(currentServer());
    }
    for (const int server : servers) {
        addFavouriteOfRow(server);
    }
}

// A server of the list, kept under its name and address; with the port its replies came from
// when that is a port it would not be asked on otherwise (a favourite typed with its own port),
// so that the favourite asks the server where it answers.
void TForm1::addFavouriteOfRow(int server) {
    const std::string address = favouriteAddressOfRow(server);
    const std::string name = serverList().server(server).reply.host;
    addFavourite(name, address);
    browser_->favouriteIsRow({name, address}, server);
}

std::string TForm1::favouriteAddressOfRow(int server) const {
    const ServerListModel::Server& entry = serverList().server(server);
    std::string address = FromUi(entry.address);
    if (entry.id && entry.queryPort != 0) {
        const std::string gameSpy = FromUi(edt14->text());
        const bool askedAnyway = std::to_string(entry.queryPort) == discovery::kDefaultQueryPort ||
                                 (IsPortText(gameSpy) && StrToInt(gameSpy) == entry.queryPort);
        if (!askedAnyway) {
            address += ":" + std::to_string(entry.queryPort);
        }
    }
    return address;
}

void TForm1::addFavourite(const std::string& name, const std::string& address) {
    const std::string key = discovery::FavouriteKey(name, address);
    writeNamedEntry(kServerTabs, key, address, discovery::TodaysFavouriteKey);
    // The same server, kept by an earlier version under its name alone, needs no second entry.
    Lines entries;
    IniReadSectionValues(settingsFile(), kServerTabs, entries);
    for (const auto& entry : entries) {
        const std::string stored = TextBefore("=", entry);
        if (stored != key && TextAfter("=", entry) == address &&
            discovery::NameOfFavouriteKey(stored, address) == name) {
            IniDeleteKey(settingsFile(), kServerTabs, stored);
        }
    }
    auto* line = new QListWidgetItem(FavouriteLine(name, address));
    line->setData(Qt::UserRole, ToUi(address));
    lst5->addItem(line);
    giveFavouritesToBrowser();
}

// A favourite by its typed address: a host name or an IPv4 address, with the port it answers
// queries on if the player gives one; stored under the address itself. Anything else is refused
// here, where it is typed, instead of failing every search later.
void TForm1::btnAddFavouriteAddressClick() {
    const std::string address = FromUi(edtFavouriteAddress->text().trimmed());
    if (address.empty()) {
        return;
    }
    if (!discovery::ParseQueryTarget(address)) {
        dialogs_.showMessage(
            said("AddressNotUnderstood").arg(edtFavouriteAddress->accessibleName(), ToUi(address)));
        return;
    }
    addFavourite(address, address);
    edtFavouriteAddress->clear();
}

void TForm1::btn13Click() {
    removeEntriesWithValue(kServerTabs, *lst5);
    giveFavouritesToBrowser();
}

// Add a segment: stored under "Segm_" and its text, and listed.
void TForm1::btn10Click() {
    if (edt19->text().isEmpty()) {
        return;
    }
    const std::string segment = FromUi(edt19->text());
    writeNamedEntry(kLocalNetSegments, discovery::SegmentKey(segment), segment,
                    discovery::TodaysSegmentKey);
    lst4->addItem(edt19->text());
}

void TForm1::btn11Click() { removeEntriesWithValue(kLocalNetSegments, *lst4); }

// An entry under a key made from a name. Entries that earlier versions stored under a name with
// capitals as it stands are given today's keys first, in their order: the settings file finds
// keys without regard to letter case, so the new entry would otherwise replace one of a name that
// differs only in case, and the same name added again would make a second entry.
void TForm1::writeNamedEntry(std::string_view section, const std::string& key,
                             std::string_view value,
                             std::optional<std::string> (*todaysKey)(std::string_view)) {
    Lines keys;
    IniReadSection(settingsFile(), section, keys);
    if (std::any_of(keys.begin(), keys.end(),
                    [&](const auto& stored) { return todaysKey(stored); })) {
        std::vector<std::pair<std::string, std::string>> entries;
        for (const auto& stored : keys) {
            entries.emplace_back(todaysKey(stored).value_or(stored),
                                 IniReadString(settingsFile(), section, stored, ""));
        }
        for (const auto& stored : keys) {
            IniDeleteKey(settingsFile(), section, stored);
        }
        for (const auto& [today, storedValue] : entries) {
            writeSetting(section, today, storedValue);
        }
    }
    writeSetting(section, key, value);
}

// Removing a line: every entry of the section with that value leaves the file, and the line
// leaves the list; other lines with the same text stay until the next start.
void TForm1::removeEntriesWithValue(std::string_view section, QListWidget& list) {
    const int row = HighlightedRow(list);
    if (row < 0) {
        return;
    }
    // A favourite's line shows its name too; its address is kept with it.
    const QVariant address = list.item(row)->data(Qt::UserRole);
    const std::string value =
        FromUi(address.isValid() ? address.toString() : list.item(row)->text());
    Lines keys;
    IniReadSection(settingsFile(), section, keys);
    lst6->clear();
    for (const auto& key : keys) {
        lst6->addItem(ToUi(key));
    }
    for (const auto& key : keys) {
        if (IniReadString(settingsFile(), section, key, "") == value) {
            IniDeleteKey(settingsFile(), section, key);
        }
    }
    delete list.takeItem(row);
}

// Connect: to the host typed in the parameters, or to the ticked servers of the list. The
// client's command line goes into its script in the game's bin folder, and the script runs
// hidden.
void TForm1::btn7Click() { connectTo(std::nullopt); }

// A missing input, shown at its field (on its tab) and said in the message box.
void TForm1::sayMissing(QWidget& field, i18n::MessageId missing) {
    for (QWidget* page = field.parentWidget(); page; page = page->parentWidget()) {
        if (const int tab = pgc1->indexOf(page); tab >= 0) {
            pgc1->setCurrentIndex(tab);
            break;
        }
    }
    missingInput_->show(field, message(missing));
    dialogs_.showMessage(message(missing));
}

// Connect to the server of one row of the list alone, as if it were the only one ticked (a
// double-click, Return, the row's menu), or as the connect button does: to the host typed in
// the parameters, or to the ticked servers that the list shows. A server that needs a password
// the player has not given asks for it, and a full one whether to join anyway.
void TForm1::connectTo(std::optional<int> onlyServer) {
    const bool byParameters = !onlyServer && rb9->isChecked();
    if (byParameters && edt5->text().isEmpty()) {
        sayMissing(*edt5, i18n::MessageIsIPInput);
        return;
    }
    std::optional<client::ClientLaunch> player = playerOfLaunch();
    if (!player) {
        return;
    }
    client::ClientLaunch launch = std::move(*player);
    RecentServer joined;  // as the servers joined lately keep it
    // Joining a server that takes no password with the Connect button empties the stored one; a
    // one-click join of a row only leaves it out of that join.
    bool forgetPassword = false;
    if (byParameters) {
        if (!checkNumberField("HostClient", *edt5, NumberField::AddressPort)) {
            return;
        }
        client::HostAndPort typed = client::SplitHostAndPort(FromUi(edt5->text()));
        launch.host = std::move(typed.host);
        launch.port = std::move(typed.port);
        joined = {.address = launch.host, .name = FromUi(edt5->text())};
    } else if (onlyServer && !serverList().server(*onlyServer).answered()) {
        // A favourite that has not answered: joined at its address, if the player wants to try.
        // Copies: the question runs the event loop, and the list changes meanwhile.
        const QString host = serverList().server(*onlyServer).host;
        const QString address = serverList().server(*onlyServer).address;
        if (!dialogs_.askYesNo(said("JoinSilentQuestion").arg(host, address))) {
            return;
        }
        launch.host = client::SplitHostAndPort(FromUi(address)).host;
        joined = {.address = favouriteAddressOfRow(*onlyServer),
                  .name = FromUi(serverList().server(*onlyServer).host)};
    } else {
        std::vector<int> servers;
        if (onlyServer) {
            servers.push_back(*onlyServer);
        } else {
            for (int row = 0; row < serverView().rowCount(); ++row) {
                servers.push_back(serverView().sourceRow(row));
            }
        }
        std::vector<client::ServerRow> rows;
        for (const int server : servers) {
            const ServerListModel::Server& entry = serverList().server(server);
            rows.push_back({onlyServer || entry.ticked, entry.reply.password, entry.reply.port,
                            FromUi(entry.address)});
        }
        const auto target = client::TargetOfRows(rows);
        if (!target) {
            // The Russian window's text is fixed; other languages say it in their own words.
            dialogs_.showMessage(russianWindow_ ? NoServerTickedText() : said("NoServerTicked"));
            return;
        }
        launch.host = target->host;
        launch.port = target->port;
        if (target->dropPassword) {
            launch.password.clear();
            forgetPassword = !onlyServer;
        }
        // A copy: the questions below run the event loop, and the replies that come meanwhile
        // change the list. After each, the server has to be in the list still.
        const ServerListModel::Server chosen = serverList().server(servers[target->row]);
        joined = {.address = favouriteAddressOfRow(servers[target->row]),
                  .name = chosen.reply.host};
        const auto stillListed = [this, &chosen] {
            if (serverList().rowOfKey(chosen.key) >= 0) {
                return true;
            }
            dialogs_.showMessage(said("JoinServerGone").arg(chosen.host));
            return false;
        };
        if (!target->dropPassword && chosen.reply.password == "1" && launch.password.empty()) {
            const std::optional<QString> typed =
                dialogs_.askPassword(said("JoinPasswordQuestion").arg(chosen.host));
            if (!typed || typed->isEmpty() || !stillListed()) {
                return;
            }
            edt7->setText(*typed);  // kept, as if typed into the field
            stopIfHandlerFailed();
            launch.password = FromUi(*typed);
        }
        if (chosen.stale &&
            !(dialogs_.askYesNo(said("JoinStaleQuestion").arg(chosen.host)) && stillListed())) {
            return;
        }
        const qlonglong players = ServerListModel::Number(chosen.reply.players);
        const qlonglong places = ServerListModel::Number(chosen.reply.maxPlayers);
        if (places > 0 && players >= places) {
            // Join all the same, wait for a slot and join then, or not.
            const int choice = dialogs_.askChoice(
                said("JoinFullQuestion").arg(chosen.host, chosen.text(ServerListModel::Players)),
                {said("ChoiceYes"), said("ChoiceWaitForSlot"), said("ChoiceNo")});
            if (choice == 1 && stillListed()) {
                watchServer(serverList().rowOfKey(chosen.key), ServerBrowser::WatchAim::Join);
            }
            if (choice != 0 || !stillListed()) {
                return;
            }
        }
    }
    launchClient(launch, forgetPassword, joined);
}

// A join at the host and game port that nothing in the window gives (a link's server that did
// not answer), with the player's name and password as Connect has them.
void TForm1::joinAddress(const std::string& host, std::uint16_t port) {
    std::optional<client::ClientLaunch> launch = playerOfLaunch();
    if (!launch) {
        return;
    }
    launch->host = host;
    launch->port = std::to_string(port);
    launchClient(*launch, false, {.address = host, .name = host + ":" + std::to_string(port)});
}

// The player's part of every join: the name and the password, with the game folder there to
// start it in; nothing, said at its field, where one is missing.
std::optional<client::ClientLaunch> TForm1::playerOfLaunch() {
    if (edt6->text().isEmpty()) {
        sayMissing(*edt6, i18n::MessageClientNickNameInput);
        return std::nullopt;
    }
    if (edt2->text().isEmpty()) {
        sayMissing(*edt2, i18n::MessageIsGameFolderInput);
        return std::nullopt;
    }
    client::ClientLaunch launch;
    launch.nickname = FromUi(edt6->text());
    launch.password = FromUi(edt7->text());
    return launch;
}

// The client started with its script, and the server kept among those joined lately.
void TForm1::launchClient(const client::ClientLaunch& launch, bool forgetPassword,
                          RecentServer joined) {
    const fs::path script =
        gamefiles::ScriptPath(gameFolder(), FromUi(edt10->text()), "BatNameClient");
    const std::string line = gamefiles::ScriptLine(client::ClientCommandLine(launch),
                                                   client::ClientCommandFields(launch), platform_);
    if (forgetPassword) {
        // The server takes no password: the stored one goes too.
        edt7->clear();
        stopIfHandlerFailed();
    }
    gamefiles::WriteScript(gameFolder(), script, line, "BatNameClient", createdFilesLog());
    refreshCreatedFiles();
    client::ClientLaunch shown = launch;
    if (!shown.password.empty()) {
        shown.password = kHiddenPassword;
    }
    if (startScript(script, false,
                    ToUi(launch.port ? launch.host + ":" + *launch.port : launch.host), {},
                    client::ClientCommandLine(shown))) {
        recordJoin(std::move(joined));
    }
}

// The Internet search sweeps no segment: their controls wait as the address search's do.
void TForm1::setSearchMode(bool byAddress, bool internet) {
    edt18->setEnabled(byAddress);
    for (QWidget* segments : {static_cast<QWidget*>(lst4), static_cast<QWidget*>(btn10),
                              static_cast<QWidget*>(btn11), static_cast<QWidget*>(edt19)}) {
        segments->setEnabled(!byAddress && !internet);
    }
}

void TForm1::setConnectMode(bool useFoundResults) {
    btn9->setEnabled(useFoundResults && !portTaken_);
    edt5->setEnabled(!useFoundResults);
    applyDisabledReasons();
}

void TForm1::edt5Change() {
    markNumberField(*edt5, NumberField::AddressPort);
    storeText(kGameSettings, "HostClient", *edt5);
}
void TForm1::edt6Change() { storeText(kGameSettings, "ClientName", *edt6); }
void TForm1::edt7Change() { storePassword(kProgSettings, "SrvPasswordFromClient", *edt7); }

void TForm1::rb6Click() {
    setSearchMode(true);
    writeSetting(kProgSettings, "IsFoundByIP", "1");
}

void TForm1::rb7Click() {
    setSearchMode(false);
    writeSetting(kProgSettings, "IsFoundByIP", "0");
}

void TForm1::rbInternetClick() {
    setSearchMode(false, true);
    writeSetting(kProgSettings, "IsFoundByIP", "2");
}

void TForm1::rb8Click() {
    setConnectMode(true);
    writeSetting(kProgSettings, "UseFoundResults", "1");
}

void TForm1::rb9Click() {
    setConnectMode(false);
    writeSetting(kProgSettings, "UseFoundResults", "0");
}

}  // namespace velmora
