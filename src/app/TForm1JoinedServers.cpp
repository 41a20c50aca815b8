// The servers joined lately, and the servers that links name.
#include <QLocale>
#include <QTimer>

#include <chrono>

#include "app/TForm1.h"
#include "app/UiText.h"
#include "platform/FileAccess.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

// The longest part of a refused link that its message repeats.
constexpr int kShownLinkLength = 200;

}  // namespace

fs::path TForm1::recentServersFile() const {
    const fs::path state = platform_.stateFolder();
    return state.empty() ? fs::path() : state / "recent-servers.txt";
}

// At the start: the servers joined lately have rows and are asked as the favourites are.
void TForm1::loadRecentServers() {
    if (const fs::path file = recentServersFile(); !file.empty()) {
        std::error_code unread;  // none yet, or unreadable: nothing joined lately
        if (const auto bytes = platform::ReadFileBytes(file, unread)) {
            recent_ = ReadRecentServers(*bytes);
        }
    }
    giveRecentToBrowser();
}

void TForm1::giveRecentToBrowser() {
    std::vector<Favourite> recent;
    for (const RecentServer& server : recent_) {
        recent.push_back({server.name, server.address, Favourite::Kind::recent});
    }
    browser_->setRecent(std::move(recent));
    if (chkRecentOnly->isChecked()) {
        serverListFilterChanged();
    }
}

// A join that started: its server first among those joined lately. A file that cannot be
// written keeps the list for this run; the join itself has happened.
void TForm1::recordJoin(RecentServer joined) {
    joined.joinedAt = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
    recent_ = WithJoined(std::move(recent_), std::move(joined));
    if (const fs::path file = recentServersFile(); !file.empty()) {
        std::error_code ignored;
        fs::create_directories(file.parent_path(), ignored);
        (void)platform::ReplaceFileBytes(file, RecentServersBytes(recent_));
    }
    giveRecentToBrowser();
}

QString TForm1::recentNote(int server) const {
    const std::vector<Favourite> recent = browser_->recentOf(server);
    if (recent.empty()) {
        return {};
    }
    for (const RecentServer& each : recent_) {
        if (each.address == recent.front().address) {
            const QLocale locale(russianWindow_ ? QLocale::Russian : QLocale::English);
            const QDateTime when = QDateTime::fromSecsSinceEpoch(each.joinedAt);
            return said("RecentJoinedTip").arg(locale.toString(when, QLocale::ShortFormat));
        }
    }
    return {};
}

void TForm1::openJoinLink(const QString& link) {
    bringForward();
    runGuarded([&] {
        const client::JoinLinkReading read = client::ReadJoinLink(link.toStdString());
        if (const auto* refused = std::get_if<client::JoinLinkRefusal>(&read)) {
            const QString shown = link.left(kShownLinkLength);
            dialogs_.showMessage(*refused == client::JoinLinkRefusal::carriesPassword
                                     ? said("LinkCarriesPassword").arg(shown)
                                     : said("LinkNotAServer").arg(shown));
            return;
        }
        const client::JoinLink& server = std::get<client::JoinLink>(read);
        const QString address = ToUi(server.host + ':' + std::to_string(server.port));
        for (int row = 0; row < serverList().rowCount(); ++row) {
            if (serverList().server(row).answered() && addressOfRow(row) == address) {
                pendingLink_.reset();
                askedLink_ = server;
                selectServer(row);
                askToJoinLink();
                return;
            }
        }
        // Asked where a favourite given by its host alone is; the row waits meanwhile.
        pendingLink_ = server;
        browser_->queryLinked({FromUi(address), server.host, Favourite::Kind::linked});
        if (pendingLink_) {
            if (const int row = browser_->linkedRow(); row >= 0) {
                selectServer(row);
            }
            setStatus([this, address] { return said("LinkAsking").arg(address); });
        }
    });
}

// The link's server answered or did not: the question comes once the reply has been handled.
void TForm1::linkSettled(int server) {
    if (!pendingLink_) {
        return;
    }
    askedLink_ = std::exchange(pendingLink_, std::nullopt);
    if (server >= 0) {
        selectServer(server);
    }
    QTimer::singleShot(0, this, [this] { runGuarded([this] { askToJoinLink(); }); });
}

// Joining from a link always asks first: the server as it answered, or its address where it
// did not (or another server answered there).
void TForm1::askToJoinLink() {
    if (!askedLink_) {
        return;
    }
    const client::JoinLink link = *std::exchange(askedLink_, std::nullopt);
    const QString address = ToUi(link.host + ':' + std::to_string(link.port));
    const int server = currentServer();
    if (server >= 0 && serverList().server(server).answered() &&
        serverList().server(server).text(ServerListModel::Port) == QString::number(link.port)) {
        const std::uint64_t key = serverList().server(server).key;
        if (dialogs_.askYesNo(
                said("LinkJoinQuestion").arg(serverList().server(server).host, address))) {
            if (const int row = serverList().rowOfKey(key); row >= 0) {
                connectTo(row);
            } else {
                dialogs_.showMessage(said("JoinServerGone").arg(address));
            }
        }
        return;
    }
    if (dialogs_.askYesNo(said("LinkJoinSilentQuestion").arg(address))) {
        joinAddress(link.host, link.port);
    }
}

}  // namespace velmora
