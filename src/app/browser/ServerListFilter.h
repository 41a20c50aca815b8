#pragma once

#include <QSortFilterProxyModel>
#include <QString>

#include <cstdint>
#include <set>
#include <string>

namespace velmora {

// Whether the player's name (bytes of the program's code page) holds the text looked for, in any
// letter case.
bool PlayerNameHolds(const std::string& name, const QString& text);

// What the player hides from the server list. Hidden rows stay in the list: a new reply can show
// them again, and changing the filter brings them back.
struct ServerFilter {
    bool hideFull = false;           // as many players as places
    bool hideEmpty = false;          // no players
    bool hideLocked = false;         // a password is needed (Pwd "1")
    int maxPing = 0;                 // rows whose ping is known and higher are hidden; 0: any
    QString text;                    // must occur in the host name or the map, in any letter case
    QString player;                  // must occur in a player's name, in any letter case
    QString country;                 // the servers' country code, or Countries::kLan; empty: any
    std::set<std::uint64_t> hidden;  // servers the player hid, by their ServerId's key
    bool onlyRecent = false;         // the servers joined lately alone
};

// The server list as the view shows it: sorted by the chosen column, by default the host names in
// the user's locale order; numbers as numbers in the Players, Port and Ping columns, and cells
// without a number (empty, "n/a") last in either direction; rows that the filter hides left out.
class ServerListFilter : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit ServerListFilter(QObject* parent = nullptr);

    void setFilter(const ServerFilter& filter);
    const ServerFilter& filter() const { return filter_; }

    // The row of the source model that the view shows at this position.
    int sourceRow(int viewRow) const;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    ServerFilter filter_;
};

}  // namespace velmora
