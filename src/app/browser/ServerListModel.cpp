/*
 * Holds the rows of the server list, both servers that answered and those still waited for, and
 * gives the view their texts, colours, tips and sort values. A row starts in newRow, under a
 * waiting key (addWaiting, addListed) or under a server's id (merge); merge can also turn a
 * waiting row into the server's own. Rows are found through maps from id, waiting key, row key and
 * echo number to row number, and removeServer has to keep these in step with servers_. Changes
 * reach the view through the model's signals, so a row altered without one stays as it was on the
 * screen.
 */
#include "app/browser/ServerListModel.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLocale>

#include <algorithm>

#include "app/UiText.h"
#include "app/browser/Countries.h"
#include "app/browser/ListIcons.h"
#include "app/widgets/GridDelegate.h"
#include "app/widgets/PlainToolTips.h"

namespace velmora {

namespace {

// What a Ping cell shows when this process cannot send echoes.
const QString kNoPing = QStringLiteral("n/a");

// An echo that waited this long got no reply.
constexpr int kEchoWait = 3000;

// The text of rows that did not answer: dimmed, yet readable on the list's background.
const QColor kDimmed(0x5f, 0x5f, 0x5f);
const QColor kFull(0xa0, 0x1c, 0x1c);  // a full server's count

// A ping by its band: good (under 100 ms), fair (under 200 ms), poor; dark enough to read on
// the list's light rows.
QColor PingColour(int milliseconds) {
    // The bounds belong to the worse band: 99 is good, 100 fair, 200 poor. A negative value would
    // pass for good, so data() asks for a ping of 0 or more first.
    if (milliseconds < 100) {
        return {0x1b, 0x7a, 0x2e};
    }
    if (milliseconds < 200) {
        return {0x9a, 0x67, 0x00};
    }
    return {0xb0, 0x20, 0x20};
}

// In the order of the columns, as headerData takes the caption by the section's number.
const char* const kCaptions[ServerListModel::kColumns] = {"Host", "Map",  "Ver",  "Players", "Type",
                                                          "Pwd",  "Port", "Ping", "IP"};

}  // namespace

// Takes digits alone: "16" gives 16, while "", "-1" and "16 " give kNoNumber. With at most nine
// digits the value stays below 1000000000, so stoll cannot throw on what a server sent.
qlonglong ServerListModel::Number(std::string_view text) {
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return kNoNumber;
    }
    return std::stoll(std::string(text));
}

ServerListModel::ServerListModel(QObject* parent) : QAbstractTableModel(parent) {}

// The cell's text from the values as sent, without translation. Besides the display, the tips, the
// text sort and the filter's map search read it.
QString ServerListModel::Server::text(int column) const {
    switch (column) {
        case Host:
            return host;
        case Map:
            return ToUi(reply.map);
        case Version:
            return ToUi(reply.version);
        case Players:
            // A favourite that has not answered has no count to show.
            return answered() || fromList ? ToUi(reply.players + "/" + reply.maxPlayers)
                                          : QString();
        case Type:
            return ToUi(reply.type);
        case Password:
            return ToUi(reply.password);
        case Port:
            return ToUi(reply.port);
        case Ping:
            // The query's own round trip stands in for the echo, with a mark that tells the two
            // apart.
            if (pingByRoundTrip()) {
                return kRoundTripMark + QString::number(queryPing);
            }
            return ping == kNoEcho ? kNoPing : ping < 0 ? QString() : QString::number(ping);
        case Address:
            return address;
        default:
            return {};
    }
}

// Asks for an answer or a list's values first, as a row without either has no count to go by. More
// players than places is full too: 17 of 16.
bool ServerListModel::Server::full() const {
    const qlonglong count = Number(reply.players);
    const qlonglong places = Number(reply.maxPlayers);
    return (answered() || fromList) && count != kNoNumber && places > 0 && count >= places;
}

bool ServerListModel::Server::pingByRoundTrip() const {
    // An echo of kEchoWait or longer counts as none. With a queryPing of 80, a ping of 3000 gives
    // way to the 80, while a ping of 45 is kept.
    return queryPing >= 0 && (ping == kNoEcho || ping >= kEchoWait);
}

// Reads the port out of the reply, so it has to run before the reply is moved into merge.
ServerListModel::Sender ServerListModel::SenderOf(std::uint32_t address, std::uint16_t queryPort,
                                                  const discovery::ServerReply& reply) {
    return {discovery::IdOfServer(address, queryPort, reply.port), queryPort,
            QString::fromStdString(discovery::DottedIPv4(address))};
}

// Callers check full() and look for an existing row first: emplace leaves an entry that is already
// there alone, so a second row for the same server could not be found by its id. The maps are
// filled before the move, which empties the server they read from.
int ServerListModel::newRow(Server server) {
    const int row = static_cast<int>(servers_.size());
    beginInsertRows({}, row, row);
    server.key = ++lastKey_;
    rowsByKey_.emplace(server.key, row);
    if (server.id) {
        rowsByServer_.emplace(server.id->key(), row);
    } else {
        rowsWaiting_.emplace(server.waitsAs, row);
    }
    servers_.push_back(std::move(server));
    endInsertRows();
    return row;
}

// Puts a reply into the server's row and returns that row, or -1 if the list is full. Say row 4
// waits for it: if the server has no row yet, row 4 becomes its row; if it has row 7, row 4 is
// removed and the server is then at row 6. Row numbers the caller held from before may therefore
// be out of date.
int ServerListModel::merge(discovery::ServerReply reply, const QByteArray& datagram,
                           const Sender& from, int waiting, unsigned round) {
    // Bounds what a row stores and shows, however long the values sent are. The host is compared
    // further down in this shortened form.
    for (std::string* value : {&reply.host, &reply.map, &reply.version, &reply.players,
                               &reply.maxPlayers, &reply.type, &reply.password, &reply.port}) {
        if (value->size() > kShownValueBytes) {
            value->resize(kShownValueBytes);
        }
    }
    int row = rowOf(from.id);
    // A waiting row that has an id by now belongs to another server and is left alone. A negative
    // number means no row waited.
    if (waiting >= 0 && waiting < rowCount() && waiting != row &&
        !servers_[static_cast<std::size_t>(waiting)].id) {
        if (row < 0) {
            // The waiting row becomes the server's.
            Server& found = servers_[static_cast<std::size_t>(waiting)];
            // Erased before the key is cleared, as the entry is found by that key. From here on
            // the row is found by its id alone.
            rowsWaiting_.erase(found.waitsAs);
            found.waitsAs.clear();
            found.id = from.id;
            rowsByServer_.emplace(from.id.key(), waiting);
            row = waiting;
        } else {
            removeServer(waiting);
            // The removal may have moved the server's row up, so its number is looked up again.
            row = rowOf(from.id);
        }
    }
    if (row < 0) {
        // A full list still updates the servers it has; it just takes no new ones.
        if (full()) {
            return -1;
        }
        Server server;
        server.id = from.id;
        row = newRow(std::move(server));
    }
    // Taken after the steps above, as adding or removing a row can move the elements and leave an
    // earlier reference dangling.
    Server& server = servers_[static_cast<std::size_t>(row)];
    // Counts a row once, however many replies it gets; removeServer takes it off again.
    if (!server.replied) {
        server.replied = true;
        ++answered_;
    }
    // The text is converted again just for a new name. This compares with the previous reply, so
    // it has to come before the new one is moved in.
    if (server.host.isEmpty() || server.reply.host != reply.host) {
        server.host = ToUi(reply.host);
    }
    // The country depends on the address alone, so a repeated reply from the same address skips
    // the lookup once the country is no longer null.
    if (server.address != from.address || server.country.isNull()) {
        server.address = from.address;
        server.country = Countries::Carried().countryOf(server.address);
    }
    // A sender without a query port leaves the known one in place.
    if (from.queryPort != 0) {
        server.queryPort = from.queryPort;
    }
    server.reply = std::move(reply);
    server.fromList = false;
    // The one row in wholeRow_ keeps its datagram in full; the others keep the first
    // kKeptReplyBytes, and cut records that something is missing.
    server.cut = row != wholeRow_ && datagram.size() > kKeptReplyBytes;
    server.datagram = server.cut ? datagram.left(kKeptReplyBytes) : datagram;
    server.standing = Standing::Listed;
    server.stale = false;
    // A late reply to an earlier round does not set the row back: answered in round 5, then again
    // for round 4, it stays at 5 and markStaleBefore(5) passes it by.
    server.round = std::max(server.round, round);
    server.lastAnswered = QDateTime::currentDateTimeUtc();  // shown in local time
    rowChanged(row, Host, Address);
    return row;
}

// Returns the row that waits under the key, adding one if there is none, or -1 if the list is
// full. For a row already there just the standing changes; its name and address stay.
int ServerListModel::addWaiting(const std::string& key, const std::string& name,
                                const QString& address, Standing standing) {
    int row = rowWaitingAs(key);
    if (row >= 0) {
        setStanding(row, standing);
        return row;
    }
    if (full()) {
        return -1;
    }
    Server server;
    server.reply.host = name.size() > kShownValueBytes ? name.substr(0, kShownValueBytes) : name;
    server.host = ToUi(server.reply.host);
    server.address = address;
    server.country = Countries::Carried().countryOf(address);
    server.standing = standing;
    server.waitsAs = key;
    return newRow(std::move(server));
}

// Fills a waiting row with the values a list gave for the server, to show until it answers itself:
// merge then replaces them and clears fromList.
int ServerListModel::addListed(const std::string& key, const discovery::ServerReply& values,
                               const QString& address) {
    const int row = addWaiting(key, values.host, address, Standing::Waiting);
    if (row < 0) {
        return row;
    }
    Server& server = servers_[static_cast<std::size_t>(row)];
    // What the server itself sent is not overwritten with a list's values.
    if (server.answered()) {
        return row;
    }
    server.reply = values;
    for (std::string* value : {&server.reply.host, &server.reply.map, &server.reply.version,
                               &server.reply.players, &server.reply.maxPlayers, &server.reply.type,
                               &server.reply.password, &server.reply.port}) {
        if (value->size() > kShownValueBytes) {
            value->resize(kShownValueBytes);
        }
    }
    // Set again because a row that was waiting before still has its earlier name.
    server.host = ToUi(server.reply.host);
    server.fromList = true;
    rowChanged(row, Host, Address);
    return row;
}

// A row without an id is never watched, nor is one while no watched function is set.
bool ServerListModel::isWatched(const Server& server) const {
    return watched && server.id && watched(*server.id);
}

// For when the answers of the favourite or watched functions change: the model keeps no copy of
// them and asks while drawing, so it cannot tell which rows differ and announces them all. An
// empty list has no valid indexes to name.
void ServerListModel::marksChanged() {
    if (!servers_.empty()) {
        emit dataChanged(index(0, Host), index(rowCount() - 1, Players),
                         {Qt::DecorationRole, Qt::ToolTipRole});
    }
}

void ServerListModel::setFriends(int row, const QStringList& friends) {
    Server& server = servers_[static_cast<std::size_t>(row)];
    if (server.friends != friends) {
        server.friends = friends;
        rowChanged(row, Host, Host);
    }
}

// Sets stale but never clears it: going back to Listed here leaves the row dimmed until merge
// takes a new reply.
void ServerListModel::setStanding(int row, Standing standing) {
    Server& server = servers_[static_cast<std::size_t>(row)];
    server.standing = standing;
    if (server.answered() && standing != Standing::Listed) {
        server.stale = true;  // its values are those of an earlier answer
    }
    rowChanged(row, Host, Address);
}

void ServerListModel::setQueryPing(int row, int milliseconds) {
    // Raised to 0 at least, since a negative queryPing means there is no round trip to show.
    servers_[static_cast<std::size_t>(row)].queryPing = std::max(milliseconds, 0);
    rowChanged(row, Ping, Ping);
}

void ServerListModel::setLastAnswered(int row, const QDateTime& when) {
    servers_[static_cast<std::size_t>(row)].lastAnswered = when;
    rowChanged(row, Host, Address);
}

// Dims the servers whose last answer is older than the given round: for 5, those last heard in
// round 4 or before. Rows that never answered are dimmed already. One signal covers the whole list
// instead of one for each row.
void ServerListModel::markStaleBefore(unsigned round) {
    bool any = false;
    for (Server& server : servers_) {
        if (server.answered() && server.round < round && !server.stale) {
            server.stale = true;
            any = true;
        }
    }
    if (any) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1),
                         {Qt::ForegroundRole, Qt::ToolTipRole});
    }
}

void ServerListModel::setStandingTexts(const StandingTexts& texts) {
    texts_ = texts;
    if (!servers_.empty()) {
        // Names no roles, as the new texts can change what cells show as well as their tips.
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1));
    }
}

// A listed row has nothing to say and a waiting one just its text. The two failures go on to add
// when the server last answered, as a local time of day without the date.
QString ServerListModel::standingText(const Server& server) const {
    QString text;
    switch (server.standing) {
        case Standing::Listed:
            return {};
        case Standing::Waiting:
            return texts_.waiting;
        case Standing::NoReply:
            text = texts_.noReply;
            break;
        case Standing::NameNotFound:
            text = texts_.nameNotFound;
            break;
    }
    if (server.lastAnswered.isValid()) {
        text += QStringLiteral(", ") +
                texts_.lastAnswered.arg(QLocale().toString(server.lastAnswered.toLocalTime().time(),
                                                           QLocale::ShortFormat));
    }
    return text;
}

// Takes the row out of the maps, then out of servers_, then corrects the row numbers that follow.
// The order matters: gone refers into servers_ and is not valid after the erase.
void ServerListModel::removeServer(int row) {
    beginRemoveRows({}, row, row);
    const Server& gone = servers_[static_cast<std::size_t>(row)];
    if (gone.id) {
        rowsByServer_.erase(gone.id->key());
    } else {
        rowsWaiting_.erase(gone.waitsAs);
    }
    rowsByKey_.erase(gone.key);
    // An echo still under way then finds no row in finishEcho, instead of the row that moved into
    // this place.
    rowsByEcho_.remove(gone.echo);
    if (gone.answered()) {
        --answered_;
    }
    servers_.erase(servers_.begin() + row);
    // The rows after it move up by one: rare (a waiting row whose server had a row already), and
    // the view's own bookkeeping walks them too.
    const auto moveUp = [row](auto& rows) {
        for (auto& [key, index] : rows) {
            if (index > row) {
                --index;
            }
        }
    };
    // Each map that holds row numbers has to go through this step, or it would point one row too
    // far down.
    moveUp(rowsByServer_);
    moveUp(rowsWaiting_);
    moveUp(rowsByKey_);
    // Iterating over a Qt map or hash gives values, not pairs, so moveUp does not fit here.
    for (auto it = rowsByEcho_.begin(); it != rowsByEcho_.end(); ++it) {
        if (it.value() > row) {
            --it.value();
        }
    }
    // The whole row is a row number too: it is given up if it was the one removed, and moves up if
    // it came after.
    if (wholeRow_ == row) {
        wholeRow_ = -1;
    } else if (wholeRow_ > row) {
        --wholeRow_;
    }
    endRemoveRows();
}

// Gives the row a new echo number, to be handed to finishEcho with the result. Dropping the
// previous number makes a late result of the older echo find nothing, so it cannot overwrite the
// newer one.
int ServerListModel::startEcho(int row) {
    Server& server = servers_[static_cast<std::size_t>(row)];
    rowsByEcho_.remove(server.echo);
    server.echo = ++lastEcho_;
    server.ping = kNoPingYet;
    rowsByEcho_.insert(server.echo, row);
    rowChanged(row, Ping, Ping);
    return server.echo;
}

// Looks the row up by echo number, not by row, since rows may have moved while the echo was out.
void ServerListModel::finishEcho(int echo, int milliseconds) {
    const auto found = rowsByEcho_.constFind(echo);
    if (found == rowsByEcho_.cend()) {
        return;  // the row has had a newer echo since, or the list was cleared
    }
    const int row = found.value();
    rowsByEcho_.erase(found);
    Server& server = servers_[static_cast<std::size_t>(row)];
    server.echo = 0;
    // Negative pings are marks such as kNoEcho, so a measured time is kept at 0 or above. A time
    // of 3000 or more is stored as it is, and pingByRoundTrip treats it as no reply.
    server.ping = std::max(milliseconds, 0);
    rowChanged(row, Ping, Ping);
}

// Ends an echo under way as well, so a result that still comes in does not replace the mark.
void ServerListModel::setNoEcho(int row) {
    Server& server = servers_[static_cast<std::size_t>(row)];
    rowsByEcho_.remove(server.echo);
    server.echo = 0;
    server.ping = kNoEcho;
    rowChanged(row, Ping, Ping);
}

// The counters behind the row keys and echo numbers run on, so one kept from before the clear
// finds no row rather than a new server's.
void ServerListModel::clear() {
    beginResetModel();
    servers_.clear();
    // Clearing alone would keep the memory of the longest list so far.
    servers_.shrink_to_fit();
    rowsByServer_.clear();
    rowsWaiting_.clear();
    rowsByKey_.clear();
    rowsByEcho_.clear();
    wholeRow_ = -1;
    answered_ = 0;
    endResetModel();
}

int ServerListModel::rowOf(const discovery::ServerId& id) const {
    const auto found = rowsByServer_.find(id.key());
    return found == rowsByServer_.end() ? -1 : found->second;
}

// Finds a row just while it waits: once merge has given it an id, the answer is -1.
int ServerListModel::rowWaitingAs(const std::string& key) const {
    const auto found = rowsWaiting_.find(key);
    return found == rowsWaiting_.end() ? -1 : found->second;
}

// The key stays with a row when others are removed above it, so it suits callers that have to find
// the row again later.
int ServerListModel::rowOfKey(std::uint64_t key) const {
    const auto found = rowsByKey_.find(key);
    return found == rowsByKey_.end() ? -1 : found->second;
}

int ServerListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(servers_.size());
}

int ServerListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

// The first case that fits decides: values from a list, then a standing other than Listed, then
// the column's own tip. So a server that failed to answer tells that in all its cells.
QString ServerListModel::cellTip(const Server& server, const QModelIndex& index) const {
    if (server.fromList) {
        const QString standing = standingText(server);
        return standing.isEmpty() ? texts_.fromList
                                  : texts_.fromList + QStringLiteral("; ") + standing;
    }
    if (server.standing != Standing::Listed) {
        return standingText(server);
    }
    if (index.column() == Ping && server.pingByRoundTrip()) {
        return texts_.roundTrip;
    }
    switch (index.column()) {
        case Map:
        case Type: {
            // The name in full, which a narrow cell may cut, and the id the server sent.
            const QString id = server.text(index.column());
            // Asks for the name as the view shows it. With a name "Harbour" for the id
            // "dm_harbour" the tip is "Harbour (dm_harbour)"; without one it is the id alone.
            const QVariant shown = data(index, GridDelegate::ShownTextRole);
            return shown.isValid() ? shown.toString() + QStringLiteral(" (") + id + QLatin1Char(')')
                                   : id;
        }
        case Password:
            return server.reply.password == "1" ? texts_.locked : QString();
        case Players: {
            QStringList lines;
            if (isWatched(server)) {
                lines << texts_.watched;
            }
            if (server.full()) {
                lines << texts_.full;
            }
            return (lines << server.text(Players)).join(QLatin1Char('\n'));
        }
        default:
            return data(index, Qt::DisplayRole).toString();
    }
}

QVariant ServerListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const Server& server = servers_[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            // A row without values has no map, so this cell tells how its query stands.
            if (column == Map && !server.answered() && !server.fromList) {
                return standingText(server);
            }
            // Puts the translated text in place of the fixed "n/a" that text() would give.
            if (column == Ping && server.ping == kNoEcho && !server.pingByRoundTrip()) {
                return texts_.noPing;
            }
            return server.text(column);
        case GridDelegate::ShownTextRole:
            // The view shows the map's and the mode's names in the window's language, where it
            // has them, and a lock for a password; the cells keep what the server sent.
            if ((column == Map || column == Type) && (server.answered() || server.fromList)) {
                // An invalid value means there is no translated name, which is not the same as an
                // empty one; cellTip relies on the difference.
                const QString id = server.text(column);
                const auto& names = column == Map ? texts_.maps : texts_.modes;
                return names.contains(id) ? QVariant(names.value(id)) : QVariant();
            }
            if (column == Password && server.reply.password == "1") {
                return QString();
            }
            return {};
        case Qt::ToolTipRole: {
            const QString tip = cellTip(server, index);
            if (column != Host) {
                return tip;
            }
            // The Host cell's flag and tick box are named below its own tip.
            QStringList lines;
            if (!tip.isEmpty()) {
                lines << tip;
            }
            // The function may not be set, and an empty note adds no line.
            if (recentNote) {
                if (const QString note = recentNote(index.row()); !note.isEmpty()) {
                    lines << note;
                }
            }
            if (!server.friends.isEmpty()) {
                lines << texts_.friendsHere.arg(server.friends.join(QStringLiteral(", ")));
            }
            if (!server.country.isEmpty()) {
                // A country code without a name in the texts is shown as the code itself.
                lines << (server.country == Countries::kLan
                              ? texts_.lan
                              : texts_.countries.value(server.country, server.country));
            }
            return lines.join(QLatin1Char('\n'));
        }
        case Qt::ForegroundRole:
            // Comes before the ping bands and the full count, so old values are dimmed whatever
            // they say.
            if (server.stale || !server.answered()) {
                return kDimmed;
            }
            if (column == Ping && server.shownPing() >= 0) {
                return PingColour(server.shownPing());
            }
            if (column == Players && server.full()) {
                return kFull;
            }
            return {};
        case Qt::FontRole:
            // Values from a list are in italics too, as the server has not confirmed them itself.
            if (!server.answered()) {
                QFont italic;
                italic.setItalic(true);
                return italic;
            }
            if ((column == Players && server.full()) ||
                (column == Host && !server.friends.isEmpty())) {
                // A full server's count; a server where friends play.
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case Qt::DecorationRole: {
            if (column == Password && server.reply.password == "1") {
                return LockIcon();
            }
            if (column == Players && isWatched(server)) {
                return WatchIcon();
            }
            if (column != Host) {
                return {};
            }
            // Asked at each drawing, so a change of favourites shows after marksChanged.
            return HostIcon(server.country, favourite && favourite(index.row()));
        }
        case PlainToolTips::CheckBoxToolTipRole:
            return column == Host ? QVariant(texts_.tick) : QVariant();
        case CountryRole:
            return server.country;
        case Qt::CheckStateRole:
            return column == Host ? QVariant(server.ticked ? Qt::Checked : Qt::Unchecked)
                                  : QVariant();
        case Qt::TextAlignmentRole:
            return column == Host ? QVariant(Qt::AlignLeading | Qt::AlignVCenter)
                                  : QVariant(Qt::AlignCenter);
        case SortRole:
            // Numbers go out as qlonglong and the rest as text, and the filter's lessThan picks
            // its comparison by that type. As text, 10 players would sort before 9.
            switch (column) {
                case Players:
                    return Number(server.reply.players);
                case Port:
                    return Number(server.reply.port);
                case Ping:
                    // Sorts by the number the cell shows, without its mark, so round trips and
                    // echoes mix in one order.
                    if (server.pingByRoundTrip()) {
                        return qlonglong(server.queryPing);
                    }
                    return server.ping < 0 ? kNoNumber : qlonglong(server.ping);
                case Host:
                    return server.host;
                default:
                    return server.text(column);
            }
        default:
            return {};
    }
}

// The tick box is the one thing the view can edit. The tick is kept with the row and merge leaves
// it alone, so it outlasts new replies.
bool ServerListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != Host || role != Qt::CheckStateRole) {
        return false;
    }
    servers_[static_cast<std::size_t>(index.row())].ticked =
        value.value<Qt::CheckState>() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags ServerListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Without this flag the view would not let the user change the box that CheckStateRole draws.
    return index.column() == Host ? flags | Qt::ItemIsUserCheckable : flags;
}

QVariant ServerListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return QString::fromLatin1(kCaptions[section]);
    }
    // The same alignment as data() gives the cells, so captions stand over their columns.
    if (role == Qt::TextAlignmentRole) {
        return section == Host ? QVariant(Qt::AlignLeading | Qt::AlignVCenter)
                               : QVariant(Qt::AlignCenter);
    }
    return {};
}

void ServerListModel::rowChanged(int row, int first, int last) {
    // Names no roles, so views treat all of them as changed, colours and sort values included.
    emit dataChanged(index(row, first), index(row, last));
}

}  // namespace velmora
