#pragma once

#include <QTreeWidgetItem>

namespace velmora {

// A row of the server list. Rows stay sorted by their Host text in the user's locale order.
class ServerListItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    bool operator<(const QTreeWidgetItem& other) const override {
        return QString::localeAwareCompare(text(0), other.text(0)) < 0;
    }
};

}  // namespace velmora
