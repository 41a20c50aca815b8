// The window's size, place and divisions: brought back from the settings at start-up and stored
// again when the user changes them.
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <map>

#include "app/TForm1.h"
#include "app/WindowPlacement.h"
#include "app/browser/ServerListModel.h"
#include "app/widgets/FillingColumn.h"
#include "storage/IniFile.h"
#include "storage/SettingsFile.h"

namespace velmora {

namespace {

using settings::kProgSettings;

constexpr std::string_view kLeft = "WindowLeft";
constexpr std::string_view kTop = "WindowTop";
constexpr std::string_view kWidth = "WindowWidth";
constexpr std::string_view kHeight = "WindowHeight";
constexpr std::string_view kMaximized = "WindowMaximized";
constexpr std::string_view kClientSplitter = "ClientSplitter";
constexpr std::string_view kServersSplitter = "ServersSplitter";
constexpr std::string_view kColumns = "ServerListColumns";

// A drag sends many changes: the settings are written once it has rested this long.
constexpr int kStoreDelayMs = 1000;

std::vector<int> SplitterSizes(const QSplitter& splitter) {
    const QList<int> sizes = splitter.sizes();
    return {sizes.begin(), sizes.end()};
}

// The section's keys and values, for many keys read at once: keys as the launcher writes them.
std::map<std::string, std::string, std::less<>> SectionValues(const std::filesystem::path& file,
                                                              std::string_view section) {
    Lines lines;
    IniReadSectionValues(file, section, lines);
    std::map<std::string, std::string, std::less<>> values;
    for (const std::string& line : lines) {
        const auto mark = line.find('=');
        values.emplace(line.substr(0, mark), mark == line.npos ? "" : line.substr(mark + 1));
    }
    return values;
}

QList<QRect> AvailableScreens() {
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        areas.push_back(screen->availableGeometry());
    }
    return areas;
}

}  // namespace

// Read at once: start-up has many keys to read. Keys are matched as the launcher writes them.
// Where a window and its parts can be on any screen there is: a number outside these, edited
// by hand or written by anything but the launcher, counts as not stored (a rectangle of larger
// numbers would not even be one that Qt can hold).
constexpr int kFarthest = 1 << 20;

WindowPlacement TForm1::storedPlacement() const {
    const auto values = SectionValues(settingsFile(), kProgSettings);
    const auto numbers = [&values](std::string_view key, int least) {
        const auto found = values.find(key);
        std::vector<int> read =
            found == values.end() ? std::vector<int>() : SplitNumbers(found->second);
        if (!std::all_of(read.begin(), read.end(),
                         [least](int n) { return n >= least && n <= kFarthest; })) {
            read.clear();
        }
        return read;
    };
    const auto number = [&numbers](std::string_view key, int least) -> std::optional<int> {
        const std::vector<int> read = numbers(key, least);
        return read.size() == 1 ? std::optional<int>(read[0]) : std::nullopt;
    };
    WindowPlacement placement;
    const auto left = number(kLeft, -kFarthest);
    const auto top = number(kTop, -kFarthest);
    const auto width = number(kWidth, 1);
    const auto height = number(kHeight, 1);
    if (left && top && width && height) {
        placement.normal = QRect(*left, *top, *width, *height);
    }
    placement.maximized = number(kMaximized, 0) == 1;
    placement.clientSplitter = numbers(kClientSplitter, 0);
    placement.serversSplitter = numbers(kServersSplitter, 0);
    placement.columns = numbers(kColumns, 0);
    return placement;
}

// The stored size and place, kept on a screen that is there now; the first window takes most of
// the screen, for the list. Nothing is written.
void TForm1::restorePlacement() {
    const WindowPlacement placement = storedPlacement();
    const QScreen* primary = QGuiApplication::primaryScreen();
    // The window's own area, without the frame that the window system adds, as it is stored.
    if (placement.normal) {
        const QRect placed = PlaceOnScreens(*placement.normal, AvailableScreens());
        setGeometry(QRect(placed.topLeft(), placed.size().expandedTo(minimumSizeHint())));
    } else if (primary) {
        const QRect available = primary->availableGeometry();
        // The tab pages scroll where the screen is too small for them; centred, the title bar
        // on the screen too.
        const QRect placed =
            PlaceOver(FirstWindowSize(available, minimumSizeHint()), available, available);
        setGeometry(QRect(placed.topLeft(), placed.size().expandedTo(minimumSizeHint())));
    }
    maximizedAtStart_ = placement.maximized;
    const auto sizesOf = [](const std::vector<int>& sizes, int count) {
        return static_cast<int>(sizes.size()) == count &&
                       std::all_of(sizes.begin(), sizes.end(), [](int size) { return size >= 0; })
                   ? QList<int>(sizes.begin(), sizes.end())
                   : QList<int>();
    };
    if (const QList<int> sizes = sizesOf(placement.clientSplitter, splClient->count());
        !sizes.isEmpty()) {
        splClient->setSizes(sizes);
    } else {
        firstSplit_ = true;
    }
    if (const QList<int> sizes = sizesOf(placement.serversSplitter, splServers->count());
        !sizes.isEmpty()) {
        splServers->setSizes(sizes);
    }
    // A 0, as older versions stored for the columns they fitted to their contents, keeps the
    // column as it first shows.
    if (placement.columns.size() == static_cast<std::size_t>(lv1->header()->count())) {
        for (int column = 0; column < lv1->header()->count(); ++column) {
            const int width = placement.columns[static_cast<std::size_t>(column)];
            if (column == ServerListModel::Host) {
                hostColumn_->setUserWidth(width);
            } else if (width > 0) {
                lv1->header()->resizeSection(column, width);
            }
        }
    }
}

void TForm1::showAsPlaced() {
    // What the window system does while the window first appears (placing it, adding its frame,
    // maximising it) is done by the time it first shows on the screen: what changes after that
    // is the user's.
    winId();
    windowHandle()->installEventFilter(this);
    if (maximizedAtStart_) {
        showMaximized();
    } else {
        show();
    }
}

void TForm1::placementChanged() {
    if (placementFollowed_ && !startingUp_ && !isMinimized()) {
        placementChangedByUser_ = true;
        placementStore_->start();
    }
}

// The Host column's own filling of the list's width is no change of the user's.
void TForm1::columnResized(int column) {
    if (column != ServerListModel::Host || !hostColumn_->filling()) {
        placementChanged();
    }
}

// Writes the window's placement; an unchanged window leaves the file alone.
void TForm1::storePlacement() {
    placementStore_->stop();
    const QRect normal = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
    std::vector<int> columns;  // 0 for a Host column that fills the list
    for (int column = 0; column < lv1->header()->count(); ++column) {
        columns.push_back(column == ServerListModel::Host ? hostColumn_->userWidth()
                                                          : lv1->header()->sectionSize(column));
    }
    const std::pair<std::string_view, std::string> values[] = {
        {kLeft, std::to_string(normal.left())},
        {kTop, std::to_string(normal.top())},
        {kWidth, std::to_string(normal.width())},
        {kHeight, std::to_string(normal.height())},
        {kMaximized, isMaximized() ? "1" : "0"},
        {kClientSplitter, JoinNumbers(SplitterSizes(*splClient))},
        {kServersSplitter, JoinNumbers(SplitterSizes(*splServers))},
        {kColumns, JoinNumbers(columns)},
    };
    // In one rewrite of the file, which only a change makes: a kill meanwhile never mixes an
    // old place with a new size.
    std::vector<std::pair<std::string, std::string>> all;
    for (const auto& [key, value] : values) {
        all.emplace_back(key, value);
    }
    writeSettings(kProgSettings, all);
}

void TForm1::followPlacement() {
    placementStore_->setSingleShot(true);
    placementStore_->setInterval(kStoreDelayMs);
    connect(placementStore_, &QTimer::timeout, this,
            [this] { runGuarded([this] { storePlacement(); }); });
    wgtClientSettings->installEventFilter(this);
    connect(splClient, &QSplitter::splitterMoved, this, &TForm1::placementChanged);
    connect(splServers, &QSplitter::splitterMoved, this, &TForm1::placementChanged);
    connect(lv1->header(), &QHeaderView::sectionResized, this, &TForm1::columnResized);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitBannerToTab(pgc1->currentIndex());  // a shorter window may leave no room for it whole
    placementChanged();
}

void TForm1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    placementChanged();
}

// The client column's controls change their size with the language and with the style that
// dresses them as the window first shows: the column follows.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == wgtClientSettings && event->type() == QEvent::LayoutRequest) {
        fitClientColumn();
    }
    // The first time the window is on the screen; the window system's moves and resizes that
    // came with it are handled before the user's are followed.
    if (!placementFollowed_ && watched == windowHandle() && event->type() == QEvent::Expose &&
        windowHandle()->isExposed()) {
        QTimer::singleShot(0, this, [this] {
            if (std::exchange(firstSplit_, false)) {
                splitForTheList();
            }
            placementFollowed_ = true;
        });
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        placementChanged();
    }
}

// At the first start the list takes most of the window: the column of search and client
// settings and the selected server's details take what their controls need, which is a quarter
// of the window's width at most on a common screen.
void TForm1::splitForTheList() {
    fitClientColumn();  // the minimum widths as the column's controls now need them
    const int column = scrClientSettings->minimumWidth();
    splClient->setSizes(
        {std::max(0, splClient->width() - column - splClient->handleWidth()), column});
    layout()->activate();
    grp10->layout()->activate();
    const int details = tabServerDetails->minimumWidth();
    splServers->setSizes(
        {std::max(0, splServers->width() - details - splServers->handleWidth()), details});
}

// The column of search, favourites and client settings is as wide as its widest control needs,
// with room for its scroll bar, which shows only on a screen too low for all of it.
void TForm1::fitClientColumn() {
    const int row = fontMetrics().height() + 4;
    // The segments are few, and most players have none.
    lst4->setFixedHeight(2 * row + 2 * lst4->frameWidth());
    // The favourites take what the column has left below the rest, two rows at least.
    lst5->setMinimumHeight(2 * row + 2 * lst5->frameWidth());
    // The details show a player's name, score, deaths and ping side by side.
    tabServerDetails->setMinimumWidth(std::max(tabServerDetails->tabBar()->sizeHint().width() + 4,
                                               fontMetrics().averageCharWidth() * 42));
    // A group box asks for room its title does not need; its controls' own is enough.
    for (QGroupBox* group : {grp11, grp12, grp9}) {
        group->setMinimumWidth(std::max(group->layout()->totalMinimumSize().width() + 6,
                                        group->fontMetrics().horizontalAdvance(group->title()) +
                                            4 * fontMetrics().averageCharWidth()));
    }
    scrClientSettings->setMinimumWidth(wgtClientSettings->minimumSizeHint().width() +
                                       scrClientSettings->verticalScrollBar()->sizeHint().width());
}

}  // namespace velmora
