#include "app/TForm1.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <functional>
#include "app/TextKeyTable.h"
#include "app/UiText.h"
#include "app/browser/ServerListFilter.h"
#include "app/browser/ServerListModel.h"
#include "discovery/ServerStatus.h"
#include "discovery/StatusColumns.h"
#include "server/GameModeRules.h"

// The selected server's details: its players (by score, friends and the players looked for in
// bold), its teams and its rules under readable names, rebuilt only when its reply changes.

namespace velmora {

namespace {

// The values of a players' or teams' table in the order of its columns; a player's team by the
// team's name.
std::vector<std::vector<std::string>> ShownRows(const discovery::StatusTable& table,
                                                const std::vector<discovery::StatusColumn>& columns,
                                                const discovery::StatusTable& teams) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& values : table.rows) {
        std::vector<std::string>& row = rows.emplace_back();
        for (const auto& column : columns) {
            std::string value = column.field < values.size() ? values[column.field] : std::string();
            if (column.kind == discovery::StatusColumnKind::Team) {
                value = discovery::TeamName(teams, value);
            }
            row.push_back(std::move(value));
        }
    }
    return rows;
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

// The rules the game is known to send under readable names, the key the server sent in each
// name's tip; other keys as they came.
void NameRules(QTableWidget& table, const std::vector<std::string>& keys,
               const std::function<QString(std::string_view)>& nameOf) {
    for (int row = 0; row < table.rowCount() && row < static_cast<int>(keys.size()); ++row) {
        QTableWidgetItem* item = table.item(row, 0);
        const std::string& key = keys[static_cast<std::size_t>(row)];
        const QString name = nameOf(key);
        if (!item || name.isEmpty()) {
            continue;
        }
        if (item->text() != name) {
            item->setText(name);
        }
        item->setToolTip(ToUi(key));
    }
}

// The players whose names hold the text looked for, and the player's friends, are shown in bold.
void MarkPlayers(QTableWidget& table, const discovery::StatusTable& players, const QString& text,
                 const QStringList& friends) {
    const auto name = discovery::PlayerNameField(players);
    for (int row = 0; row < table.rowCount(); ++row) {
        const auto& values = players.rows[static_cast<std::size_t>(row)];
        const bool named = name && *name < values.size();
        const bool match = named && ((!text.isEmpty() && PlayerNameHolds(values[*name], text)) ||
                                     friends.contains(ToUi(values[*name]), Qt::CaseInsensitive));
        for (int cell = 0; cell < table.columnCount(); ++cell) {
            if (QTableWidgetItem* item = table.item(row, cell);
                item && item->font().bold() != match) {
                QFont font = item->font();
                font.setBold(match);
                item->setFont(font);
            }
        }
    }
}

}  // namespace

// A rule's readable name in the window's language, or nothing for a key the game is not known
// to send.
QString TForm1::ruleName(std::string_view key) const {
    static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {"hostname", "RuleHostname"},     {"mapname", "RuleMapname"},
        {"gamever", "RuleGamever"},       {"numplayers", "RuleNumplayers"},
        {"maxplayers", "RuleMaxplayers"}, {"gametype", "RuleGametype"},
        {"gamemode", "RuleGamemode"},     {"password", "RulePassword"},
        {"hostport", "RuleHostport"},     {"dedicated", "RuleDedicated"},
    };
    const std::string_view text = TextKeyOf(kNames, key);
    return text.empty() ? QString() : saidByKey(text).value_or(QString());
}

// A column of the details: the known ones under the window's captions, others by their name.
QString TForm1::columnCaption(const discovery::StatusColumn& column) const {
    switch (column.kind) {
        case discovery::StatusColumnKind::Name:
            return said("ColumnName");
        case discovery::StatusColumnKind::Score:
            return said("ColumnScore");
        case discovery::StatusColumnKind::Deaths:
            return said("ColumnDeaths");
        case discovery::StatusColumnKind::Ping:
            return said("ColumnPing");
        case discovery::StatusColumnKind::Team:
            return said("ColumnTeam");
        case discovery::StatusColumnKind::Other:
            break;
    }
    return ToUi(column.name);
}

// The players and the rules that the selected server sent with its latest reply. Rebuilt only
// when another server is selected or its reply's bytes changed: echoes and replies that repeat
// themselves leave the tables, their selection and their scrolling alone.
void TForm1::showServerDetails() {
    const int server = currentServer();
    if (server < 0) {
        serverList().keepWhole(-1);
        if (shownDetails_.any) {
            FillTable(*tblPlayers, {}, {});
            FillTable(*tblTeams, {}, {});
            FillTable(*tblRules, {}, {});
            shownDetails_ = {};
        }
        return;
    }
    serverList().keepWhole(server);
    const ServerListModel::Server& entry = serverList().server(server);
    const bool sameServer = shownDetails_.any && shownDetails_.row == entry.key;
    if (sameServer && shownDetails_.reply == entry.datagram) {
        return;
    }
    const bool askForWhole = !sameServer && entry.cut;
    shownDetails_ = {entry.key, entry.datagram, true};
    discovery::ServerStatus status = discovery::DecodeServerStatus(std::string_view(
        shownDetails_.reply.constData(), static_cast<std::size_t>(shownDetails_.reply.size())));
    discovery::SortPlayersByScore(status.players);
    auto playerColumns = discovery::PlayerColumns(status.players);
    // A mode without teams (deathmatch) shows none.
    const std::string_view deathmatch = server::ModeCode(server::Deathmatch);
    const bool teamless = entry.reply.type == deathmatch;
    if (teamless) {
        std::erase_if(playerColumns, [](const discovery::StatusColumn& column) {
            return column.kind == discovery::StatusColumnKind::Team;
        });
    }
    tabServerDetails->setTabVisible(tabServerDetails->indexOf(tsTeams), !teamless);
    const auto teamColumns = discovery::TeamColumns(status.teams);
    const auto captions = [this](const std::vector<discovery::StatusColumn>& columns) {
        QStringList texts;
        for (const auto& column : columns) {
            texts << columnCaption(column);
        }
        return texts;
    };
    std::vector<std::vector<std::string>> rules;
    for (const auto& [key, value] : status.rules) {
        rules.push_back({key, value});
    }
    std::vector<std::string> ruleKeys;
    for (auto& rule : rules) {
        ruleKeys.push_back(rule[0]);
    }
    for (QTableWidget* table : {tblPlayers, tblTeams, tblRules}) {
        if (!sameServer) {
            table->clearSelection();
            table->scrollToTop();
        }
    }
    FillTable(*tblPlayers, captions(playerColumns),
              ShownRows(status.players, playerColumns, status.teams));
    FillTable(*tblTeams, captions(teamColumns), ShownRows(status.teams, teamColumns, {}));
    MarkPlayers(*tblPlayers, status.players, edtPlayerFilter->text().trimmed(), entry.friends);
    FillTable(*tblRules, {said("RulesKey"), said("RulesValue")}, rules);
    NameRules(*tblRules, ruleKeys, [this](std::string_view key) { return ruleName(key); });
    if (!sameServer) {
        tblPlayers->resizeColumnsToContents();
        tblTeams->resizeColumnsToContents();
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

}  // namespace velmora
