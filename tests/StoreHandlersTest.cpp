/*
 * Drives the launcher window's controls and reads the settings file back after each step, so a
 * handler must write at once, with no separate save. Setters on line edits and spin edits count as
 * changes and are stored, but those on combo boxes are not, so combo tests use key presses.
 * Besides the stored keys, the tests look at which related controls become enabled, at the boxes
 * recorded in dialogs and at the open requests recorded in platform.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

#include <filesystem>
#include <functional>

#include "WindowFixture.h"
#include "app/UiText.h"
#include "app/browser/ServerListModel.h"
#include "app/widgets/SpinEdit.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

class StoreHandlersTest : public WindowFixture {
protected:
    // Each test here begins with this call. The settings are written before start() so the window
    // comes up with known content, and an error at startup is reported before the test's own
    // checks count errors. EXPECT is needed because the ASSERT macros return without a value,
    // which a function returning a reference cannot do.
    TForm1& started() {
        writeSettings("");
        TForm1& w = start();
        EXPECT_TRUE(dialogs.errors.isEmpty());
        return w;
    }
};

TEST_F(StoreHandlersTest, EveryEditStoresItsTextAsTyped) {
    TForm1& w = started();
    struct Case {
        QLineEdit* edit;
        const char* section;
        const char* key;
        bool password;
    };
    const Case cases[] = {
        {w.edt1, "GameSettings", "ServerName", false},
        {w.edt3, "GameSettings", "SrvPassword", true},
        {w.edt4, "GameSettings", "Host", false},
        {w.edt5, "GameSettings", "HostClient", false},
        {w.edt6, "GameSettings", "ClientName", false},
        {w.edt7, "ProgSettings", "SrvPasswordFromClient", true},
        {w.edt8, "GameSettings", "ETimeF", false},
        {w.edt9, "ProgSettings", "BatNameServer", false},
        {w.edt10, "ProgSettings", "BatNameClient", false},
        {w.edt11, "ProgSettings", "Namefsgameltx", false},
        {w.edt12, "GameSettings", "ServerPort", false},
        {w.edt13, "GameSettings", "ClientPort", false},
        {w.edt14, "GameSettings", "GameServerPort", false},
        {w.edt15, "ProgSettings", "ServerFolder", false},
        {w.edt16, "ProgSettings", "Nameuserltx", false},
        {w.edt17, "GameSettings", "AdminName", false},
    };
    for (const auto& c : cases) {
        // A disabled widget ignores key events, so a field that the current mode has switched off
        // must be enabled before typing.
        c.edit->setEnabled(true);
        c.edit->clear();
        // Keys arrive one at a time, so the handler sees "a", "a " and "a b" in turn, and the last
        // text has to be the one left in the file.
        QTest::keyClicks(c.edit, "a b");
        const std::string stored = read(c.section, c.key);
        // Password keys are not kept as typed text, so they go through Plain first. The empty
        // check below reads them raw, which means that clearing a password must leave an empty
        // value rather than an encoded one.
        EXPECT_EQ(c.password ? FakePlatform::Plain(stored) : stored, "a b") << c.key;
        c.edit->clear();
        EXPECT_EQ(read(c.section, c.key), "") << "an empty text is stored as empty: " << c.key;
    }
}

TEST_F(StoreHandlersTest, CyrillicIsStoredInTheProgramsCodePage) {
    TForm1& w = started();
    w.edt6->clear();
    TypeText(w.edt6, QStringLiteral("Сталкер"));
    EXPECT_EQ(w.edt6->text(), "Сталкер");
    // One byte for each of the seven letters, as in Windows-1251; UTF-8 would take fourteen.
    EXPECT_EQ(read("GameSettings", "ClientName"), "\xD1\xF2\xE0\xEB\xEA\xE5\xF0");
}

TEST_F(StoreHandlersTest, FieldsWithoutAKeyStoreNothing) {
    TForm1& w = started();
    // Comparing the whole file catches a write under any key, not just an expected one.
    const std::string before = ReadBytes(settings());
    for (QLineEdit* edit : {w.edt2, w.edt18, w.edt19}) {
        edit->setEnabled(true);
        QTest::keyClicks(edit, "typed");
    }
    EXPECT_EQ(ReadBytes(settings()), before);
}

TEST_F(StoreHandlersTest, EverySpinEditStoresItsValue) {
    TForm1& w = started();
    const std::pair<SpinEdit*, const char*> cases[] = {
        {w.se1, "MaxPlayers"},        {w.se4, "ForcedRspwn"},
        {w.se5, "ReinforcementTime"}, {w.se6, "DmgBlock"},
        {w.se7, "ArtRetTime"},        {w.se9, "FragLimit"},
        {w.se10, "TimeLimit"},        {w.se11, "ArtefactsStayTime"},
        {w.se12, "ArtefactsCount"},   {w.se13, "ArtefactsRespawnDelta"},
        {w.se15, "WarmUpTime"},       {w.se16, "AnomaliesTime"},
    };
    for (const auto& [spin, key] : cases) {
        spin->setEnabled(true);  // whatever the game mode's rules allow, the store is the same
        spin->setValue(17);
        EXPECT_EQ(read("GameSettings", key), "17") << key;
        // Selecting the old text makes the 9 replace the 17 instead of joining it. Both values
        // must lie in the range of each control listed, or the stored text would differ.
        spin->lineEdit()->selectAll();
        QTest::keyClicks(spin->lineEdit(), "9");
        EXPECT_EQ(read("GameSettings", key), "9") << key;
    }
}

TEST_F(StoreHandlersTest, EveryCheckBoxStoresItsOwnState) {
    TForm1& w = started();
    const std::pair<QCheckBox*, const char*> cases[] = {
        {w.chk2, "AllowVoting"},      {w.chk3, "Dmbi"},
        {w.chk4, "ActRet"},           {w.chk5, "PDAHunt"},
        {w.chk6, "AutoBalance"},      {w.chk7, "AutoSwap"},
        {w.chk8, "TeamIcons"},        {w.chk9, "PlayerNames"},
        {w.chk11, "SpecTeamCam"},     {w.chk12, "SpecFreeCam"},
        {w.chk13, "SpecFirstPerson"}, {w.chk14, "SpecThirdPerson"},
        {w.chk15, "SpecFreeLook"},
    };
    for (const auto& [box, key] : cases) {
        // Read anew in each round, because the round for chk11 writes this very key. The other
        // boxes must leave it as it was.
        const std::string teamCam = read("GameSettings", "SpecTeamCam");
        box->setEnabled(true);  // whatever the game mode's rules allow, the store is the same
        box->click();
        // The expected value follows the box, so the starting state does not matter: two clicks
        // cover both "1" and "0".
        EXPECT_EQ(read("GameSettings", key), box->isChecked() ? "1" : "0") << key;
        box->click();
        EXPECT_EQ(read("GameSettings", key), box->isChecked() ? "1" : "0") << key;
        if (box != w.chk11) {
            EXPECT_EQ(read("GameSettings", "SpecTeamCam"), teamCam) << key;
        }
    }
    // Kept out of the table because its key is in ProgSettings. A single click must give "1", so
    // this box has to start unchecked.
    w.chk10->click();
    EXPECT_EQ(read("ProgSettings", "IsDelServerFiles"), "1");
}

TEST_F(StoreHandlersTest, NoAnomaliesIsTheOppositeOfTheFlagAndGovernsTheAnomalyTime) {
    TForm1& w = started();
    // The window is shown with the box's page in front, so that the box has its real layout when
    // the style is asked for the indicator's rectangle.
    w.show();
    w.pgc1->setCurrentWidget(w.ts3);
    // On the box itself: the widget may be wider than its box and caption.
    QStyleOptionButton option;
    option.initFrom(w.chk16);
    const QPoint box =
        w.chk16->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, w.chk16).center();
    QTest::mouseClick(w.chk16, Qt::LeftButton, {}, box);
    EXPECT_TRUE(w.chk16->isChecked());
    // The box says "no anomalies" while the key says "anomalies", so checked stores "0" and
    // disables the time field; unchecking reverses both.
    EXPECT_EQ(read("GameSettings", "Anomalies"), "0");
    EXPECT_FALSE(w.se16->isEnabled());
    QTest::mouseClick(w.chk16, Qt::LeftButton, {}, box);
    EXPECT_EQ(read("GameSettings", "Anomalies"), "1");
    EXPECT_TRUE(w.se16->isEnabled());
}

TEST_F(StoreHandlersTest, RadioButtonsStoreTheirChoiceAndSetWhatIsEnabled) {
    TForm1& w = started();
    w.rb2->click();
    EXPECT_EQ(read("GameSettings", "Public"), "1");
    w.rb1->click();
    EXPECT_EQ(read("GameSettings", "Public"), "0");

    w.rb6->click();
    EXPECT_EQ(read("ProgSettings", "IsFoundByIP"), "1");
    EXPECT_TRUE(w.edt18->isEnabled());
    // EXPECT_FALSE over a chain of || requires all four controls to be disabled; the && chain
    // after rb7 requires all four to be enabled.
    EXPECT_FALSE(w.lst4->isEnabled() || w.btn10->isEnabled() || w.btn11->isEnabled() ||
                 w.edt19->isEnabled());
    w.rb7->click();
    EXPECT_EQ(read("ProgSettings", "IsFoundByIP"), "0");
    EXPECT_FALSE(w.edt18->isEnabled());
    EXPECT_TRUE(w.lst4->isEnabled() && w.btn10->isEnabled() && w.btn11->isEnabled() &&
                w.edt19->isEnabled());

    // This pair is stored the other way round from its button order: rb9 gives "0" and opens the
    // typed host field, rb8 gives "1" and opens btn9 instead.
    w.rb9->click();
    EXPECT_EQ(read("ProgSettings", "UseFoundResults"), "0");
    EXPECT_TRUE(w.edt5->isEnabled());
    EXPECT_FALSE(w.btn9->isEnabled());
    w.rb8->click();
    EXPECT_EQ(read("ProgSettings", "UseFoundResults"), "1");
    EXPECT_FALSE(w.edt5->isEnabled());
    EXPECT_TRUE(w.btn9->isEnabled());
}

TEST_F(StoreHandlersTest, CombosStoreOnlyWhatTheUserPicksOrTypes) {
    TForm1& w = started();
    const std::string before = ReadBytes(settings());
    // These indexes are also the starting points for the keys below: Up takes cbb2 from 3 to 2,
    // and Down takes cbb1 from 2 to 3.
    w.cbb1->setCurrentIndex(2);
    w.cbb2->setCurrentIndex(3);
    w.cbb3->setCurrentIndex(5);
    w.cbb3->setEditText("1.23");
    EXPECT_EQ(ReadBytes(settings()), before) << "a selection made by the program writes nothing";

    QTest::keyClick(w.cbb2, Qt::Key_Up);  // the user picks the item above
    EXPECT_EQ(read("GameSettings", "StartingTime"), "2");
    QTest::keyClick(w.cbb1, Qt::Key_Down);
    EXPECT_EQ(read("GameSettings", "GameMode"), "3");

    w.cbb2->lineEdit()->selectAll();
    QTest::keyClicks(w.cbb2->lineEdit(), "Fog");
    EXPECT_EQ(read("GameSettings", "StartingTime"), "-1") << "typed text that is no item";
    w.cbb2->lineEdit()->selectAll();
    // The key holds an item's index even when its text is typed, so the finished word is looked up
    // in the list and stored as "2".
    TypeText(w.cbb2->lineEdit(), QStringLiteral("Ночь"));
    EXPECT_EQ(read("GameSettings", "StartingTime"), "2") << "typed text of an item";

    w.cbb3->lineEdit()->selectAll();
    QTest::keyClicks(w.cbb3->lineEdit(), "7.5x");
    EXPECT_EQ(read("GameSettings", "FriendlyDamage"), "7.5x") << "stored as typed";
    // Unlike the other two combos, cbb3 stores text rather than an index: Down moves from item 0
    // to item 1 and writes that item's "0.05", not "1".
    w.cbb3->setCurrentIndex(0);
    QTest::keyClick(w.cbb3, Qt::Key_Down);
    EXPECT_EQ(read("GameSettings", "FriendlyDamage"), "0.05");
}

TEST_F(StoreHandlersTest, ARefusedWriteIsShownAndTheControlKeepsItsValue) {
    TForm1& w = started();
    MakeReadOnly(settings());
    const std::string before = ReadBytes(settings());
    // One setText is one change and so one refused write, which lets the test demand exactly one
    // error.
    w.edt4->setText("new host");
    ASSERT_EQ(dialogs.errors.size(), 1);
    // The reason is built from the same standard error code, so the comparison holds whatever
    // wording the system's library uses.
    EXPECT_EQ(
        dialogs.errors[0],
        QString::fromStdString("Не удаётся записать в " + settings().string() + ". " +
                               std::make_error_code(std::errc::permission_denied).message() + "."));
    EXPECT_EQ(w.edt4->text(), "new host");
    // A refused write must leave the old file whole, neither truncated nor partly replaced.
    EXPECT_EQ(ReadBytes(settings()), before);
}

// Help opens the compiled help where Windows can, and otherwise the guide in a window of the
// launcher, in the window's language; the contact link writes to the project's address.
TEST_F(StoreHandlersTest, TheLinksOpenHelpAndMail) {
    copyShipped("help.html");
    copyShipped("english.lang");
    TForm1& w = started();
    w.show();
    w.pgc1->setCurrentWidget(w.ts4);
    // Looked up afresh at each use, since the window does not exist until the guide is first
    // needed; findChild returns null until then.
    const auto helpWindow = [&w] { return w.findChild<QTextBrowser*>(); };
#ifdef _WIN32
    QTest::mouseClick(w.lbl11, Qt::LeftButton);
    ASSERT_EQ(platform.opened.size(), 1u);
    EXPECT_EQ(platform.opened[0].target, folder / "help.chm");
    EXPECT_EQ(platform.opened[0].workingFolder, folder.path());
    EXPECT_FALSE(platform.opened[0].hidden);
    EXPECT_FALSE(helpWindow()) << "the compiled help opened";
    platform.opened.clear();
    // From here Windows falls back to the guide as the other systems do on their first click, so
    // the checks after the #endif serve both.
    platform.openOutcome = platform::ShellOpenOutcome::NotStarted;  // nothing opens it
#endif
    QTest::mouseClick(w.lbl11, Qt::LeftButton);
    ASSERT_TRUE(helpWindow());
    EXPECT_TRUE(helpWindow()->isVisible());
    EXPECT_TRUE(helpWindow()->isWindow());
    EXPECT_EQ(helpWindow()->windowTitle(), "Справка Velmora");
    QString text = helpWindow()->toPlainText();
    EXPECT_TRUE(text.contains("Настройки программы")) << text.toStdString();
    EXPECT_FALSE(text.contains("Program settings"));

    helpWindow()->close();
    w.cbb4->setCurrentIndex(w.cbb4->findText("English"));
    // setCurrentIndex does not emit activated, the signal of a user's pick, so it is sent by hand
    // to make the language change take effect.
    emit w.cbb4->activated(w.cbb4->currentIndex());
    QTest::mouseClick(w.lbl11, Qt::LeftButton);
    // Closing only hides the window. The next click must reuse it and reload title and text in the
    // new language, not add a second one.
    EXPECT_EQ(w.findChildren<QTextBrowser*>().size(), 1) << "the same window again";
    EXPECT_TRUE(helpWindow()->isVisible());
    EXPECT_EQ(helpWindow()->windowTitle(), "Velmora help");
    text = helpWindow()->toPlainText();
    EXPECT_TRUE(text.contains("Program settings")) << text.toStdString();
    EXPECT_FALSE(text.contains("Настройки программы"));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("\n").toStdString();

    // Without the guide the user is told which file is missing.
    helpWindow()->close();
    fs::remove(folder / "help.html");
    QTest::mouseClick(w.lbl11, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 1);
    // The message is in English because the language was switched above.
    EXPECT_TRUE(dialogs.messages[0].startsWith("The help did not open: the file " +
                                               PathToUi(folder / "help.html")))
        << dialogs.messages[0].toStdString();
    EXPECT_FALSE(helpWindow()->isVisible());

    // Help clicks may have left requests here on Windows; clearing them makes the count below
    // cover the contact link alone.
    platform.opened.clear();
    QTest::mouseClick(w.lbl23, Qt::LeftButton);
    ASSERT_EQ(platform.opened.size(), 1u);
    EXPECT_EQ(platform.opened[0].target.string(), "mailto:velmora@example.org");
    EXPECT_EQ(w.lbl23->text(), "velmora@example.org");
}

TEST_F(StoreHandlersTest, TheServerListStaysSortedByHost) {
    TForm1& w = started();
    int address = 0;
    for (const char* host : {"mike", "Alpha", "zulu", "bravo"}) {
        AddServer(w, TestServer{host, "0", "5445", QString("10.0.0.%1").arg(++address)});
    }
    EXPECT_EQ(ShownColumn(w, ServerListModel::Host),
              (QStringList{"Alpha", "bravo", "mike", "zulu"}));
}

}  // namespace
}  // namespace velmora::test

namespace velmora::test {
namespace {

// Every keystroke writes the settings: a file that cannot be written is said with the system's
// reason, in a box once, then in the status line, until a write succeeds; the next failure after
// that is a box again.
TEST_F(StoreHandlersTest, ASettingsFileThatCannotBeWrittenIsSaidWithItsReasonOnce) {
    TForm1& w = started();
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    // Replaces the whole permission set, so the owner loses write access too. The test relies on
    // running under an account bound by file permissions, which root on Unix is not.
    fs::permissions(settings(), readOnly);
    w.edt1->setText("A");
    // The second failure in a row must not add a box, so the count stays at one after two refused
    // writes.
    w.edt1->setText("Ar");
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].startsWith("Не удаётся записать в " + PathToUi(settings())))
        << dialogs.errors[0].toStdString();
    const QString reason =
        QString::fromStdString(std::make_error_code(std::errc::permission_denied).message());
    EXPECT_TRUE(dialogs.errors[0].endsWith(reason + ".")) << dialogs.errors[0].toStdString();
    EXPECT_EQ(w.lblStatus->text(), dialogs.errors[0]);

    // A write that succeeds ends the run of failures. Without this step the failure after it would
    // go to the status line only, and the count would stay at 1 instead of reaching 2.
    fs::permissions(settings(), readOnly | fs::perms::owner_write);
    w.edt1->setText("Are");
    EXPECT_EQ(read("GameSettings", "ServerName"), "Are");
    fs::permissions(settings(), readOnly);
    w.edt1->setText("Aren");
    EXPECT_EQ(dialogs.errors.size(), 2) << "failing again after a write that succeeded";
    // Gives write access back so that the settings file is not left read-only when the test ends.
    fs::permissions(settings(), readOnly | fs::perms::owner_write);
}

}  // namespace
}  // namespace velmora::test
