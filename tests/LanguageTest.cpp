#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>

#include <map>

#include "WindowFixture.h"
#include "app/UiText.h"
#include "app/WindowTexts.h"
#include "i18n/LanguageLines.h"
#include "storage/IniFile.h"
#include "storage/TextFile.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// Every caption that a language sets, by the name of its control, plus the list entries.
std::map<QString, QString> Captions(TForm1& w) {
    std::map<QString, QString> captions;
    captions["Form1"] = w.windowTitle();
    for (int tab = 0; tab < w.pgc1->count(); ++tab) {
        captions[w.pgc1->widget(tab)->objectName()] = WithoutMnemonic(w.pgc1->tabText(tab));
    }
    for (QGroupBox* box : w.findChildren<QGroupBox*>()) {
        captions[box->objectName()] = box->title();
    }
    for (QLabel* label : w.findChildren<QLabel*>()) {
        captions[label->objectName()] = label->text();
    }
    for (QAbstractButton* button : w.findChildren<QAbstractButton*>()) {
        captions[button->objectName()] = WithoutMnemonic(button->text());
    }
    for (QComboBox* box : {w.cbb1, w.cbb2}) {
        for (int i = 0; i < box->count(); ++i) {
            captions[box->objectName() + QString::number(i)] = box->itemText(i);
        }
    }
    captions.erase(QString());  // the parts of controls that Qt makes itself
    return captions;
}

// Adds english.lang to the program folder, which gives the language list the two entries, Russian
// and English, that the tests count on.
class LanguageTest : public WindowFixture {
protected:
    LanguageTest() { copyShipped("english.lang"); }

    // Picks the entry of the language list as the user would: opens the list, goes to the
    // entry and presses Enter. (The arrow keys on the closed list would switch to every language
    // on the way, and the list's order is the folder's, which differs between systems.)
    void pick(const QString& language) {
        const int target = form->cbb4->findText(language);
        // findText gives -1 for a name that is not in the list. The ASSERT leaves only pick(), not
        // the test that called it.
        ASSERT_GE(target, 0) << language.toStdString();
        form->cbb4->showPopup();
        QAbstractItemView* list = form->cbb4->view();
        list->setCurrentIndex(list->model()->index(target, 0));
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_EQ(form->cbb4->currentIndex(), target) << language.toStdString();
    }
};

TEST_F(LanguageTest, TheRussianFileReproducesTheDesignedWindow) {
    start();  // no settings file: the design captions
    // A copy taken before start() runs again, so the comparison below does not depend on the first
    // window.
    const auto designed = Captions(*form);
    writeSettings("");
    TForm1& w = start();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_EQ(Captions(w), designed);
    EXPECT_EQ(w.messages().size(), 18u);
    for (const auto& text : w.messages()) {
        EXPECT_FALSE(text.empty());
    }
    EXPECT_EQ(w.cbb4->count(), 2);
    EXPECT_EQ(w.cbb4->currentText(), "Русский");
    EXPECT_EQ(Items(*w.lst1).size(), 11);
    EXPECT_EQ(Items(*w.lst1).first(), "Агропром");
}

TEST_F(LanguageTest, StartUpAppliesTheStoredLanguageToEveryControlOfTheTable) {
    writeSettings("[GameSettings]\r\nGameMode=2\r\nStartingTime=1\r\n");
    IniWriteString(settings(), "ProgSettings", "LanguageFile", "english.lang");
    TForm1& w = start();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();

    Lines lines;
    LoadLines(folder / "english.lang", lines);
    auto captions = Captions(w);
    for (const auto& entry : i18n::kLanguageLines) {
        if (entry.target == i18n::LineTarget::Control) {
            const QString control = QString::fromLatin1(entry.control.data(), entry.control.size());
            // The folder's example as this system's players find it (the line names a Windows
            // path).
            EXPECT_EQ(captions[control], ExamplePathsOfThisSystem(
                                             ToUi(lines[entry.line].substr(entry.key.size() + 1))))
                << entry.key;
        }
    }
    EXPECT_EQ(WithoutMnemonic(w.btn12->text()), "Add");
    EXPECT_EQ(WithoutMnemonic(w.btn13->text()), "Delete");
    EXPECT_EQ(w.lbl34->text(), "(0.0 - 100.0)") << "not taken from a language file";
    EXPECT_EQ(w.lv1->model()->headerData(0, Qt::Horizontal).toString(), "Host");
    EXPECT_EQ(w.cbb1->itemText(3), "Capture the artefact");
    EXPECT_EQ(w.cbb1->currentIndex(), 2) << "the stored mode is shown after the language";
    EXPECT_EQ(w.cbb2->currentIndex(), 1);
    EXPECT_EQ(w.cbb4->currentText(), "English");
    EXPECT_EQ(Items(*w.lst1).last(), "Workshop");
    EXPECT_EQ(ToUi(w.messages()[i18n::MessageIsDeleteScripts]),
              "Delete all created files from the game folder?");
}

TEST_F(LanguageTest, ASwitchWritesOnlyTheLanguageAndResetsModeAndWeather) {
    writeSettings("[GameSettings]\r\nGameMode=2\r\nStartingTime=3\r\nHost=h\r\n");
    TForm1& w = start();
    const std::string before = ReadBytes(settings());
    w.lst1->clear();

    pick("English");
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_EQ(w.windowTitle(), "Velmora v.1.0");
    EXPECT_EQ(WithoutMnemonic(w.pgc1->tabText(3)), "Program settings");
    EXPECT_EQ(WithoutMnemonic(w.btn12->text()), WithoutMnemonic(w.btn10->text()));
    EXPECT_EQ(w.cbb1->currentIndex(), 0);
    EXPECT_EQ(w.cbb1->currentText(), "Deathmatch");
    EXPECT_EQ(w.cbb2->currentIndex(), 0);
    EXPECT_EQ(Items(*w.lst1).first(), "Agroprom");
    EXPECT_EQ(Items(*w.lst1).size(), 11);
    std::string expected = before;
    expected.replace(expected.find("russian.lang"), 12, "english.lang");
    EXPECT_EQ(ReadBytes(settings()), expected) << "GameMode and StartingTime stay as stored";

    pick("Русский");
    EXPECT_EQ(WithoutMnemonic(w.pgc1->tabText(3)), "Настройки программы");
    EXPECT_EQ(read("ProgSettings", "LanguageFile"), "russian.lang");
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(LanguageTest, AShortFileStopsAtItsFirstMissingLine) {
    Lines lines;
    LoadLines(folder / "english.lang", lines);
    lines.resize(95);  // ends after the first weather entry
    lines[1] = "LangID=Short";
    // This line exists but has no "key=", which empties one caption and does not stop the reading.
    lines[7] = "ClientGroupCaption has lost its marker";
    folder.write("short.lang", JoinLines(lines));

    writeSettings("[GameSettings]\r\nHost=h\r\n");
    IniWriteString(settings(), "ProgSettings", "LanguageFile", "short.lang");
    TForm1& w = start();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(dialogs.errors[0], "Номер строки вне файла (95): в файле меньше строк, чем нужно.");
    // These checks follow the order of the work: the list of languages is filled, captions are set
    // line by line up to the missing one, and what comes after it is not reached. So cbb1 has all
    // 4 entries, cbb2 only its first, and lbl11 still shows the designed text.
    EXPECT_EQ(w.cbb4->count(), 3) << "the language list is already filled";
    EXPECT_EQ(w.cbb4->currentText(), "Short");
    EXPECT_EQ(w.lbl1->text(), "Choose the game folder (for example D:\\Games\\Duskreach):");
    EXPECT_TRUE(w.grp9->title().isEmpty()) << "a line without its marker empties its caption";
    EXPECT_EQ(w.cbb1->count(), 4);
    EXPECT_EQ(w.cbb2->count(), 1) << "the list being filled holds what was added";
    EXPECT_EQ(w.lbl11->text(), "Справка") << "later lines keep what they showed";
    EXPECT_TRUE(w.edt4->text().isEmpty()) << "start-up ends at the language step";

    // Back to a whole language, then the short one again, by switching.
    pick("English");
    // Now lbl11 shows the English text. The short file ends before the line for lbl11, so after
    // the next switch it must still read "Help" and not the designed caption.
    EXPECT_EQ(w.lbl11->text(), "Help");
    dialogs.errors.clear();
    pick("Short");
    ASSERT_EQ(dialogs.errors.size(), 1);
    // The choice is stored even though applying the file ended in an error.
    EXPECT_EQ(read("ProgSettings", "LanguageFile"), "short.lang");
    EXPECT_EQ(w.lbl11->text(), "Help");
}

TEST_F(LanguageTest, ALanguageWhoseFileHasGoneIsRefused) {
    writeSettings("");
    TForm1& w = start();
    const std::string before = ReadBytes(settings());
    std::filesystem::remove(folder / "english.lang");
    const int english = w.cbb4->findText("English");
    QTest::keyClick(w.cbb4, english < w.cbb4->currentIndex() ? Qt::Key_Up : Qt::Key_Down);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains("English"));
    EXPECT_EQ(w.cbb4->currentText(), "Русский");
    EXPECT_EQ(WithoutMnemonic(w.pgc1->tabText(0)), "Клиент");
    EXPECT_EQ(ReadBytes(settings()), before);
}

TEST_F(LanguageTest, TypedTextInTheLanguageListSwitchesNothing) {
    writeSettings("");
    TForm1& w = start();
    const std::string before = ReadBytes(settings());
    w.cbb4->lineEdit()->selectAll();
    QTest::keyClicks(w.cbb4->lineEdit(), "Engl");
    EXPECT_EQ(ReadBytes(settings()), before);
    EXPECT_EQ(WithoutMnemonic(w.pgc1->tabText(0)), "Клиент");
}

TEST_F(LanguageTest, OnlyALanguagesExactNameSwitchesToIt) {
    writeSettings("");
    TForm1& w = start();
    // Completion works only in the focused box of the active window, as for a user.
    w.show();
    QApplication::setActiveWindow(&w);
    w.pgc1->setCurrentIndex(3);
    w.cbb4->setFocus();
    const auto typeAndConfirm = [&](const QString& typed) {
        w.cbb4->lineEdit()->selectAll();
        QTest::keyClicks(w.cbb4, typed);
        QTest::keyClick(w.cbb4, Qt::Key_Return);
    };
    // These differ from "English" in letter case, so they neither equal it nor complete to it.
    for (const QString typed : {"eng", "ENGLISH", "english"}) {
        typeAndConfirm(typed);
        EXPECT_EQ(read("ProgSettings", "LanguageFile"), "russian.lang") << typed.toStdString();
        EXPECT_EQ(w.windowTitle(), "Velmora v.1.0");
        // An editable QComboBox adds confirmed text as a new entry by default, which would show
        // here as a third language.
        EXPECT_EQ(w.cbb4->count(), 2) << "typed text is no entry";
    }
    typeAndConfirm("Eng");  // completes to the exact name
    EXPECT_EQ(read("ProgSettings", "LanguageFile"), "english.lang");
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("\n").toStdString();
}

// What the status line says last, and an error of the launcher's own, come in the language the
// user switches to: the line is composed again, and the reasons the launcher gives itself are
// texts of the language files like the messages around them.
TEST_F(LanguageTest, TheStatusLineAndTheLaunchersOwnReasonsSpeakTheWindowsLanguage) {
    const fs::path game = writeGameFolder();
    writeSettings("GameDirectory=" + game.string() +
                  "\r\nServerFolder=srv\r\nNamefsgameltx=fsgame_srv.ltx\r\n"
                  "Nameuserltx=user_srv.ltx\r\nBatNameServer=server.bat\r\n"
                  "BatNameClient=client.bat\r\n[GameSettings]\r\nClientPort=5446\r\n"
                  "ServerPort=5445\r\nGameServerPort=5447\r\nAdminName=Admin\r\n");
    TForm1& w = start();
    w.edt1->setText("Арена");
    w.edt4->setText("192.168.0.10");
    w.lst1->setCurrentRow(0);
    w.btn4->click();
    w.btn3->click();
    const QString russian = w.lblLaunchStatus->text();
    ASSERT_TRUE(russian.startsWith("Сервер «Арена» запущен в ")) << russian.toStdString();
    pick("English");
    EXPECT_TRUE(w.lblLaunchStatus->text().startsWith("Started the server \"Арена\" at "))
        << w.lblLaunchStatus->text().toStdString();
    pick("Русский");
    EXPECT_EQ(w.lblLaunchStatus->text().toStdString(), russian.toStdString());

    // A script name that is no batch file's, refused with the field named, in Russian, then in
    // English.
    w.edt9->setText("server.txt");
    for (const auto& [language, expected] :
         {std::pair<QString, QString>(
              "Русский", "Имя сценария «server.txt» не подходит: сценарий — это пакетный файл"),
          {"English", "The script name \"server.txt\" cannot be used: a script is a batch file"}}) {
        pick(language);
        dialogs.errors.clear();
        if (w.lst2->count() == 0) {
            w.lst1->setCurrentRow(0);
            w.btn4->click();
        }
        dialogs.answers = {true};  // another server beside the one that runs
        w.btn3->click();
        ASSERT_EQ(dialogs.errors.size(), 1) << language.toStdString();
        EXPECT_TRUE(dialogs.errors[0].contains(expected)) << dialogs.errors[0].toStdString();
    }
}

// Qt's own buttons and dialogs speak the window's language: Russian from Qt's translation the
// program carries, English as Qt has them; a message box's buttons follow a switch.
// A language's example of a game folder is a Windows path: on Linux it is shown where a Wine
// prefix holds that folder.
TEST(ExamplePathsTest, AWindowsPathIsShownAsThisSystemsPlayersFindIt) {
    const QString english = "Choose the game folder (for example D:\\Games\\Duskreach):";
#ifdef _WIN32
    EXPECT_EQ(ExamplePathsOfThisSystem(english), english);
#else
    EXPECT_EQ(ExamplePathsOfThisSystem(english),
              "Choose the game folder (for example ~/.wine/drive_c/Games/Duskreach):");
    EXPECT_EQ(ExamplePathsOfThisSystem("C:\\a or E:\\b\\c"),
              "~/.wine/drive_c/a or ~/.wine/drive_c/b/c");
    EXPECT_EQ(ExamplePathsOfThisSystem("no path: here"), "no path: here");
#endif
}

TEST_F(LanguageTest, QtsOwnButtonsSpeakTheWindowsLanguage) {
    writeSettings("");
    start();
    const auto qtSays = [](const char* text) {
        return QCoreApplication::translate("QPlatformTheme", text);
    };
    EXPECT_EQ(qtSays("Cancel"), "Отмена");
    EXPECT_EQ(qtSays("&Yes"), "&Да");
    QMessageBox russian(QMessageBox::Question, "", "", QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(russian.button(QMessageBox::No)->text().remove('&'), "Нет");
    pick("English");
    EXPECT_EQ(qtSays("Cancel"), "Cancel");
    QMessageBox english(QMessageBox::Question, "", "", QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(english.button(QMessageBox::No)->text().remove('&'), "No");
    pick("Русский");
    EXPECT_EQ(qtSays("Cancel"), "Отмена");
}

TEST_F(LanguageTest, ALanguageFileOutsideTheProgramFolderIsRefused) {
    folder.write("program/velmora.ini", "[ProgSettings]\r\nLanguageFile=../english.lang\r\n");
    std::filesystem::current_path(folder / "program");
    TForm1& w = start();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].startsWith("«Язык программы»: Имя «.."))
        << dialogs.errors[0].toStdString();
    EXPECT_EQ(w.cbb4->count(), 0);
    EXPECT_EQ(WithoutMnemonic(w.pgc1->tabText(0)), "Клиент") << "the designed captions stay";
}

}  // namespace
}  // namespace velmora::test
