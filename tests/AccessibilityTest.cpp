/*
 * Drives the program's window as a screen reader and a keyboard user would, and checks what they
 * meet: announced names, Alt letters, focus frames, spin box ranges, tab order, keys and links.
 * Names walks Qt's accessibility tree tab by tab through Collect, which asks IsInputRole what
 * counts and Purpose what is announced; the name tests look up the resulting map by object name.
 * Settings and shipped files are put in place before start(), because the window takes its
 * language and values from them. MnemonicTest checks the marking of captions alone, without a
 * window.
 */
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdlib>
#include <set>

#include "WindowFixture.h"
#include "app/browser/ServerListModel.h"
#include "app/widgets/SpinEdit.h"

namespace velmora::test {
namespace {

// Puts the English language file in place before a test body runs, so that a test can switch the
// window from Russian to English.
class AccessibilityTest : public WindowFixture {
protected:
    AccessibilityTest() { copyShipped("english.lang"); }
};

// The roles of what a user acts on or reads a value from.
bool IsInputRole(QAccessible::Role role) {
    switch (role) {
        case QAccessible::EditableText:
        case QAccessible::SpinBox:
        case QAccessible::ComboBox:
        case QAccessible::List:
        case QAccessible::Tree:
        case QAccessible::Table:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::PushButton:
        case QAccessible::Link:
        case QAccessible::Graphic:
            return true;
        default:
            return false;
    }
}

// What a screen reader announces a control by: its name, or for a combo box, whose name is its
// value on Linux, the label it is labelled by.
QString Purpose(QAccessibleInterface* node) {
    if (node->role() == QAccessible::ComboBox) {
        for (const auto& [label, relation] : node->relations(QAccessible::Label)) {
            if (label && label->role() == QAccessible::StaticText) {
                return label->text(QAccessible::Name).trimmed();
            }
        }
        // A combo box without a text label counts as nameless, even if it shows a value: the value
        // alone does not say what the box is for.
        return {};
    }
    return node->text(QAccessible::Name).trimmed();
}

// Every visible control of those roles, by its object name, with what a screen reader announces
// it by. The parts that a combo box or a list makes of itself are the box's own business.
void Collect(QAccessibleInterface* node, std::map<QString, QString>& names, QStringList& nameless) {
    // Controls on tabs that are not selected are invisible and end the walk here, which is why
    // Names selects the tabs one after another.
    if (!node || node->state().invisible) {
        return;
    }
    const QString object = node->object() ? node->object()->objectName() : QString();
    // A node without an object name is not recorded, but its children are still walked, so plain
    // containers do not hide the controls inside them.
    if (IsInputRole(node->role()) && !object.isEmpty()) {
        const QString name = Purpose(node);
        names[object] = name;
        if (name.isEmpty()) {
            nameless << object;
        }
    }
    // Comes after the recording above, so the box or list itself is in the map and only its inner
    // parts are left out.
    if (node->role() == QAccessible::ComboBox || node->role() == QAccessible::List ||
        node->role() == QAccessible::Tree) {
        return;
    }
    for (int i = 0; i < node->childCount(); ++i) {
        Collect(node->child(i), names, nameless);
    }
}

// What a screen reader finds on each tab.
std::map<QString, QString> Names(TForm1& w) {
    std::map<QString, QString> names;
    for (int tab = 0; tab < w.pgc1->count(); ++tab) {
        w.pgc1->setCurrentIndex(tab);
        // Fresh for each tab, so that a failure names the tab it belongs to, while the map of
        // names goes on growing over all tabs.
        QStringList nameless;
        Collect(QAccessible::queryAccessibleInterface(&w), names, nameless);
        EXPECT_TRUE(nameless.isEmpty())
            << "tab " << tab << ": " << nameless.join(", ").toStdString();
    }
    return names;
}

TEST_F(AccessibilityTest, EveryControlIsAnnouncedByItsPurposeAndFollowsALanguageSwitch) {
    writeSettings("");
    TForm1& w = start();
    w.show();
    const auto russian = Names(w);
    // Guards against a walk that finds next to nothing: with few controls collected, the check for
    // nameless ones would pass without proving much.
    EXPECT_GE(russian.size(), 80u) << "every tab was walked";
    const std::pair<const char*, const char*> expected[] = {
        {"edt1", "Имя сервера:"},
        {"se2", "Макс. пинг"},
        {"cbb1", "Режим:"},
        {"cbb4", "Язык программы:"},
        {"lst1", "Доступные карты"},
        {"lv1", "Список серверов"},
        {"lst5", "Избранные серверы"},
        {"edt18", "По IP-адресу"},
        {"se4", "Рождение, сек."},
        {"btn5", "Переместить выбранную карту выше"},
        {"edt19", "Сегмент для добавления"},
        {"se3", "Число наблюдателей"},
        {"lbl11", "Справка"},
        {"img1", "Velmora, запуск сетевой игры"},
    };
    for (const auto& [object, name] : expected) {
        // at() throws for an object that was not collected, so a control that vanished from the
        // window fails the test instead of comparing as an empty name.
        EXPECT_EQ(russian.at(object), name) << object;
    }

    // setCurrentIndex does not emit activated, which Qt sends only for a choice made by the user,
    // so the signal is emitted by hand to set off the language switch.
    w.cbb4->setCurrentIndex(w.cbb4->findText("English"));
    emit w.cbb4->activated(w.cbb4->currentIndex());
    const auto english = Names(w);
    EXPECT_EQ(english.at("edt1"), "Server name:");
    EXPECT_EQ(english.at("cbb1"), "Mode:");
    EXPECT_EQ(english.at("btn5"), "Move the selected map up");
    EXPECT_EQ(english.at("lv1"), "Server list");
}

// The cases show the order of preference. A free first letter of a word comes first: with "t"
// taken, "Tom & Jerry" gets J, not the o of "Tom". Then comes a free letter inside a word: "Stop
// server" with "s" taken gets t. When all are taken, as in "A & B", the first is shared. A literal
// ampersand is doubled so that Qt does not read it as a mark.
TEST(MnemonicTest, ACaptionGetsAFreeLetterAndReadsAsItWas) {
    const struct {
        QString caption;
        QString taken;
        QString marked;
    } cases[] = {
        {"Поиск", "", "&Поиск"},
        {"Поиск", "п", "П&оиск"},
        {"Stop server", "", "&Stop server"},
        {"Stop server", "s", "S&top server"},
        {"Stop server", "st", "St&op server"},
        {"Tom & Jerry", "t", "Tom && &Jerry"},
        {"A & B", "ab", "&A && B"},  // shared
        {"3 of 5", "", "&3 of 5"},
        {"", "", ""},
    };
    for (const auto& each : cases) {
        QSet<QChar> taken(each.taken.begin(), each.taken.end());
        // WithMnemonic works on the set it is given, so a copy is kept to show below that letters
        // already taken are not lost from it.
        const QSet<QChar> before = taken;
        const QString marked = WithMnemonic(each.caption, taken);
        EXPECT_EQ(marked, each.marked) << each.caption.toStdString();
        EXPECT_EQ(WithoutMnemonic(marked), each.caption);
        const QKeySequence key = QKeySequence::mnemonic(marked);
        // Only the empty caption may go without a key; "3 of 5" gets its digit.
        EXPECT_EQ(key.isEmpty(), each.caption.isEmpty()) << each.caption.toStdString();
        EXPECT_TRUE(before.isEmpty() || taken.size() >= before.size());
    }
    QSet<QChar> taken;
    // The third argument holds reserved letters. Taken letters may be shared when nothing else is
    // left, reserved ones may not, so this caption stays unmarked.
    EXPECT_EQ(WithMnemonic("ab", taken, {'a', 'b'}), "ab") << "reserved letters are never shared";
}

// Alt and a letter reaches every button and tab: each has a letter, a tab's is its own, and on a
// page with more captions than letters the rest share theirs (Alt then goes from one to the
// next); in either language, and while a button's caption changes.
TEST_F(AccessibilityTest, EveryButtonAndTabHasAMnemonic) {
    writeSettings("[GameSettings]\r\nGameServerPort=5445\r\n");
    TForm1& w = start();
    w.show();
    // Gives the whole key as text, such as "Alt+S" for "&Stop", so a capital and a small letter
    // compare as equal; empty when the caption has no mnemonic.
    const auto letterOf = [](const QString& caption) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(caption);
        return mnemonic.isEmpty() ? QString() : mnemonic.toString();
    };
    // Takes in tick boxes and choices as well, since they are QAbstractButtons, and the tabs of
    // tab widgets inside the page. Tool buttons and buttons without a text are left out. Hidden
    // controls are included, because findChildren does not look at visibility.
    const auto captionsOf = [&w](int tab) {
        QList<QPair<QObject*, QString>> captions;
        QWidget& page = *w.pgc1->widget(tab);
        for (QAbstractButton* button : page.findChildren<QAbstractButton*>()) {
            if (!button->text().isEmpty() && !qobject_cast<QToolButton*>(button)) {
                captions.append({button, button->text()});
            }
        }
        for (QTabWidget* inner : page.findChildren<QTabWidget*>()) {
            for (int at = 0; at < inner->count(); ++at) {
                captions.append({inner, inner->tabText(at)});
            }
        }
        return captions;
    };
    // Works in two passes, because the letters of all tabs must be known before a caption on a
    // page can be held against them. Captions on one page may share a letter with each other, but
    // not with a tab, whose key has to work from whichever page is open.
    const auto check = [&](const std::string& when) {
        std::set<QString> tabs;
        for (int tab = 0; tab < w.pgc1->count(); ++tab) {
            const QString letter = letterOf(w.pgc1->tabText(tab));
            EXPECT_FALSE(letter.isEmpty()) << when << ": tab " << tab;
            EXPECT_TRUE(tabs.insert(letter).second) << when << ": tab " << tab;
        }
        for (int tab = 0; tab < w.pgc1->count(); ++tab) {
            for (const auto& [control, caption] : captionsOf(tab)) {
                const QString letter = letterOf(caption);
                EXPECT_FALSE(letter.isEmpty()) << when << ": " << caption.toStdString();
                EXPECT_FALSE(tabs.contains(letter))
                    << when << ": " << caption.toStdString() << " takes a tab's letter";
            }
        }
    };
    check("Russian");
    Search(w);
    // The button's caption differs while a search runs, so it needs a letter in that state too;
    // the click further down ends the search before the language changes.
    EXPECT_FALSE(QKeySequence::mnemonic(w.btn9->text()).isEmpty()) << "Stop, while searching";
    check("searching");
    w.btn9->click();
    w.cbb4->setCurrentIndex(w.cbb4->findText("English"));
    emit w.cbb4->activated(w.cbb4->currentIndex());
    check("English");

    // Alt and a tab's letter goes to that tab; Alt and a button's own letter presses it.
    w.activateWindow();
    // Qt delivers shortcuts only to the active window, so the key presses below would do nothing
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.pgc1->setCurrentIndex(0);
    QTest::keySequence(&w, QKeySequence::mnemonic(w.pgc1->tabText(2)));
    EXPECT_EQ(w.pgc1->currentIndex(), 2);
    w.pgc1->setCurrentIndex(0);
    // Counts how many captions on the first page use each letter. A shared letter is ambiguous to
    // Qt, which then moves the focus instead of pressing, so only a button whose letter is counted
    // once can show a press.
    std::map<QString, int> uses;
    for (const auto& [control, caption] : captionsOf(0)) {
        ++uses[letterOf(caption)];
    }
    QAbstractButton* own = nullptr;
    for (QAbstractButton* button : w.ts1->findChildren<QAbstractButton*>()) {
        // A hidden or disabled button does not answer its shortcut and would make the wait below
        // run out.
        if (button->isVisible() && button->isEnabled() && uses[letterOf(button->text())] == 1) {
            own = button;
            break;
        }
    }
    ASSERT_NE(own, nullptr) << "a button with a letter of its own";
    bool pressed = false;
    QObject::connect(own, &QAbstractButton::clicked, [&pressed] { pressed = true; });
    QTest::keySequence(&w, QKeySequence::mnemonic(own->text()));
    // A mnemonic presses its button as a click does, shown pressed for a moment first.
    EXPECT_TRUE(QTest::qWaitFor([&pressed] { return pressed; }, 2000)) << own->text().toStdString();
}

// The control that has the keyboard is framed in the highlight colour, two pixels wide, as well
// as a button, a field, a tick box or a choice.
TEST_F(AccessibilityTest, TheFocusedControlHasAFrameThatShows) {
    writeSettings("");
    TForm1& w = start();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Counts the pixels close to the highlight colour. Each channel may differ by up to 23, so
    // that slightly blended edges of a frame still count.
    const auto highlighted = [](QWidget& control) {
        const QImage image = control.grab().toImage();
        const QColor highlight = control.palette().color(QPalette::Active, QPalette::Highlight);
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                count += std::abs(pixel.red() - highlight.red()) < 24 &&
                         std::abs(pixel.green() - highlight.green()) < 24 &&
                         std::abs(pixel.blue() - highlight.blue()) < 24;
            }
        }
        return count;
    };
    for (QWidget* control :
         std::initializer_list<QWidget*>{w.chkHideFull, w.rb7, w.btnRefresh, w.edtServerFilter}) {
        // The focus is put elsewhere first to get a count without the frame. Only the difference
        // is judged, because a control may show the highlight colour for other reasons.
        w.lv1->setFocus();
        QCoreApplication::processEvents();
        const int without = highlighted(*control);
        // The reason matters: styles may draw the focus frame only when the focus came from the
        // keyboard.
        control->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(control->hasFocus()) << control->objectName().toStdString();
        const int with = highlighted(*control);
        // Round the whole control, or round its caption: two pixels by two sides at least.
        const int frame = std::min(control->width(), 2 * control->height());
        // For a control 120 wide and 24 high, frame is min(120, 48) = 48, so at least 96 more
        // highlighted pixels are needed.
        EXPECT_GE(with - without, 2 * frame) << control->objectName().toStdString();
    }
}

TEST_F(AccessibilityTest, EvenTheDesignedWindowNamesEveryControl) {
    TForm1& w = start();  // no settings file: no language is applied
    w.show();
    // Names itself fails on a nameless control, so the texts built into the window have to be
    // enough here.
    const auto names = Names(w);
    EXPECT_EQ(names.at("btn2"), "Убрать карту из выбранных");
}

TEST_F(AccessibilityTest, SpinEditsReportTheirRealRangeOrNone) {
    writeSettings("");
    TForm1& w = start();
    // Reads the limits through the accessibility interface, as a screen reader gets them, and not
    // from the widget's own properties.
    const auto range = [](SpinEdit* spin) {
        QAccessibleValueInterface* value =
            QAccessible::queryAccessibleInterface(spin)->valueInterface();
        return std::make_pair(value->minimumValue(), value->maximumValue());
    };
    EXPECT_EQ(range(w.se1), std::make_pair(QVariant(0), QVariant(32)));
    EXPECT_EQ(range(w.se5), std::make_pair(QVariant(-1), QVariant(3600)));
    // An invalid QVariant is how Qt says that there is no limit.
    const auto unlimited = range(w.se9);
    EXPECT_FALSE(unlimited.first.isValid());
    EXPECT_FALSE(unlimited.second.isValid());
}

TEST_F(AccessibilityTest, TheTabKeyFollowsTheVisualOrderOfEveryTab) {
    writeSettings("");
    TForm1& w = start();
    const QStringList tabs[] = {
        {"chkHideFull",
         "chkHideEmpty",
         "chkHideLocked",
         "sePingLimit",
         "edtServerFilter",
         "cbCountry",
         "btnRefresh",
         "lv1",
         "rb6",
         "edt18",
         "rb7",
         "lst4",
         "edt19",
         "btn10",
         "btn11",
         "btn9",
         "lst5",
         "btn12",
         "btn13",
         "edtFavouriteAddress",
         "btnAddFavouriteAddress",
         "seFavouritesRefresh",
         "rb8",
         "rb9",
         "edt5",
         "edt7",
         "edt6",
         "btn7"},
        {"edt1", "se1", "edt3", "edt4", "cbb1", "lst1", "btn2", "btn4", "btn5", "btn6", "lst2",
         "btn3"},
        {"rb1",  "rb2",   "se2",   "chk1",  "se3",   "chk2",  "rb3",   "se4",  "rb4",
         "se5",  "se6",   "chk3",  "se7",   "chk4",  "cbb3",  "se9",   "se10", "se11",
         "se12", "se13",  "chk5",  "chk6",  "chk7",  "chk8",  "chk9",  "se15", "cbb2",
         "edt8", "chk11", "chk12", "chk13", "chk14", "chk15", "chk16", "se16"},
        {"edt2", "btn1", "cbb4", "edt9", "edt10", "edt11", "edt16", "edt12", "edt13", "edt14",
         "edt15", "edt17", "chk10", "lst3", "btn8", "lbl23", "lbl11"},
    };
    // Holds the names of all tabs, so a control of another tab that stands in the middle of this
    // one's order is picked up as well and spoils the comparison.
    std::set<QString> named;
    for (const auto& tab : tabs) {
        named.insert(tab.begin(), tab.end());
    }
    for (const auto& tab : tabs) {
        QWidget* first = w.findChild<QWidget*>(tab.first());
        QStringList chain;
        int steps = 0;  // the chain is a ring: a widget missing from it would go round forever
        // Follows the focus chain from the tab's first control and keeps only the listed names;
        // unlisted widgets in between are passed over. A second round of the ring adds nothing,
        // since names already in the chain are skipped.
        for (QWidget* widget = first; chain.size() < tab.size() && steps < 2000;
             widget = widget->nextInFocusChain(), ++steps) {
            if (named.count(widget->objectName()) && !chain.contains(widget->objectName())) {
                chain << widget->objectName();
            }
        }
        EXPECT_EQ(chain, tab);
        for (const QString& name : tab) {
            // The chain also holds widgets that Tab skips, so the right order alone does not prove
            // that the key stops at them.
            EXPECT_TRUE(w.findChild<QWidget*>(name)->focusPolicy() & Qt::TabFocus)
                << name.toStdString();
        }
    }
}

TEST_F(AccessibilityTest, TheServerListsTicksAndTheLinksWorkFromTheKeyboard) {
    writeSettings("");
    copyShipped("help.html");
    TForm1& w = start();
    w.show();
    QApplication::setActiveWindow(&w);
    const int row = AddServer(w, "Alpha");
    w.lv1->setFocus();
    w.lv1->setCurrentIndex(w.lv1->model()->index(0, 0));
    QTest::keyClick(w.lv1, Qt::Key_Space);
    EXPECT_TRUE(w.serverList().server(row).ticked);

    // A widget on a hidden page does not get the keyboard focus, so the page with the links has to
    // be shown first.
    w.pgc1->setCurrentIndex(3);
    w.lbl11->setFocus();
    QTest::keyClick(w.lbl11, Qt::Key_Return);
#ifdef _WIN32
    ASSERT_EQ(platform.opened.size(), 1u);
    EXPECT_EQ(platform.opened[0].target.filename(), "help.chm");
#else
    ASSERT_TRUE(w.findChild<QTextBrowser*>());
    EXPECT_TRUE(w.findChild<QTextBrowser*>()->isVisible()) << "the guide's window";
#endif

    // Goes through the accessibility action rather than a key press, the way a screen reader
    // activates a link.
    QAccessibleInterface* contact = QAccessible::queryAccessibleInterface(w.lbl23);
    EXPECT_EQ(contact->role(), QAccessible::Link);
    contact->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_FALSE(platform.opened.empty());
    // rfind with position 0 can match only at the very start, so this tests for a prefix. The last
    // entry is read because on Windows the help file was opened before it.
    EXPECT_EQ(platform.opened.back().target.string().rfind("mailto:", 0), 0u);
}

}  // namespace
}  // namespace velmora::test
