/*
 * Decides which rows of the server list the view shows and in what order. setFilter stores a new
 * filter and has the proxy put the source rows through filterAcceptsRow again, where one failed
 * test is enough to hide a row. lessThan orders the rows by the model's sort role, which gives
 * plain numbers for some columns and text for the others. The tests read the stored servers
 * directly, so the source model has to be a ServerListModel.
 */
#include "app/browser/ServerListFilter.h"

#include <algorithm>

#include "app/UiText.h"
#include "app/browser/ServerListModel.h"
#include "discovery/ServerStatus.h"

namespace velmora {

namespace {

// Whether a player's name in the server's latest reply holds the text. Read from the reply when
// asked: only while a player is looked for.
bool HasPlayer(const ServerListModel::Server& server, const QString& text) {
    // Merge may have kept just the start of a long reply, so the search sees no further than the
    // kept bytes.
    const discovery::ServerStatus status = discovery::DecodeServerStatus(std::string_view(
        server.datagram.constData(), static_cast<std::size_t>(server.datagram.size())));
    const auto name = discovery::PlayerNameField(status.players);
    return name && std::any_of(status.players.rows.begin(), status.players.rows.end(),
                               [&](const std::vector<std::string>& row) {
                                   // A row too short to reach the name's field is passed over, not
                                   // read past its end.
                                   return *name < row.size() && PlayerNameHolds(row[*name], text);
                               });
}

}  // namespace

bool PlayerNameHolds(const std::string& name, const QString& text) {
    // An empty text is held by any name, which is why filterAcceptsRow tests for it first.
    return ToUi(name).contains(text, Qt::CaseInsensitive);
}

ServerListFilter::ServerListFilter(QObject* parent) : QSortFilterProxyModel(parent) {
    setSortRole(ServerListModel::SortRole);
    setDynamicSortFilter(true);
}

void ServerListFilter::setFilter(const ServerFilter& filter) {
    filter_ = filter;
    invalidateFilter();
}

// A position outside the view gives an invalid index, and so -1.
int ServerListFilter::sourceRow(int viewRow) const { return mapToSource(index(viewRow, 0)).row(); }

bool ServerListFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const QVariant a = left.data(ServerListModel::SortRole);
    const QVariant b = right.data(ServerListModel::SortRole);
    // The left cell's type speaks for both, as the model gives one type for all cells of a column.
    if (a.typeId() == QMetaType::QString) {
        const QString textA = a.toString();
        const QString textB = b.toString();
        // For a descending sort the proxy turns the comparison round, so the answer turns with it.
        // With A empty and B filled, ascending says false (A is greater) and descending says true
        // (A is smaller): A ends up last both times.
        if (textA.isEmpty() != textB.isEmpty()) {
            // Empty cells last, whichever way the column is sorted.
            return textB.isEmpty() != (sortOrder() == Qt::DescendingOrder);
        }
        return QString::localeAwareCompare(textA, textB) < 0;
    }
    const qlonglong numberA = a.toLongLong();
    const qlonglong numberB = b.toLongLong();
    const bool noneA = numberA == ServerListModel::kNoNumber;
    const bool noneB = numberB == ServerListModel::kNoNumber;
    if (noneA != noneB) {
        return noneB != (sortOrder() == Qt::DescendingOrder);
    }
    return numberA < numberB;
}

bool ServerListFilter::filterAcceptsRow(int sourceRow, const QModelIndex& /*sourceParent*/) const {
    const auto* list = static_cast<const ServerListModel*>(sourceModel());
    const ServerListModel::Server& server = list->server(sourceRow);
    const qlonglong count = ServerListModel::Number(server.reply.players);
    const qlonglong places = ServerListModel::Number(server.reply.maxPlayers);
    // 16 of 16 and 17 of 16 are full; 0 of 0 is not, nor is a row whose count is no number.
    if (filter_.hideFull && count != ServerListModel::kNoNumber && places > 0 && count >= places) {
        return false;
    }
    if (filter_.hideEmpty && count == 0) {
        return false;
    }
    if (filter_.hideLocked && server.reply.password == "1") {
        return false;
    }
    if (server.id && filter_.hidden.contains(server.id->key())) {
        return false;
    }
    if (filter_.onlyRecent && !(list->recent && list->recent(sourceRow))) {
        return false;
    }
    if (!filter_.country.isEmpty() && server.country != filter_.country) {
        return false;
    }
    if (filter_.maxPing > 0 && server.shownPing() > filter_.maxPing) {
        return false;
    }
    // The map is compared as the server sent it, not by the translated name that the cell may
    // show.
    if (!filter_.text.isEmpty() && !server.host.contains(filter_.text, Qt::CaseInsensitive) &&
        !server.text(ServerListModel::Map).contains(filter_.text, Qt::CaseInsensitive)) {
        return false;
    }
    // Comes last because it decodes a whole reply, which the cheaper tests above may spare.
    if (!filter_.player.isEmpty() && !HasPlayer(server, filter_.player)) {
        return false;
    }
    return true;
}

}  // namespace velmora
