#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <set>

#include "FakeNetwork.h"
#include "WindowFixture.h"
#include "app/UiText.h"
#include "app/WindowTextTable.h"
#include "app/browser/Countries.h"
#include "app/browser/ServerListFilter.h"
#include "app/browser/ServerListModel.h"
#include "i18n/LanguageFiles.h"
#include "i18n/LanguageLines.h"
#include "i18n/LanguageTexts.h"
#include "storage/IniFile.h"
#include "storage/TextFile.h"

// Every text the window shows comes from its language file: the shipped files carry every line,
// and a file whose every line says only its own key leaves no other words in the window.

namespace velmora::test {
namespace {

// The "%1"-style places of a text, in order of their numbers.
std::set<QString> Places(const QString& text) {
    std::set<QString> places;
    static const QRegularExpression place(QStringLiteral("%[1-9]"));
    for (auto match = place.globalMatch(text); match.hasNext();) {
        places.insert(match.next().captured());
    }
    return places;
}

QString Fallback(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

TEST(WindowTextsTest, TheShippedLanguagesCarryEveryTextWithItsPlaces) {
    for (const char* file : {"russian.lang", "english.lang"}) {
        Lines lines;
        LoadLines(std::filesystem::path(VELMORA_DATA_DIR) / file, lines);
        const auto texts = i18n::LanguageTexts::FromLines(lines);
        EXPECT_EQ(texts.size(), kWindowTextCount) << file << ": no line beyond the window's texts";
        for (const WindowText& text : kWindowTexts) {
            const auto own = texts.find(text.key);
            ASSERT_TRUE(own) << file << " lacks " << text.key;
            EXPECT_EQ(Places(ToUi(*own)), Places(Fallback(text.english)))
                << file << ": " << text.key;
        }
    }
    std::set<std::string_view> keys;
    for (const WindowText& text : kWindowTexts) {
        EXPECT_TRUE(keys.insert(text.key).second) << "twice: " << text.key;
        EXPECT_EQ(Places(Fallback(text.russian)), Places(Fallback(text.english))) << text.key;
        EXPECT_TRUE(FitsCodePage(Fallback(text.russian))) << text.key;
    }
}

class MarkerWindowTest : public WindowFixture {
protected:
    // A language file whose every line holds its key as its text, between "[[" and "]]", with
    // the places the text takes after it.
    void writeMarkerLanguage() {
        const std::filesystem::path english =
            std::filesystem::path(VELMORA_DATA_DIR) / "english.lang";
        std::string file = "[LanguageData]\r\nLangID=Markers\r\n";
        for (const auto& line : i18n::kLanguageLines) {
            file += std::string(line.key) + "=" + Marker(line.key) + "\r\n";
        }
        for (const char* section : {"MapNameDB", "MapNameLang"}) {
            Lines values;
            IniReadSectionValues(english, section, values);
            file += "[" + std::string(section) + "]\r\n";
            for (const std::string& value : values) {
                file += value + "\r\n";
            }
        }
        Lines keys;
        IniReadSection(english, i18n::kAccessibility, keys);
        file += "[Accessibility]\r\n";
        for (const std::string& key : keys) {
            file += key + "=" + Marker(key) + "\r\n";
        }
        // A language may name the countries its own way.
        file += "[Countries]\r\n";
        for (const QString& code : Countries::Carried().codes()) {
            file += code.toStdString() + "=" + Marker("Country" + code.toStdString()) + "\r\n";
        }
        file += "[Texts]\r\n";
        for (const WindowText& text : kWindowTexts) {
            std::string marker = Marker(text.key);
            for (const QString& place : Places(Fallback(text.english))) {
                marker += " " + place.toStdString();
            }
            file += std::string(text.key) + "=" + marker + "\r\n";
        }
        folder.write("markers.lang", file);
        copyShipped("sv_user.ltx");
        folder.write("log.txt", "");
        folder.write("velmora.ini",
                     "[ProgSettings]\r\nLanguageFile=markers.lang\r\n"
                     "[GameSettings]\r\nGameServerPort=5445\r\n");
    }

    static std::string Marker(std::string_view key) { return "[[" + std::string(key) + "]]"; }

    // The words of a text that no marker brought: what is left once the markers, and the data
    // the test gave (numbers, addresses), are taken out.
    static QString Unmarked(QString text) {
        static const QRegularExpression marker(QStringLiteral("\\[\\[[A-Za-z0-9]+\\]\\]"));
        text.remove(marker);
        text.remove(QRegularExpression(QStringLiteral("[^\\p{L}]")));
        return text;
    }

    void expectMarked(const QString& where, const QString& text) {
        EXPECT_TRUE(Unmarked(WithoutMnemonic(text)).isEmpty())
            << where.toStdString() << ": " << text.toStdString();
    }

    // Every text that the window's controls show, say to a screen reader or give as a tip.
    void expectWindowMarked(TForm1& w) {
        // Not taken from a language file: the server list's column titles, the range hint and
        // the contact address keep their designed texts; the language list names languages.
        const std::set<const QObject*> designed = {w.lbl34, w.lbl23, w.cbb3, w.cbb4};
        expectMarked("window title", w.windowTitle());
        for (QWidget* widget : w.findChildren<QWidget*>()) {
            // Qt's own parts of a tab bar (its scroll buttons) speak Qt's language.
            if (designed.count(widget) || designed.count(widget->parent()) ||
                qobject_cast<QTabBar*>(widget->parentWidget())) {
                continue;
            }
            const QString name = widget->objectName();
            expectMarked(name + " tip", widget->toolTip());
            expectMarked(name + " name", widget->accessibleName());
            if (auto* label = qobject_cast<QLabel*>(widget)) {
                expectMarked(name, label->text());
            } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                expectMarked(name, button->text());
            } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
                expectMarked(name, group->title());
            } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
                expectMarked(name + " hint", edit->placeholderText());
            } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget)) {
                expectMarked(name + " special", spin->specialValueText());
            } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
                for (int tab = 0; tab < tabs->count(); ++tab) {
                    expectMarked(name + " tab", tabs->tabText(tab));
                }
            } else if (auto* box = qobject_cast<QComboBox*>(widget)) {
                for (int item = 0; item < box->count(); ++item) {
                    expectMarked(name + " item", box->itemText(item));
                }
            } else if (auto* table = qobject_cast<QTableWidget*>(widget)) {
                for (int column = 0; column < table->columnCount(); ++column) {
                    expectMarked(name + " header", table->horizontalHeaderItem(column)->text());
                }
            }
        }
    }
};

TEST_F(MarkerWindowTest, EveryTextOfTheWindowComesFromTheLanguageFile) {
    writeMarkerLanguage();
    folder.write("velmora.ini",
                 "[ProgSettings]\r\nLanguageFile=markers.lang\r\n"
                 "[GameSettings]\r\nGameServerPort=5445\r\n"
                 "[ServerTabs]\r\n7=dead.invalid\r\n8=10.0.0.8\r\n");
    TForm1& w = start();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();

    // A search with a server that tells its players, teams and rules, one that is silent and a
    // name that does not resolve; the server is selected for its details.
    using namespace std::string_literals;
    network.canEcho = false;
    Search(w);
    const std::string sections = "\0\0\x01"s + "player_\0score_\0deaths_\0ping_\0team_\0\0"s +
                                 "1\0"s + "2\0"s + "3\0"s + "4\0"s + "0\0"s + "\0\x01"s +
                                 "team_t\0score_t\0\0"s + "5\0"s + "6\0"s;
    network.receive(
        ServerReplyBytes({"101", "202", "1.0", "32", "32", "dm", "dm", "1", "1", "5445"}) +
            QByteArray::fromStdString(sections),
        "10.0.0.1");
    network.answerLookUps();
    QTest::qWait(2200);
    w.lv1->setCurrentIndex(w.serverView().index(0, 0));
    expectWindowMarked(w);
    expectMarked("status line", w.lblStatus->text());
    for (int row = 0; row < w.serverView().rowCount(); ++row) {
        for (const int column : {ServerListModel::Map, ServerListModel::Ping}) {
            const QModelIndex cell = w.serverView().index(row, column);
            expectMarked("list cell", cell.data().toString());
            expectMarked("list tip", cell.data(Qt::ToolTipRole).toString());
        }
    }

    // The row's menu.
    QStringList entries;
    QTimer::singleShot(0, [&entries] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions()) {
                entries << action->text();
            }
            menu->close();
        }
    });
    const QRect row = w.lv1->visualRect(w.serverView().index(0, ServerListModel::Map));
    emit w.lv1->customContextMenuRequested(row.center());
    ASSERT_FALSE(entries.isEmpty());
    for (const QString& entry : entries) {
        expectMarked("menu", entry);
    }

    // Dialogs: a server whose fields are empty, a full server joined, a start and its stop.
    w.btn3->click();
    w.btn7->click();
    writeGameFolder();
    dialogs.answers = {true, true, true, true};
    w.lv1->doubleClicked(w.serverView().index(0, 0));
    w.btnStopGame->click();
    expectMarked("status line", w.lblStatus->text());
    expectMarked("launch line", w.lblLaunchStatus->text());
    for (const QStringList* texts :
         {&dialogs.messages, &dialogs.questions, &dialogs.errors, &dialogs.passwordQuestions}) {
        for (const QString& text : *texts) {
            expectMarked("dialog", text);
        }
    }
    EXPECT_FALSE(dialogs.messages.isEmpty());
}

// The error box too: an error of the program's own, with a field's caption and the data.
TEST_F(MarkerWindowTest, AnErrorComesFromTheLanguageFileToo) {
    writeMarkerLanguage();
    folder.write("velmora.ini",
                 "[ProgSettings]\r\nLanguageFile=markers.lang\r\n"
                 "[GameSettings]\r\nReinforcementTime=1.5\r\n");
    start();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains("[[ErrorNotANumber]]"))
        << dialogs.errors[0].toStdString();
    expectMarked("error", dialogs.errors[0]);
}

}  // namespace
}  // namespace velmora::test
