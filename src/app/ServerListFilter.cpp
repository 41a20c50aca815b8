/*
 * Sorts and filters the server list for its view, leaving the model below as it is. Sorting
 * compares the SortRole values, as text or as numbers depending on their type; a row shows only
 * when it passes each condition set in filter_. View rows and model rows therefore differ, and
 * sourceRow() translates the first into the second.
 */
#include "app/ServerListFilter.h"

#include "app/ServerListModel.h"

namespace velmora {

ServerListFilter::ServerListFilter(QObject* parent) : QSortFilterProxyModel(parent) {
    setSortRole(ServerListModel::SortRole);
    setDynamicSortFilter(true);
}

void ServerListFilter::setFilter(const ServerFilter& filter) {
    filter_ = filter;
    invalidateFilter();
}

int ServerListFilter::sourceRow(int viewRow) const { return mapToSource(index(viewRow, 0)).row(); }

bool ServerListFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const QVariant a = left.data(ServerListModel::SortRole);
    const QVariant b = right.data(ServerListModel::SortRole);
    if (a.typeId() == QMetaType::QString) {
        const QString textA = a.toString();
        const QString textB = b.toString();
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
        // Unknown numbers come last in both directions. With only the left one unknown, noneB is
        // false: ascending gives false, descending gives true, and either way the row ends up
        // below.
        return noneB != (sortOrder() == Qt::DescendingOrder);
    }
    return numberA < numberB;
}

bool ServerListFilter::filterAcceptsRow(int sourceRow, const QModelIndex& /*sourceParent*/) const {
    const auto* list = static_cast<const ServerListModel*>(sourceModel());
    const ServerListModel::Server& server = list->server(sourceRow);
    const qlonglong count = ServerListModel::Number(server.reply.players);
    const qlonglong places = ServerListModel::Number(server.reply.maxPlayers);
    // 32 players of 32 are full; an unreadable count or a maximum of 0 keeps the row.
    if (filter_.hideFull && count != ServerListModel::kNoNumber && places > 0 && count >= places) {
        return false;
    }
    if (filter_.hideEmpty && count == 0) {
        return false;
    }
    if (filter_.hideLocked && server.reply.password == "1") {
        return false;
    }
    // A limit of 0 turns this off, and a negative ping, which is no measured time, passes.
    if (filter_.maxPing > 0 && server.ping > filter_.maxPing) {
        return false;
    }
    if (!filter_.text.isEmpty() && !server.host.contains(filter_.text, Qt::CaseInsensitive) &&
        !server.text(ServerListModel::Map).contains(filter_.text, Qt::CaseInsensitive)) {
        return false;
    }
    return true;
}

}  // namespace velmora
