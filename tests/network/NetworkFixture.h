#pragma once

#include <QAbstractItemModel>
#include <QStringList>
#include <QTest>
#include <QTreeView>

#include <memory>

#include "GameSpyServer.h"
#include "WindowFixture.h"
#include "discovery/ListedServer.h"
#include "discovery/ServerQuery.h"
#include "discovery/SystemNetwork.h"

namespace velmora::test {

// The window on the real network of the test's namespace, with its test game servers.
class NetworkTest : public WindowFixture {
protected:
    TForm1& startOnTheNetwork() {
        form = std::make_unique<TForm1>(platform, dialogs, systemNetwork);
        return *form;
    }

    // The rows of the server list as the view shows them, each as its Host text and its eight
    // cells.
    QList<QStringList> rows() const {
        QList<QStringList> rows;
        const QAbstractItemModel* list = form->lv1->model();
        for (int i = 0; i < list->rowCount(); ++i) {
            QStringList cells;
            for (int column = 0; column < list->columnCount(); ++column) {
                cells << list->index(i, column).data().toString();
            }
            rows << cells;
        }
        return rows;
    }

    bool waitForRows(int count) {
        return QTest::qWaitFor([&] { return form->lv1->model()->rowCount() >= count; }, 5000);
    }

    bool waitForPings() {
        return QTest::qWaitFor(
            [&] {
                for (const auto& row : rows()) {
                    if (row[7].isEmpty()) {
                        return false;
                    }
                }
                return true;
            },
            5000);
    }

    GameSpyServer servers;
    discovery::SystemNetwork systemNetwork;
};

inline GameSpyServer::Server Named(const std::string& hostname) {
    GameSpyServer::Server server;
    server.hostname = hostname;
    return server;
}

inline discovery::ListedServer Listed(const char* address, std::uint16_t port = 5445) {
    return {*discovery::ParseIPv4(address), port, std::nullopt};
}

}  // namespace velmora::test
