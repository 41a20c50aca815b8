#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "discovery/ServerId.h"
#include "discovery/ServerReply.h"

namespace velmora {

// The server list: one row per server, as the replies to the status query fill it, each with the
// round-trip time of the latest echo sent for it. A server is its ServerId: two servers that
// report the same name from different addresses are two rows, one server that answers on both
// query ports is one, and a server that renames itself keeps its row. Beside them stand the rows
// that wait for a server not yet heard (a favourite's), known by a key of their own until the
// server answers. Rows are found by these, by their own key and echoes by their id through hashes,
// so that a reply costs the same however many rows there are. Rows stay in the order they came;
// the view sorts and filters them through ServerListFilter.
class ServerListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // The Host text, then cells 0 to 7.
    enum Column { Host = 0, Map, Version, Players, Type, Password, Port, Ping, Address };
    static constexpr int kColumns = 9;

    // Beyond this many servers the list would be of no use to anyone and its memory unbounded:
    // replies from further servers are left out.
    static constexpr int kRowLimit = 10000;

    // What a row keeps, so that the list's memory is bounded whatever servers send: each shown
    // value up to this many bytes (longer names are of no use to anyone), and the reply's bytes,
    // for the players and rules, up to this many, except for the selected server, which keeps
    // its replies whole. Under 4 KB a row, 40 MB for a full list, whatever servers send.
    static constexpr std::size_t kShownValueBytes = 128;
    static constexpr qsizetype kKeptReplyBytes = 2048;

    // The sort key of the numeric columns for a cell that holds no number ("n/a", empty).
    static constexpr qlonglong kNoNumber = -1;

    // A cell's text as a number: one to nine decimal digits, or kNoNumber.
    static qlonglong Number(std::string_view text);

    // Roles beside Qt's: the column's sort key, a number for Players, Port and Ping.
    static constexpr int SortRole = Qt::UserRole + 1;
    // The code of the server's country (see Countries), in every column.
    static constexpr int CountryRole = Qt::UserRole + 2;

    // What a Ping cell measured by the query's round trip starts with.
    static constexpr QChar kRoundTripMark = u'~';

    // What a Ping cell holds besides a time.
    static constexpr int kNoPingYet = -1;
    static constexpr int kNoEcho = -2;  // no echo can be sent from this process

    // Where a row stands beside its values: a server that answered, or a favourite that has not
    // (yet): asked and waited for, silent, or a name that does not resolve.
    enum class Standing { Listed, Waiting, NoReply, NameNotFound };

    // What the rows say of a favourite that has not answered, in the window's language;
    // `lastAnswered` holds "%1" for the time of its last answer.
    struct StandingTexts {
        QString waiting = QStringLiteral("waiting…");
        QString noReply = QStringLiteral("no reply");
        QString nameNotFound = QStringLiteral("name not found");
        QString lastAnswered = QStringLiteral("last answer %1");
        QString roundTrip = QStringLiteral("round trip of the query, no echo came back");
        QString noPing = QStringLiteral("n/a");  // the echo went unanswered
        QString fromList = QStringLiteral("as the server list has it");
        QString lan = QStringLiteral("LAN");  // a server on a private network or this machine
        QString tick = QStringLiteral("Connect joins the ticked server");  // the Host cell's box
        QString locked = QStringLiteral("A password is needed");           // the Pwd cell's lock
        QString full = QStringLiteral("The server is full");
        QString watched = QStringLiteral("Watched for a free slot");
        QString friendsHere = QStringLiteral("Friends here: %1");
        QHash<QString, QString> maps;       // the maps' names by the ids servers send
        QHash<QString, QString> modes;      // the modes' names by the codes servers send
        QHash<QString, QString> countries;  // names by code; a code without one shows itself
    };

    struct Server {
        discovery::ServerReply reply;  // the shown values, bytes as received
        QString host;                  // the Host text, kept for sorting
        QString address;  // the replies' sender (cell 7), or a waiting favourite's as stored
        QString country;  // of the address: its code, Countries::kLan, or empty
        // Who the server is; nothing for a row that waits for a server not yet heard.
        std::optional<discovery::ServerId> id;
        std::uint16_t queryPort = 0;  // the port its replies come from, to ask it on; 0: not known
        std::uint64_t key = 0;        // the row's own, which stays whatever the row shows
        std::string waitsAs;          // the key of the row while it waits for its server
        QByteArray datagram;          // the latest reply, with its rules, players and teams
        bool cut = false;             // its end was not kept
        bool ticked = false;
        int echo = 0;  // the id of the latest echo sent for the row; 0: none out
        int ping = kNoPingYet;
        int queryPing = -1;  // the round trip of the query it answered last, in ms; -1: none
        Standing standing = Standing::Listed;
        bool stale = false;  // did not answer the latest refresh of the whole list
        unsigned round = 0;  // the refresh of the whole list it answered last
        QDateTime lastAnswered;

        QStringList friends;    // the player's friends among its players, by their names
        bool replied = false;   // holds a server's reply; a favourite's row before it has none
        bool fromList = false;  // shows what a master's list said of the server, not yet its own

        bool answered() const { return replied; }
        // As many players as places, as it or its list says.
        bool full() const;
        // Whether the Ping cell shows the query's round trip: no echo came back.
        bool pingByRoundTrip() const;
        // The ping the cell shows, in milliseconds; negative: none.
        int shownPing() const { return pingByRoundTrip() ? queryPing : ping; }

        // What the column shows.
        QString text(int column) const;
    };

    explicit ServerListModel(QObject* parent = nullptr);

    // Who sent a reply: the server, the port the reply came from and the address as shown.
    struct Sender {
        discovery::ServerId id;
        std::uint16_t queryPort = 0;
        QString address;
    };
    // Its sender, from the address and query port and what the reply reports.
    static Sender SenderOf(std::uint32_t address, std::uint16_t queryPort,
                           const discovery::ServerReply& reply);

    // A reply (decoded, and its bytes) from its sender: written into the server's row, or into a
    // new row. The row, or -1 when the reply would need a new row and the list is full. A row
    // that waited for this reply (`waiting`) becomes the server's row, or gives way to the row the
    // server has already. `round` marks the row as answering that refresh of the whole list.
    int merge(discovery::ServerReply reply, const QByteArray& datagram, const Sender& from,
              int waiting = -1, unsigned round = 0);

    // A row that waits for a server not yet heard, under `key` (a favourite's: its name and its
    // address), showing the name and the address until the server answers. An existing row of the
    // key keeps its values. -1 when the list is full.
    int addWaiting(const std::string& key, const std::string& name, const QString& address,
                   Standing standing);
    // A row for a server a master's list gave with its values, shown as the list has them, under
    // `key`, until the server's own reply replaces them. -1 when the list is full.
    int addListed(const std::string& key, const discovery::ServerReply& values,
                  const QString& address);
    void setStanding(int row, Standing standing);
    // The friends the row's latest reply names among its players.
    void setFriends(int row, const QStringList& friends);

    // Which servers are watched for a free slot, and which rows are favourites', as whoever
    // keeps them says: their Players cells show the one, their Host cells a star for the other.
    // `marksChanged` redraws those cells after either changes.
    std::function<bool(const discovery::ServerId&)> watched;
    std::function<bool(int row)> favourite;
    // Whether the row's server is one joined lately, and what its Host cell's tip says of that.
    std::function<bool(int row)> recent;
    std::function<QString(int row)> recentNote;
    void marksChanged();
    void setQueryPing(int row, int milliseconds);
    // When the row's server last answered, for a row that waits for it again.
    void setLastAnswered(int row, const QDateTime& when);
    // Rows that answered no refresh of the whole list since `round` began are dimmed.
    void markStaleBefore(unsigned round);
    void setStandingTexts(const StandingTexts& texts);
    const StandingTexts& standingTexts() const { return texts_; }

    // An echo about to be sent for the row: its id. The row's Ping cell is empty until
    // finishEcho() is given that id; an earlier echo of the row no longer counts.
    int startEcho(int row);
    void finishEcho(int echo, int milliseconds);
    // No echo can be sent from this process: the cell says so.
    void setNoEcho(int row);

    // The row whose replies are kept whole from now on (the selected server's), or -1.
    void keepWhole(int row) { wholeRow_ = row; }

    void clear();
    bool full() const { return static_cast<int>(servers_.size()) >= kRowLimit; }

    const Server& server(int row) const { return servers_[static_cast<std::size_t>(row)]; }
    // The row of the server, of the row that waits under the key, of the row's own key; or -1.
    int rowOf(const discovery::ServerId& id) const;
    int rowWaitingAs(const std::string& key) const;
    int rowOfKey(std::uint64_t key) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // How many rows hold a server's reply.
    int answeredCount() const { return answered_; }

private:
    void rowChanged(int row, int first, int last);
    void removeServer(int row);
    QString standingText(const Server& server) const;
    bool isWatched(const Server& server) const;
    // A cell's tip without the country's name.
    QString cellTip(const Server& server, const QModelIndex& index) const;

    int newRow(Server server);

    std::vector<Server> servers_;
    std::unordered_map<std::uint64_t, int> rowsByServer_;  // by the ServerId's key
    std::unordered_map<std::string, int> rowsWaiting_;     // by the key they wait under
    std::unordered_map<std::uint64_t, int> rowsByKey_;     // by the row's own key
    QHash<int, int> rowsByEcho_;
    std::uint64_t lastKey_ = 0;
    int lastEcho_ = 0;
    int wholeRow_ = -1;
    int answered_ = 0;
    StandingTexts texts_;
};

}  // namespace velmora
