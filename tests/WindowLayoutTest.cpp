#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>

#include <cmath>
#include <functional>

#include "FakeNetwork.h"
#include "WindowFixture.h"
#include "app/WindowPlacement.h"
#include "app/browser/ServerListFilter.h"
#include "app/browser/ServerListModel.h"
#include "platform/FileAccess.h"

namespace velmora::test {
namespace {

// A screen of 1366 x 768 pixels less its task bar, as the test command gives these tests (in
// logical pixels, also at scale factor 2).
const QRect kSmallScreen(0, 0, 1366, 728);

bool OnTheSmallScreen() {
    return QGuiApplication::primaryScreen()->availableGeometry() == kSmallScreen;
}

class WindowLayoutTest : public WindowFixture, public ::testing::WithParamInterface<const char*> {
protected:
    // The window in the parameter's language, as big as it first opens on the small screen, with
    // twenty servers listed, the first selected: it tells its players.
    TForm1& startOnSmallScreen() {
        // writeSettings copies only the Russian file, so the English one is added here. It also
        // names the Russian file, so the settings are written again with the parameter's language
        // before the window starts.
        copyShipped("english.lang");
        writeSettings("[GameSettings]\r\nGameServerPort=5445\r\n");
        folder.write("velmora.ini", "[ProgSettings]\r\nLanguageFile=" + std::string(GetParam()) +
                                        "\r\n[GameSettings]\r\nGameServerPort=5445\r\n");
        TForm1& w = start();
        w.showAsPlaced();  // the first start: as large as the screen lets it be
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        // The search is started first, so the replies below arrive while it is running.
        Search(w);
        using namespace std::string_literals;
        // The s suffix keeps the null bytes, where a plain literal would end at the first one.
        // Numbers start a literal of their own, because \0 followed by 120 in one literal would be
        // read as the octal escape \012 and a 0. The five field names are followed by five values
        // for each of the two players.
        const std::string players = "\0\0\x02"s + "player_\0score_\0deaths_\0ping_\0team_\0\0"s +
                                    "Longplayername\0"s + "120\0"s + "34\0"s + "999\0"s + "0\0"s +
                                    "Shorty\0"s + "7\0"s + "3\0"s + "45\0"s + "1\0"s;
        for (int i = 0; i < 20; ++i) {
            // Numbers 10 to 29 all have two digits, so names sorted as text keep the numeric
            // order, and each server gets its own address.
            const QString number = QString::number(i + 10);
            network.receive(ServerReplyBytes({"Server " + number, "mp_pool", "1.0", "12", "32",
                                              "dm", "dm", "0", "1", "5445"}) +
                                QByteArray::fromStdString(players),
                            "10.0.0." + number);
        }
        w.lv1->setCurrentIndex(w.serverView().index(0, 0));
        // Lets the selection and the new rows take effect before a test measures anything.
        QCoreApplication::processEvents();
        return w;
    }
};

TEST_P(WindowLayoutTest, TheFirstWindowOnASmallScreenShowsFifteenRowsAndThePlayers) {
    if (!OnTheSmallScreen()) {
        GTEST_SKIP() << "runs on the test command's small screen";
    }
    TForm1& w = startOnSmallScreen();
    EXPECT_LE(w.width(), kSmallScreen.width());
    EXPECT_LE(w.height(), kSmallScreen.height() - 30) << "room for the window's title bar";
    ASSERT_EQ(w.serverView().rowCount(), 20);
    const int rowHeight = w.lv1->sizeHintForRow(0);
    ASSERT_GT(rowHeight, 0);
    EXPECT_GE(w.lv1->viewport()->height() / rowHeight, 15);
    EXPECT_FALSE(w.lv1->horizontalScrollBar()->isVisible()) << "every column of the list shows";
    // The list takes most of the width: the search column and the details a quarter at most.
    EXPECT_LE(w.scrClientSettings->width(), w.width() / 4);
    EXPECT_LE(w.tabServerDetails->width(), w.width() / 4);
    EXPECT_GE(w.lv1->width(), w.width() / 3);
    EXPECT_FALSE(w.scrClientSettings->horizontalScrollBar()->isVisible());

    // Name, score, deaths and ping without scrolling sideways.
    ASSERT_GE(w.tblPlayers->columnCount(), 4);
    int needed = 0;
    for (int column = 0; column < 4; ++column) {
        needed += w.tblPlayers->columnWidth(column);
    }
    EXPECT_LE(needed, w.tblPlayers->viewport()->width());
    EXPECT_EQ(w.tblPlayers->horizontalScrollBar()->value(), 0);

    // Grown, the window gives its room to the list.
    const int rowsBefore = w.lv1->viewport()->height() / rowHeight;
    const int listWidth = w.lv1->width();
    w.resize(w.width() + 200, w.height() + 200);
    QCoreApplication::processEvents();
    EXPECT_GT(w.lv1->viewport()->height() / rowHeight, rowsBefore);
    EXPECT_GT(w.lv1->width(), listWidth);
}

// Every column shows in the first window however long a name is: the Host column takes what
// the others leave and elides the name, which its tooltip holds whole. Each column is the user's
// to size, Host too, and keeps the user's width. Also at scale factor 2.
TEST_P(WindowLayoutTest, EveryColumnShowsBesideALongNameAndEachIsTheUsersToSize) {
    if (!OnTheSmallScreen()) {
        GTEST_SKIP() << "runs on the test command's small screen";
    }
    TForm1& w = startOnSmallScreen();
    const QString name = QStringLiteral("Сервер ") + QString(100, QLatin1Char('W'));
    AddServer(w, TestServer{name, "0", "65535", "255.255.255.255", "32", "32", "mp_military_1"});
    QCoreApplication::processEvents();
    QHeaderView& header = *w.lv1->header();
    EXPECT_FALSE(w.lv1->horizontalScrollBar()->isVisible());
    int total = 0;
    for (int column = 0; column < header.count(); ++column) {
        EXPECT_EQ(header.sectionResizeMode(column), QHeaderView::Interactive) << column;
        total += header.sectionSize(column);
    }
    EXPECT_LE(total, w.lv1->viewport()->width()) << "every column in the list's width";
    EXPECT_GE(total, w.lv1->viewport()->width() - 1) << "no room left empty";
    const QFontMetrics metrics = w.lv1->fontMetrics();
    const auto fits = [&](int column, const QString& text) {
        EXPECT_GE(header.sectionSize(column), metrics.horizontalAdvance(text) + 4)
            << text.toStdString();
    };
    fits(ServerListModel::Address, "255.255.255.255");
    fits(ServerListModel::Players, "32/32");
    fits(ServerListModel::Port, "65535");
    const QModelIndex longRow =
        w.serverView()
            .match(w.serverView().index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly)
            .value(0);
    ASSERT_TRUE(longRow.isValid());
    EXPECT_LT(header.sectionSize(ServerListModel::Host), metrics.horizontalAdvance(name))
        << "elided";
    EXPECT_EQ(longRow.data(Qt::ToolTipRole).toString(), name);

    // The user's width stays as the window changes; the other columns keep theirs.
    const int map = header.sectionSize(ServerListModel::Map);
    header.resizeSection(ServerListModel::Host, 150);
    w.resize(w.width() - 100, w.height());
    QCoreApplication::processEvents();
    EXPECT_EQ(header.sectionSize(ServerListModel::Host), 150);
    EXPECT_EQ(header.sectionSize(ServerListModel::Map), map);
    header.resizeSection(ServerListModel::Map, map + 30);
    EXPECT_EQ(header.sectionSize(ServerListModel::Map), map + 30);
    EXPECT_EQ(header.sectionSize(ServerListModel::Host), 150);
}

// Also run with QT_SCALE_FACTOR=2, as a second test run: every control's text fits it.
// The whole banner stands above a page only where the page then needs no scrolling: lines that
// wrap need more height at the page's width than its minimum says.
TEST_P(WindowLayoutTest, NoPageScrollsUnderTheWholeBanner) {
    if (!OnTheSmallScreen()) {
        GTEST_SKIP() << "runs on the test command's small screen";
    }
    TForm1& w = startOnSmallScreen();
    // Two sources, one of them said not to be used under the box: a line more on the settings.
    w.txtServerLists->setPlainText(
        "gamespy2://master.example.org/xray?key=Xy7kP2\nftp://example.org/list");
    for (int tab = 0; tab < w.pgc1->count(); ++tab) {
        w.pgc1->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        const auto* page = w.pgc1->currentWidget()->findChild<QScrollArea*>();
        ASSERT_NE(page, nullptr) << tab;
        EXPECT_FALSE(page->verticalScrollBar()->isVisible() && w.img1->height() == 193)
            << "tab " << tab << " scrolls under the whole banner";
    }
}

TEST_P(WindowLayoutTest, NoTextIsCutOnAnyTab) {
    if (!OnTheSmallScreen()) {
        GTEST_SKIP() << "runs on the test command's small screen";
    }
    TForm1& w = startOnSmallScreen();
    for (int tab = 0; tab < w.pgc1->count(); ++tab) {
        w.pgc1->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        for (QWidget* widget : w.findChildren<QWidget*>()) {
            if (!widget->isVisible() || w.lv1->isAncestorOf(widget)) {
                continue;
            }
            const std::string where =
                widget->objectName().toStdString() + " on tab " + std::to_string(tab);
            const bool captioned = qobject_cast<QLabel*>(widget) ||
                                   qobject_cast<QAbstractButton*>(widget) ||
                                   qobject_cast<QGroupBox*>(widget);
            if (captioned) {
                EXPECT_GE(widget->width(), widget->minimumSizeHint().width()) << where;
                EXPECT_GE(widget->height(), widget->minimumSizeHint().height()) << where;
            }
            if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && edit->isEnabled()) {
                const int room = edit->contentsRect().width() - 2 * 4;
                EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->placeholderText()), room)
                    << where << ": " << edit->placeholderText().toStdString();
            }
            if (auto* box = qobject_cast<QPlainTextEdit*>(widget);
                box && !box->placeholderText().isEmpty()) {
                // Drawn word-wrapped across the box: all of it must fit inside.
                const QRect room = box->viewport()->rect().adjusted(4, 4, -4, -4);
                EXPECT_LE(box->fontMetrics()
                              .boundingRect(room, Qt::TextWordWrap, box->placeholderText())
                              .height(),
                          room.height())
                    << where << ": " << box->placeholderText().toStdString();
            }
            const QRect inWindow(widget->mapTo(&w, QPoint(0, 0)), widget->size());
            EXPECT_TRUE(w.rect().contains(inWindow) ||
                        (widget->parentWidget() != nullptr && !widget->parentWidget()->isVisible()))
                << where << " reaches outside the window";
        }
    }
}

// The relative brightness of a colour, and the contrast of two, as readers' guidelines define
// them (WCAG 2).
double Luminance(const QColor& colour) {
    // Turns a stored channel value from 0 to 1 into linear light. Very dark values use the
    // straight part of the curve, the others the power.
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
    // The added 0.05 keeps the divisor above zero. White against black gives 1.05 / 0.05 = 21, and
    // two equal colours give 1.
    const double x = Luminance(a) + 0.05;
    const double y = Luminance(b) + 0.05;
    // Dividing the larger by the smaller makes the order of the two colours irrelevant.
    return std::max(x, y) / std::min(x, y);
}

TEST_P(WindowLayoutTest, TheSelectedRowCanBeRead) {
    if (!OnTheSmallScreen()) {
        GTEST_SKIP() << "runs on the test command's small screen";
    }
    TForm1& w = startOnSmallScreen();
    for (QWidget* view :
         std::initializer_list<QWidget*>{w.lv1, w.tblPlayers, w.tblTeams, w.tblRules}) {
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            const QPalette& colours = view->palette();
            EXPECT_GE(Contrast(colours.color(group, QPalette::Highlight),
                               colours.color(group, QPalette::HighlightedText)),
                      4.5)
                << view->objectName().toStdString();
        }
    }
    // And the list paints its selected row so, grid lines and all.
    w.show();
    const int row = AddServer(w, "Selected");
    w.lv1->setCurrentIndex(w.serverView().mapFromSource(w.serverList().index(row, 0)));
    const QModelIndex map = w.lv1->model()->index(0, ServerListModel::Map);
    const QRect cell = w.lv1->visualRect(map);
    const QImage shown = w.lv1->viewport()->grab(cell).toImage();
    EXPECT_EQ(shown.pixelColor(2, 2).name(), w.lv1->palette().color(QPalette::Highlight).name());
    EXPECT_NE(shown.pixelColor(shown.width() - 1, 2).name(), shown.pixelColor(2, 2).name())
        << "a grid line at the cell's right edge";
}

// Runs each TEST_P of the class once per file name; the name reaches the window through
// GetParam().
INSTANTIATE_TEST_SUITE_P(BothLanguages, WindowLayoutTest,
                         ::testing::Values("russian.lang", "english.lang"));

// ---------------------------------------------------------------------------------------------
// Screens smaller than the window's pages: 1024 x 600, and 1920 x 1080 at scale factor 2, as the
// test command gives these tests.

bool OnASmallestScreen() {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    return screen.width() <= 1024 && screen.height() <= 600;
}

class SmallestScreenTest : public WindowLayoutTest {};

// The widget, scrolled into view by the pages that hold it, lies inside the window and inside
// each of their views.
bool ScrollsIntoView(QWidget& window, QWidget& widget) {
    for (QWidget* parent = widget.parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(parent)) {
            // The whole widget: ensureWidgetVisible() brings only an edit's cursor.
            const QRect rect(widget.mapTo(area->widget(), QPoint(0, 0)), widget.size());
            area->ensureVisible(rect.center().x(), rect.center().y(), rect.width() / 2 + 1,
                                rect.height() / 2 + 1);
        }
    }
    QCoreApplication::processEvents();
    const QRect shown(widget.mapTo(&window, QPoint(0, 0)), widget.size());
    bool inView = window.rect().contains(shown);
    for (QWidget* parent = widget.parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(parent)) {
            const QWidget& view = *area->viewport();
            inView =
                inView && QRect(view.mapTo(&window, QPoint(0, 0)), view.size()).contains(shown);
        }
    }
    return inView;
}

TEST_P(SmallestScreenTest, TheWindowsFitAndEveryControlScrollsIntoView) {
    if (!OnASmallestScreen()) {
        GTEST_SKIP() << "runs on the test command's smallest screens";
    }
    copyShipped("help.html");
    TForm1& w = startOnSmallScreen();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Room for the frame and title bar the window system adds.
    const QRect room = screen.adjusted(8, 32, -8, -8);
    EXPECT_TRUE(room.contains(w.geometry())) << w.geometry().width() << "x" << w.geometry().height()
                                             << " on " << screen.width() << "x" << screen.height();
    for (int tab = 0; tab < w.pgc1->count(); ++tab) {
        w.pgc1->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        QWidget& page = *w.pgc1->widget(tab);
        for (QWidget* control : page.findChildren<QWidget*>()) {
            const bool operated =
                qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control) ||
                qobject_cast<QAbstractSpinBox*>(control) || qobject_cast<QComboBox*>(control);
            if (operated && control->isVisibleTo(&page) && control->parentWidget()->isVisible()) {
                EXPECT_TRUE(ScrollsIntoView(w, *control))
                    << control->objectName().toStdString() << " on tab " << tab;
            }
        }
        // The whole banner never pushes a page into scrolling up and down.
        if (const auto* scroll = page.findChild<QScrollArea*>(); scroll && w.img1->height() > 72) {
            EXPECT_FALSE(scroll->verticalScrollBar()->isVisible())
                << "the whole banner above tab " << tab << ", whose page scrolls";
        }
        for (QWidget* below : std::initializer_list<QWidget*>{w.lblStatus, w.pgc1->tabBar()}) {
            EXPECT_TRUE(w.rect().contains(QRect(below->mapTo(&w, QPoint(0, 0)), below->size())))
                << below->objectName().toStdString() << " on tab " << tab;
        }
    }
    if (screen.width() >= 1024) {
        w.pgc1->setCurrentIndex(0);
        QCoreApplication::processEvents();
        EXPECT_FALSE(w.scrPageClient->horizontalScrollBar()->isVisible())
            << "the list and the client settings side by side, without scrolling sideways";
    }

#ifndef _WIN32  // there the system's help viewer shows the guide
    w.pgc1->setCurrentIndex(3);
    w.lbl11->setFocus();
    QTest::keyClick(w.lbl11, Qt::Key_Return);
    const auto* help = w.findChild<QTextBrowser*>();
    ASSERT_TRUE(help && help->isVisible());
    EXPECT_TRUE(room.contains(help->geometry()))
        << help->geometry().y() << "+" << help->geometry().height();
#endif
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, SmallestScreenTest,
                         ::testing::Values("russian.lang", "english.lang"));

// ---------------------------------------------------------------------------------------------

class WindowPlacementTest : public WindowFixture {};

TEST(WindowPlacementFunctionsTest, NumbersListsReadBackOrNotAtAll) {
    EXPECT_EQ(JoinNumbers({12, 345, 0}), "12,345,0");
    EXPECT_EQ(SplitNumbers("12,345,0"), (std::vector<int>{12, 345, 0}));
    EXPECT_EQ(SplitNumbers("-5"), (std::vector<int>{-5}));
    // One bad part rejects the whole list, so no half-read sizes come back. The last text is made
    // of digits only but is too large for an int.
    for (const char* bad : {"", "1,", ",1", "1,,2", "1;2", "a", "1 ,2", "99999999999"}) {
        EXPECT_TRUE(SplitNumbers(bad).empty()) << bad;
    }
}

TEST(WindowPlacementFunctionsTest, AStoredWindowStaysWhereItCanBeGrabbed) {
    const QList<QRect> screens = {QRect(0, 0, 1366, 728), QRect(1366, 0, 1920, 1040)};
    const struct {
        QRect stored;
        QRect placed;
    } cases[] = {
        {{100, 50, 800, 600}, {100, 50, 800, 600}},       // on the first screen
        {{1400, 10, 800, 600}, {1400, 10, 800, 600}},     // on the second
        {{1300, 10, 800, 600}, {1300, 10, 800, 600}},     // across both
        {{-790, 10, 800, 600}, {0, 10, 800, 600}},        // all but 10 pixels off the left
        {{5000, 3000, 800, 600}, {2486, 440, 800, 600}},  // a screen that has gone
        {{100, -40, 800, 600}, {100, 0, 800, 600}},       // title bar above the screen
        {{-3000, 0, 3000, 2000}, {0, 0, 1366, 728}},      // larger than the nearest screen
    };
    // For the screen that has gone, the window moves to the far corner of the nearest one: 1366 +
    // 1920 - 800 = 2486 across and 1040 - 600 = 440 down. The one with 10 pixels showing moves
    // fully into view, while the one lying across two screens stays. Only the oversized window
    // changes its size.
    for (const auto& [stored, placed] : cases) {
        EXPECT_EQ(PlaceOnScreens(stored, screens), placed)
            << stored.x() << "," << stored.y() << " " << stored.width() << "x" << stored.height();
    }
    // With no screen to fit to, the stored rectangle comes back unchanged.
    EXPECT_EQ(PlaceOnScreens(QRect(5, 5, 10, 10), {}), QRect(5, 5, 10, 10));
}

TEST(WindowPlacementFunctionsTest, TheFirstWindowTakesTheScreenLessItsFrame) {
    // The frame takes 16 pixels across and 40 down: 1366 - 16 = 1350 and 728 - 40 = 688. On the
    // large screen the size stops at 1400 x 900. On the smallest, 784 x 520 would remain, so the
    // needed size wins although it is larger than the screen.
    EXPECT_EQ(FirstWindowSize(QRect(0, 0, 1366, 728), QSize(900, 600)), QSize(1350, 688));
    EXPECT_EQ(FirstWindowSize(QRect(0, 0, 3840, 2120), QSize(900, 600)), QSize(1400, 900));
    EXPECT_EQ(FirstWindowSize(QRect(0, 0, 800, 560), QSize(900, 600)), QSize(900, 600))
        << "never below what the window needs";
}

// Over the other window where there is room, else moved until the whole of it, its title bar
// and frame too, is on the available area; never larger than that area.
TEST(WindowPlacementFunctionsTest, AWindowOverAnotherIsWhollyOnItsScreen) {
    const struct {
        QSize wanted;
        QRect over;
        QRect available;
        QRect placed;
    } cases[] = {
        {{640, 560}, {100, 100, 800, 600}, {0, 0, 1366, 728}, {180, 120, 640, 560}},
        {{640, 560}, {0, 400, 600, 300}, {0, 0, 1366, 728}, {8, 160, 640, 560}},  // low, left
        {{640, 700}, {0, 0, 1024, 600}, {0, 0, 1024, 600}, {192, 32, 640, 560}},  // too tall
        {{640, 560}, {0, 0, 800, 600}, {1366, 0, 1920, 1040}, {1374, 32, 640, 560}},
    };
    for (const auto& [wanted, over, available, placed] : cases) {
        EXPECT_EQ(PlaceOver(wanted, over, available), placed)
            << over.x() << "," << over.y() << " on " << available.width() << "x"
            << available.height();
    }
}

// The window's keys as the settings hold them. Start-up stores other settings of its own; the
// window's are only read.
std::string PlacementKeys(const std::function<std::string(const char*)>& read) {
    // Joins all the keys into one string, so a single comparison notices a change in any of them.
    // The reader is passed in because the fixture's read() is protected and out of reach for a
    // free function.
    std::string keys;
    for (const char* key :
         {"WindowLeft", "WindowTop", "WindowWidth", "WindowHeight", "WindowMaximized",
          "ClientSplitter", "ServersSplitter", "ServerListColumns"}) {
        keys += read(key) + ";";
    }
    return keys;
}

TEST_F(WindowPlacementTest, TheWindowComesBackAsLeftWithoutAWriteAtStartUp) {
    if (!OnTheSmallScreen()) {
        GTEST_SKIP() << "runs on the test command's small screen";
    }
    writeSettings(
        "WindowLeft=40\r\nWindowTop=30\r\nWindowWidth=1200\r\nWindowHeight=650\r\n"
        "WindowMaximized=0\r\nClientSplitter=700,420\r\nServersSplitter=500,190\r\n"
        "ServerListColumns=0,90,45,46,70,40,45,40,0\r\n"
        "[GameSettings]\r\nGameServerPort=5445\r\n");
    const auto placement = [this] {
        return PlacementKeys([this](const char* key) { return read("ProgSettings", key); });
    };
    const std::string before = placement();
    std::string moved;
    {
        TForm1& w = start();
        w.showAsPlaced();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_EQ(w.geometry(), QRect(40, 30, 1200, 650));
        EXPECT_EQ(w.splClient->sizes()[1], 420);
        EXPECT_EQ(w.lv1->header()->sectionSize(1), 90);
        // A long name changes no column's width.
        Search(w);
        AddServer(w, "A server with a rather long name, longer than the column was");
        // Longer than the window system is given to settle and the window waits before it
        // stores a change.
        QTest::qWait(3500);
        EXPECT_EQ(placement(), before) << "nothing written at start-up";

        w.resize(1150, 640);
        w.lv1->header()->resizeSection(1, 120);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return read("ProgSettings", "WindowWidth") == "1150"; }, 5000));
        EXPECT_EQ(read("ProgSettings", "WindowHeight"), "640");
        EXPECT_EQ(read("ProgSettings", "WindowLeft"), "40") << "the window's own area, as read";
        // The IP column, which an older version fitted to its contents and stored as 0, as
        // wide as a new window's; a Host column that fills the list is stored as 0.
        const int address = w.lv1->header()->sectionSize(ServerListModel::Address);
        EXPECT_GE(address, w.lv1->fontMetrics().horizontalAdvance("255.255.255.255"));
        EXPECT_EQ(read("ProgSettings", "ServerListColumns"),
                  "0,120,45,46,70,40,45,40," + std::to_string(address));

        w.splServers->setSizes({400, 300});
        emit w.splServers->splitterMoved(400, 1);
        const QList<int> sizes = w.splServers->sizes();
        moved = JoinNumbers({sizes.begin(), sizes.end()});
        w.close();  // before the pause: closing stores it
    }
    EXPECT_EQ(read("ProgSettings", "ServersSplitter"), moved);
}

// Numbers no launcher writes (a file edited by hand) count as not stored: the window comes on
// the screen as at a first start, and nothing overflows on the way.
TEST_F(WindowPlacementTest, StoredNumbersOutOfRangeCountAsNotStored) {
    if (!OnTheSmallScreen()) {
        GTEST_SKIP() << "runs on the test command's small screen";
    }
    writeSettings(
        "WindowLeft=2147483000\r\nWindowTop=-2147483000\r\nWindowWidth=2147483000\r\n"
        "WindowHeight=650\r\nClientSplitter=2147483000,5\r\nServersSplitter=-5,300\r\n"
        "ServerListColumns=0,2147483000,45,46,70,40,45,40,0\r\n");
    TForm1& w = start();
    w.showAsPlaced();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(w.geometry().topLeft())) << "on the screen";
    EXPECT_LE(w.width(), screen.width());
    EXPECT_LT(w.splClient->sizes()[0], screen.width());
    EXPECT_LE(w.lv1->header()->sectionSize(1), screen.width());
}

// The user's changes count from the moment the window is on the screen, and a close stores what
// changed in one rewrite of the settings: a kill meanwhile never mixes an old place with a new
// size.
TEST_F(WindowPlacementTest, AChangeRightAfterTheWindowShowsIsStoredInOneRewrite) {
    if (!OnTheSmallScreen()) {
        GTEST_SKIP() << "runs on the test command's small screen";
    }
    writeSettings(
        "WindowLeft=40\r\nWindowTop=30\r\nWindowWidth=1200\r\nWindowHeight=650\r\n"
        "WindowMaximized=0\r\nClientSplitter=700,420\r\nServersSplitter=500,190\r\n"
        "ServerListColumns=0,90,45,46,70,40,45,40,100\r\n");
    static int steps = 0;
    {
        TForm1& w = start();
        w.showAsPlaced();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QCoreApplication::processEvents();
        w.setGeometry(50, 35, 1100, 600);
        w.lv1->header()->resizeSection(1, 120);
        w.splServers->setSizes({400, 300});
        emit w.splServers->splitterMoved(400, 1);
        steps = 0;
        platform::SetFileStepHook([] { ++steps; });
        w.close();  // at once: within the pause before a change is stored
        platform::SetFileStepHook(nullptr);
    }
    EXPECT_EQ(read("ProgSettings", "WindowLeft"), "50");
    EXPECT_EQ(read("ProgSettings", "WindowWidth"), "1100");
    EXPECT_EQ(read("ProgSettings", "WindowHeight"), "600");
    EXPECT_EQ(read("ProgSettings", "ServerListColumns"), "0,120,45,46,70,40,45,40,100");
    EXPECT_EQ(steps, 2) << "one temporary file written and renamed into place";
}

// A Host column the user sized keeps that width from run to run, however the window changes;
// one never sized (0) fills the list's width.
TEST_F(WindowPlacementTest, TheHostColumnComesBackAsSizedOrFillsTheList) {
    if (!OnTheSmallScreen()) {
        GTEST_SKIP() << "runs on the test command's small screen";
    }
    const std::string window =
        "WindowLeft=40\r\nWindowTop=30\r\nWindowWidth=1200\r\nWindowHeight=650\r\n";
    writeSettings(window + "ServerListColumns=150,90,45,46,70,40,45,40,100\r\n");
    {
        TForm1& w = start();
        w.showAsPlaced();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_EQ(w.lv1->header()->sectionSize(ServerListModel::Host), 150);
        w.resize(1300, 650);
        QCoreApplication::processEvents();
        EXPECT_EQ(w.lv1->header()->sectionSize(ServerListModel::Host), 150);
        w.lv1->header()->resizeSection(ServerListModel::Host, 170);
        w.close();
    }
    EXPECT_EQ(read("ProgSettings", "ServerListColumns"), "170,90,45,46,70,40,45,40,100");

    writeSettings(window + "ServerListColumns=0,60,40,40,50,30,40,30,80\r\n");
    TForm1& w = start();
    w.showAsPlaced();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QCoreApplication::processEvents();
    const QHeaderView& header = *w.lv1->header();
    EXPECT_EQ(header.sectionSize(ServerListModel::Host), w.lv1->viewport()->width() - 370);
    EXPECT_EQ(header.length(), w.lv1->viewport()->width());
}

TEST_F(WindowPlacementTest, AMaximisedWindowKeepsItsNormalPlaceAndTheFirstStartWritesNothing) {
    if (!OnTheSmallScreen()) {
        GTEST_SKIP() << "runs on the test command's small screen";
    }
    writeSettings(
        "WindowLeft=60\r\nWindowTop=50\r\nWindowWidth=1100\r\nWindowHeight=600\r\n"
        "WindowMaximized=1\r\n");
    {
        TForm1& w = start();
        w.showAsPlaced();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_TRUE(w.isMaximized());
        EXPECT_EQ(w.normalGeometry(), QRect(60, 50, 1100, 600));
        QTest::qWait(2500);  // the window system's own changes as the window shows are over
        w.showNormal();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return read("ProgSettings", "WindowMaximized") == "0"; }, 6000));
        EXPECT_EQ(read("ProgSettings", "WindowLeft"), "60");
        EXPECT_EQ(read("ProgSettings", "WindowWidth"), "1100");
    }
    form.reset();

    // A first start: the window takes its size from the screen and stores nothing of it.
    writeSettings("");
    const auto placement = [this] {
        return PlacementKeys([this](const char* key) { return read("ProgSettings", key); });
    };
    TForm1& w = start();
    w.showAsPlaced();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(1500);
    w.close();
    EXPECT_EQ(placement(),
              "<absent>;<absent>;<absent>;<absent>;<absent>;<absent>;<absent>;<absent>;")
        << "nor at its close";
}

}  // namespace
}  // namespace velmora::test
