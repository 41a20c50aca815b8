/*
 * Holds the servers that answered, one row for each pair of host text and sender address, and
 * serves them to a table view. merge() adds a row or refreshes a known one; startEcho() gives a
 * row a numbered echo, whose time finishEcho() stores unless a newer echo or clear() came in
 * between. rowsByServer_ and rowsByEcho_ hold plain row numbers, which stay right because merge()
 * only appends and clear() empties everything at once.
 */
#include "app/ServerListModel.h"

#include <algorithm>

#include "app/UiText.h"

namespace velmora {

namespace {

// What a Ping cell shows when this process cannot send echoes.
const QString kNoPing = QStringLiteral("n/a");

// Addresses hold no zero byte: the pair cannot be mistaken for another.
std::string ServerKey(const std::string& host, const QString& address) {
    std::string key = address.toStdString();
    key += '\0';
    key += host;
    return key;
}

// In the order of the column numbers, since headerData() picks a caption by its section.
const char* const kCaptions[ServerListModel::kColumns] = {"Host", "Map",  "Ver",  "Players", "Type",
                                                          "Pwd",  "Port", "Ping", "IP"};

}  // namespace

qlonglong ServerListModel::Number(std::string_view text) {
    // Nine digits at most keep stoll from overflowing, so it cannot throw: "032" gives 32, while
    // "", "-1" and "1234567890" give kNoNumber.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return kNoNumber;
    }
    return std::stoll(std::string(text));
}

ServerListModel::ServerListModel(QObject* parent) : QAbstractTableModel(parent) {}

QString ServerListModel::Server::text(int column) const {
    switch (column) {
        case Host:
            return host;
        case Map:
            return ToUi(reply.map);
        case Version:
            return ToUi(reply.version);
        case Players:
            return ToUi(reply.players + "/" + reply.maxPlayers);
        case Type:
            return ToUi(reply.type);
        case Password:
            return ToUi(reply.password);
        case Port:
            return ToUi(reply.port);
        case Ping:
            // kNoEcho shows as "n/a", another negative value as an empty cell, and the rest as
            // milliseconds.
            return ping == kNoEcho ? kNoPing : ping < 0 ? QString() : QString::number(ping);
        case Address:
            return address;
        default:
            return {};
    }
}

int ServerListModel::merge(discovery::ServerReply reply, const QByteArray& datagram,
                           const QString& from) {
    // Cut before the lookup, because the key is built from the cut host: a later reply with the
    // same long host then finds the same row.
    for (std::string* value : {&reply.host, &reply.map, &reply.version, &reply.players,
                               &reply.maxPlayers, &reply.type, &reply.password, &reply.port}) {
        if (value->size() > kShownValueBytes) {
            value->resize(kShownValueBytes);
        }
    }
    int row = rowOf(reply.host, from);
    if (row < 0) {
        // Only new servers are turned away with -1; a full list still refreshes the ones it has.
        if (full()) {
            return -1;
        }
        row = static_cast<int>(servers_.size());
        beginInsertRows({}, row, row);
        Server server;
        server.host = ToUi(reply.host);
        server.address = from;
        // The key needs reply.host, so it is made before the reply is moved into the row below.
        rowsByServer_.emplace(ServerKey(reply.host, from), row);
        servers_.push_back(std::move(server));
        endInsertRows();
    }
    Server& server = servers_[static_cast<std::size_t>(row)];
    server.reply = std::move(reply);
    // Only wholeRow_ keeps a datagram of any length; the other rows hold kKeptReplyBytes at most
    // and remember that something was cut.
    server.cut = row != wholeRow_ && datagram.size() > kKeptReplyBytes;
    server.datagram = server.cut ? datagram.left(kKeptReplyBytes) : datagram;
    // Host and address make up the row's key and cannot change here, and the ping is reported by
    // the echo methods.
    rowChanged(row, Map, Port);
    return row;
}

int ServerListModel::startEcho(int row) {
    Server& server = servers_[static_cast<std::size_t>(row)];
    // Forgets the row's previous echo, so that a late answer to it finds nothing in finishEcho()
    // and cannot pass for the new one.
    rowsByEcho_.remove(server.echo);
    server.echo = ++lastEcho_;
    server.ping = kNoPingYet;
    rowsByEcho_.insert(server.echo, row);
    rowChanged(row, Ping, Ping);
    return server.echo;
}

void ServerListModel::finishEcho(int echo, int milliseconds) {
    const auto found = rowsByEcho_.constFind(echo);
    if (found == rowsByEcho_.cend()) {
        return;  // the row has had a newer echo since, or the list was cleared
    }
    const int row = found.value();
    rowsByEcho_.erase(found);
    Server& server = servers_[static_cast<std::size_t>(row)];
    server.echo = 0;
    // Negative values stand for states without a time, so a measured time is raised to 0 at least.
    server.ping = std::max(milliseconds, 0);
    rowChanged(row, Ping, Ping);
}

void ServerListModel::setNoEcho(int row) {
    Server& server = servers_[static_cast<std::size_t>(row)];
    rowsByEcho_.remove(server.echo);
    server.echo = 0;
    server.ping = kNoEcho;
    rowChanged(row, Ping, Ping);
}

// lastEcho_ is not set back: an echo started before the clearing then has a number that no later
// row gets, and its answer is dropped.
void ServerListModel::clear() {
    beginResetModel();
    servers_.clear();
    servers_.shrink_to_fit();
    rowsByServer_.clear();
    rowsByEcho_.clear();
    wholeRow_ = -1;
    endResetModel();
}

int ServerListModel::rowOf(const std::string& host, const QString& address) const {
    const auto found = rowsByServer_.find(ServerKey(host, address));
    return found == rowsByServer_.end() ? -1 : found->second;
}

int ServerListModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent has to give 0.
    return parent.isValid() ? 0 : static_cast<int>(servers_.size());
}

int ServerListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant ServerListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const Server& server = servers_[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return server.text(column);
        case Qt::CheckStateRole:
            return column == Host ? QVariant(server.ticked ? Qt::Checked : Qt::Unchecked)
                                  : QVariant();
        case Qt::TextAlignmentRole:
            return column == Host ? QVariant(Qt::AlignLeading | Qt::AlignVCenter)
                                  : QVariant(Qt::AlignCenter);
        case SortRole:
            // Players, Port and Ping sort as numbers, which puts 9 before 10 where text would put
            // "10" first. Players goes by the count alone, without the maximum.
            switch (column) {
                case Players:
                    return Number(server.reply.players);
                case Port:
                    return Number(server.reply.port);
                case Ping:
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

bool ServerListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // The tick in the Host column is the only thing a view can change.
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
    return index.column() == Host ? flags | Qt::ItemIsUserCheckable : flags;
}

QVariant ServerListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return QString::fromLatin1(kCaptions[section]);
    }
    if (role == Qt::TextAlignmentRole) {
        return section == Host ? QVariant(Qt::AlignLeading | Qt::AlignVCenter)
                               : QVariant(Qt::AlignCenter);
    }
    return {};
}

void ServerListModel::rowChanged(int row, int first, int last) {
    // The tick is not among these roles, since setData() reports it itself.
    emit dataChanged(index(row, first), index(row, last), {Qt::DisplayRole, SortRole});
}

}  // namespace velmora
