#include "app/TForm1.h"

#include <QHostAddress>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

#include "app/ServerListItem.h"
#include "app/UiText.h"
#include "app/WindowTexts.h"
#include "client/ClientLaunch.h"
#include "discovery/Network.h"
#include "discovery/QuerySequence.h"
#include "discovery/ServerQuery.h"
#include "discovery/ServerReply.h"
#include "discovery/SettingsKeys.h"
#include "gamefiles/CreatedFiles.h"
#include "gamefiles/LaunchScript.h"
#include "storage/IniFile.h"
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

// The columns of the server list: the Host text, then cells 0 to 7.
enum Column { Host = 0, Map, Version, Players, Type, Password, Port, Ping, Address };

// What a Ping cell shows when this process cannot send echoes.
const QString kNoPing = QStringLiteral("n/a");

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

void TForm1::activateUdpEndpoint() { network_.activate(); }

void TForm1::deactivateUdpEndpoint() {
    querySequence_->stop();
    network_.deactivate();
}

// Start-up: each favourite is listed and then queried, as a search queries it.
void TForm1::loadFavourites() {
    std::vector<discovery::QueryDatagram> datagrams;
    for (const auto& favourite : SectionValues(settingsFile(), kServerTabs)) {
        lst5->addItem(ToUi(favourite));
        const auto queries = discovery::QueryDatagrams({favourite}, FromUi(edt14->text()));
        datagrams.insert(datagrams.end(), queries.begin(), queries.end());
    }
    querySequence_->start(std::move(datagrams));
}

void TForm1::loadSegments() {
    for (const auto& segment : SectionValues(settingsFile(), kLocalNetSegments)) {
        lst4->addItem(ToUi(segment));
    }
}

// Search: the list is emptied, then the status query goes to the typed address, or to the whole
// network and every host of every segment, and to every favourite. Replies are listed as they
// come, after this handler has returned.
void TForm1::btn9Click() {
    lv1->clear();
    discovery::SearchTargets search;
    search.favourites = SectionValues(settingsFile(), kServerTabs);
    search.byAddress = rb6->isChecked();
    search.address = FromUi(edt18->text());
    for (int row = 0; row < lst4->count(); ++row) {
        search.segments.push_back(FromUi(lst4->item(row)->text()));
    }
    // With neither search mode checked, only the favourites are asked.
    const Lines targets = search.byAddress || rb7->isChecked() ? discovery::TargetsOfSearch(search)
                                                               : search.favourites;
    querySequence_->start(discovery::QueryDatagrams(targets, FromUi(edt14->text())));
}

// A reply: listed as a new row, or written into every row that carries the same host name. Each
// listed or updated row is pinged; its Ping cell fills when the echo comes back.
void TForm1::udpsrvr1UDPRead(const QByteArray& datagram, const QHostAddress& from) {
    const std::string_view bytes(datagram.constData(), static_cast<std::size_t>(datagram.size()));
    if (!discovery::IsReplyToQuery(bytes)) {
        return;  // not an answer to our query
    }
    btn9->setEnabled(false);
    const discovery::ServerReply reply = discovery::DecodeServerReply(bytes);
    const QString host = ToUi(reply.host);
    const QStringList cells = {
        ToUi(reply.map),  ToUi(reply.version),  ToUi(reply.players + "/" + reply.maxPlayers),
        ToUi(reply.type), ToUi(reply.password), ToUi(reply.port),
    };
    std::vector<QTreeWidgetItem*> matching;
    for (int i = 0; i < lv1->topLevelItemCount(); ++i) {
        if (lv1->topLevelItem(i)->text(Host) == host) {
            matching.push_back(lv1->topLevelItem(i));
        }
    }
    if (matching.empty()) {
        auto* row = new ServerListItem();
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(Host, Qt::Unchecked);
        for (int column = Map; column <= Address; ++column) {
            row->setTextAlignment(column, Qt::AlignCenter);
        }
        row->setText(Address, from.toString());
        row->setText(Host, host);
        lv1->addTopLevelItem(row);
        matching.push_back(row);
    }
    for (QTreeWidgetItem* row : matching) {
        for (int column = Map; column <= Port; ++column) {
            row->setText(column, cells[column - Map]);
        }
        pingRow(*row, from);
    }
    btn9->setEnabled(true);
}

// One echo to the address; the row shows the round-trip time of the echo sent for its latest
// update, or that no echo can be sent from here.
void TForm1::pingRow(QTreeWidgetItem& row, const QHostAddress& address) {
    const int echo = ++lastEcho_;
    row.setData(Ping, Qt::UserRole, echo);
    row.setText(Ping, QString());
    const bool sent = network_.echo(address, this, [this, echo](int milliseconds) {
        for (int i = 0; i < lv1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* candidate = lv1->topLevelItem(i);
            if (candidate->data(Ping, Qt::UserRole).toInt() == echo) {
                candidate->setText(Ping, QString::number(milliseconds));
            }
        }
    });
    if (!sent) {
        row.setText(Ping, kNoPing);
    }
}

// Add favourites: every ticked row, under its host name, with its address.
void TForm1::btn12Click() {
    for (int i = 0; i < lv1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = lv1->topLevelItem(i);
        if (row->checkState(Host) != Qt::Checked) {
            continue;
        }
        writeNamedEntry(kServerTabs, discovery::FavouriteKey(FromUi(row->text(Host))),
                        FromUi(row->text(Address)), discovery::TodaysFavouriteKey);
        lst5->addItem(row->text(Address));
    }
}

void TForm1::btn13Click() { removeEntriesWithValue(kServerTabs, *lst5); }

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
    const std::string value = FromUi(list.item(row)->text());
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
void TForm1::btn7Click() {
    const bool byParameters = rb9->isChecked();
    if (byParameters && edt5->text().isEmpty()) {
        dialogs_.showMessage(message(i18n::MessageIsIPInput));
        return;
    }
    if (edt6->text().isEmpty()) {
        dialogs_.showMessage(message(i18n::MessageClientNickNameInput));
        return;
    }
    if (edt2->text().isEmpty()) {
        dialogs_.showMessage(message(i18n::MessageIsGameFolderInput));
        return;
    }
    client::ClientLaunch launch;
    launch.nickname = FromUi(edt6->text());
    launch.password = FromUi(edt7->text());
    bool dropPassword = false;
    if (byParameters) {
        client::HostAndPort typed = client::SplitHostAndPort(FromUi(edt5->text()));
        launch.host = std::move(typed.host);
        launch.port = std::move(typed.port);
    } else {
        std::vector<client::ServerRow> rows;
        for (int i = 0; i < lv1->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = lv1->topLevelItem(i);
            rows.push_back({item->checkState(Host) == Qt::Checked, FromUi(item->text(Password)),
                            FromUi(item->text(Port)), FromUi(item->text(Address))});
        }
        const auto target = client::TargetOfRows(rows);
        if (!target) {
            dialogs_.showMessage(NoServerTickedText());
            return;
        }
        launch.host = target->host;
        launch.port = target->port;
        dropPassword = target->dropPassword;
        if (dropPassword) {
            launch.password.clear();
        }
    }
    const fs::path script =
        gamefiles::ScriptPath(gameFolder(), FromUi(edt10->text()), "BatNameClient");
    const std::string line = gamefiles::ScriptLine(client::ClientCommandLine(launch),
                                                   client::ClientCommandFields(launch), platform_);
    if (dropPassword) {
        // The server takes no password: the stored one goes too.
        edt7->clear();
        stopIfHandlerFailed();
    }
    gamefiles::WriteScript(gameFolder(), script, line, "BatNameClient");
    gamefiles::RecordCreatedFile(createdFilesLog(), script);
    refreshCreatedFiles();
    runScript(script);
}

void TForm1::setSearchMode(bool byAddress) {
    edt18->setEnabled(byAddress);
    for (QWidget* segments : {static_cast<QWidget*>(lst4), static_cast<QWidget*>(btn10),
                              static_cast<QWidget*>(btn11), static_cast<QWidget*>(edt19)}) {
        segments->setEnabled(!byAddress);
    }
}

void TForm1::setConnectMode(bool useFoundResults) {
    btn9->setEnabled(useFoundResults);
    edt5->setEnabled(!useFoundResults);
}

void TForm1::edt5Change() { storeText(kGameSettings, "HostClient", *edt5); }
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

void TForm1::rb8Click() {
    setConnectMode(true);
    writeSetting(kProgSettings, "UseFoundResults", "1");
}

void TForm1::rb9Click() {
    setConnectMode(false);
    writeSetting(kProgSettings, "UseFoundResults", "0");
}

}  // namespace velmora
