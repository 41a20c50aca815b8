#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

#include <set>

#include "WindowFixture.h"
#include "app/UiText.h"
#include "app/browser/ServerListModel.h"
#include "app/widgets/SpinEdit.h"
#include "storage/IniFile.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

// A program folder like the shipped one whose settings name a small fake game folder.
class LaunchTest : public WindowFixture {
protected:
    void SetUp() override {
        game = writeGameFolder();
        writeLaunchSettings(game);
    }

    // The names in these three paths repeat the values that SetUp writes as ServerFolder,
    // BatNameServer and BatNameClient, so change both together. The rotation file lies in the
    // server folder, the scripts directly in bin.
    fs::path rotation() const { return game / "bin" / "srv" / "maprot_list.ltx"; }
    fs::path serverScript() const { return game / "bin" / "server.bat"; }
    fs::path clientScript() const { return game / "bin" / "client.bat"; }

    // Highlights a row of a list as a click would, and presses a button.
    static void press(QListWidget* list, int row, QPushButton* button) {
        // With a null list the button is pressed on whatever is highlighted already, and the row
        // number is not used.
        if (list) {
            list->setCurrentRow(row);
        }
        button->click();
    }

    // Filled in SetUp; the path helpers above build on it and mean nothing before that.
    fs::path game;
};

// The rotation file exists just while two or more maps are selected, so the test takes the list
// from one map to three and back to one and looks at the file on the way.
TEST_F(LaunchTest, TheMapButtonsKeepTheRotationFileForTwoOrMoreMaps) {
    TForm1& w = start();
    // Guards the row numbers used below: rows 0 and 2 of lst1 must be these two maps for the
    // expected ids to hold.
    ASSERT_EQ(w.lst1->item(0)->text(), "Агропром");
    ASSERT_EQ(w.lst1->item(2)->text(), "Баня");

    press(w.lst1, 0, w.btn4);
    EXPECT_EQ(Items(*w.lst2), QStringList{"Агропром"});
    EXPECT_FALSE(fs::exists(rotation())) << "one map has no rotation";

    press(w.lst1, 2, w.btn4);
    press(w.lst1, 2, w.btn4);  // a map may be selected twice
    // Compared as bytes, so the CR LF ends, the one after the last line included, are part of the
    // check. The file holds map ids, not the names the list shows.
    EXPECT_EQ(ReadBytes(rotation()),
              "sv_addmap mp_agroprom/ver=1.0\r\nsv_addmap mp_bath/ver=1.0\r\n"
              "sv_addmap mp_bath/ver=1.0\r\n");
    // lst3 lists the files the window has written; the entry appears with the file and goes when
    // the file is deleted.
    EXPECT_EQ(Items(*w.lst3), QStringList{PathToUi(rotation())});

    // Moving up twice on the same row restores the order: the highlight stays on its row.
    press(w.lst2, 1, w.btn5);
    // Row 1 of Агропром, Баня, Баня changes places with row 0.
    EXPECT_EQ(Items(*w.lst2), (QStringList{"Баня", "Агропром", "Баня"}));
    // Row 1 now holds Агропром, since the highlight did not follow the moved map. This is why the
    // next click, made without choosing a row again, lifts Агропром back to the top.
    EXPECT_EQ(w.lst2->currentRow(), 1);
    EXPECT_EQ(ReadBytes(rotation()),
              "sv_addmap mp_bath/ver=1.0\r\nsv_addmap mp_agroprom/ver=1.0\r\n"
              "sv_addmap mp_bath/ver=1.0\r\n");
    w.btn5->click();
    EXPECT_EQ(Items(*w.lst2), (QStringList{"Агропром", "Баня", "Баня"}));
    press(w.lst2, 2, w.btn6);  // the last row cannot go down
    press(w.lst2, 0, w.btn5);  // nor the first up
    EXPECT_EQ(Items(*w.lst2), (QStringList{"Агропром", "Баня", "Баня"}));

    // Takes out Агропром and leaves two maps, so the file stays for now.
    press(w.lst2, 0, w.btn2);
    // The null list keeps press from choosing a row, so this click meets the list just as the
    // removal left it.
    press(nullptr, -1, w.btn2);  // nothing highlighted any more: nothing removed
    EXPECT_EQ(Items(*w.lst2), (QStringList{"Баня", "Баня"}));
    // Going from two maps to one is the step that must delete the file.
    press(w.lst2, 1, w.btn2);
    EXPECT_FALSE(fs::exists(rotation()));
    EXPECT_TRUE(Items(*w.lst3).isEmpty()) << "the record goes with the file";
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
}

// A double-click moves a map between the lists, and Delete takes the highlighted one out of the
// rotation, as the arrows do.
TEST_F(LaunchTest, ADoubleClickMovesAMapAndDeleteRemovesIt) {
    // The test sends real mouse and key events instead of calling slots, so the window has to be
    // shown and the right tab has to be in front.
    TForm1& w = start();
    w.show();
    for (int tab = 0; tab < w.pgc1->count(); ++tab) {
        // The page is found by asking which one holds lst2, so the tabs may change their order
        // without breaking the test.
        if (w.pgc1->widget(tab)->isAncestorOf(w.lst2)) {
            w.pgc1->setCurrentIndex(tab);
        }
    }
    // visualItemRect gives its rectangle in the viewport's coordinates, so the events go to the
    // viewport and not to the list itself. The single click comes first, as it does when a user
    // double-clicks, and highlights the row.
    const auto doubleClick = [](QListWidget* list, int row) {
        const QRect cell = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    };
    doubleClick(w.lst1, 0);
    doubleClick(w.lst1, 2);
    doubleClick(w.lst1, 2);
    EXPECT_EQ(Items(*w.lst2), (QStringList{"Агропром", "Баня", "Баня"}));
    EXPECT_TRUE(fs::exists(rotation()));

    // The same gesture in lst2 removes the map: of three entries Агропром and one Баня remain,
    // which is still enough for a rotation file.
    doubleClick(w.lst2, 1);
    EXPECT_EQ(Items(*w.lst2), (QStringList{"Агропром", "Баня"}));
    // A key press reaches the list's handling as a user's would once its window is active and the
    // list has the focus.
    QApplication::setActiveWindow(&w);
    w.lst2->setFocus();
    w.lst2->setCurrentRow(0);
    QTest::keyClick(w.lst2, Qt::Key_Delete);
    EXPECT_EQ(Items(*w.lst2), QStringList{"Баня"});
    EXPECT_FALSE(fs::exists(rotation())) << "one map has no rotation";
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
}

TEST_F(LaunchTest, StartUpAndALanguageSwitchRebuildTheSelectedMapsFromTheirIds) {
    // Copied before the window is built, so that cbb4 can offer English further down.
    copyShipped("english.lang");
    // One id the language file knows and one it does not, to show that reading the file back keeps
    // an entry for both.
    folder.write("game/bin/srv/maprot_list.ltx",
                 "sv_addmap mp_bath/ver=1.0\r\nsv_addmap mp_xyz/ver=1.0\r\n");
    TForm1& w = start();
    // An id the language does not list shows as the fallback map's id.
    EXPECT_EQ(Items(*w.lst2), (QStringList{"Баня", "mp_agroprom"}));

    // Setting the index from code does not emit activated, which Qt keeps for a choice made by the
    // user, so the test emits it by hand. The other tests that change cbb4 or cbb1 this way do the
    // same.
    w.cbb4->setCurrentIndex(w.cbb4->findText("English"));
    emit w.cbb4->activated(w.cbb4->currentIndex());
    EXPECT_EQ(Items(*w.lst2), (QStringList{"Bathhouse", "mp_agroprom"}));
    EXPECT_EQ(w.lst1->item(0)->text(), "Agroprom");
    // At this point the list and the file differ: the list shows mp_agroprom where the file still
    // says mp_xyz. Merely showing a rotation must not change it.
    EXPECT_EQ(ReadBytes(rotation()), "sv_addmap mp_bath/ver=1.0\r\nsv_addmap mp_xyz/ver=1.0\r\n")
        << "a switch writes nothing";

    // Row 1 is the last one and cannot go down, so the order stays the same; the press still
    // writes the file, and the fallback id replaces mp_xyz there.
    press(w.lst2, 1, w.btn6);  // the next write turns the unknown map into the fallback
    EXPECT_EQ(ReadBytes(rotation()),
              "sv_addmap mp_bath/ver=1.0\r\nsv_addmap mp_agroprom/ver=1.0\r\n");
}

TEST_F(LaunchTest, OnlyTheModesOwnOptionsCanBeEdited) {
    // Written before start() so that the first check covers the state set up from the settings,
    // not one reached by choosing a mode.
    IniWriteString(settings(), "GameSettings", "GameMode", "3");
    TForm1& w = start();
    // Gives one sign for each of the fifteen controls in the order listed, plus for enabled and
    // minus for disabled, and then the radio button that is checked. In "---++-----++++- rb4" the
    // signs at places 4 and 5 are rb4 and se5, and those at 11 to 14 are se11, se12, se13 and se7.
    const auto states = [&w] {
        QString text;
        for (QWidget* control : std::initializer_list<QWidget*>{
                 w.rb3, w.se4, w.se9, w.rb4, w.se5, w.cbb3, w.chk6, w.chk7, w.chk8, w.chk9, w.se11,
                 w.se12, w.se13, w.se7, w.chk4}) {
            text += control->isEnabled() ? QLatin1Char('+') : QLatin1Char('-');
        }
        return text + (w.rb3->isChecked() ? " rb3" : "") + (w.rb4->isChecked() ? " rb4" : "");
    };
    EXPECT_EQ(states(), "---++++++++++++ rb4") << "capture the artefact, at start-up";

    struct Case {
        int mode;
        QString states;
    };
    // The order matters: from mode 3 the walk goes 2, 0, 1, 3, so the checked button has to change
    // from rb4 to rb3 and back again, and options have to be both switched off and switched on.
    const Case cases[] = {
        {2, "---++-----++++- rb4"},
        {0, "+++------------ rb3"},
        {1, "+++--+++++----- rb3"},
        {3, "---++++++++++++ rb4"},
    };
    for (const auto& c : cases) {
        w.cbb1->setCurrentIndex(c.mode);
        emit w.cbb1->activated(c.mode);
        EXPECT_EQ(read("GameSettings", "GameMode"), std::to_string(c.mode));
        EXPECT_EQ(states(), c.states) << c.mode;
    }
    // A typed text that names no mode: stored as -1, and no mode's options.
    w.chk6->setChecked(true);
    // Selecting the old text first makes the typed letter replace it; otherwise the letter would
    // be added to the name of a mode.
    w.cbb1->lineEdit()->selectAll();
    TypeText(w.cbb1->lineEdit(), "x");
    EXPECT_EQ(read("GameSettings", "GameMode"), "-1");
    // The same as mode 2 without its own four number fields: rb4 and se5 are still enabled when
    // the text names no mode.
    EXPECT_EQ(states(), "---++---------- rb4");
    EXPECT_TRUE(w.chk6->isChecked()) << "a disabled option keeps its value";
}

// An option the mode does not use says which modes use it, and forgets it once usable; the texts
// follow the window's language.
TEST_F(LaunchTest, ADisabledOptionNamesTheModesThatUseIt) {
    copyShipped("english.lang");
    TForm1& w = start();
    const QString modes[] = {w.cbb1->itemText(0), w.cbb1->itemText(1), w.cbb1->itemText(2),
                             w.cbb1->itemText(3)};
    w.cbb1->setCurrentIndex(0);  // deathmatch: no teams, no artefacts
    emit w.cbb1->activated(0);
    EXPECT_EQ(w.chk6->toolTip(), "Используется в режимах: " + modes[1] + ", " + modes[3])
        << w.chk6->toolTip().toStdString();
    EXPECT_EQ(w.se11->toolTip(), "Используется в режимах: " + modes[2] + ", " + modes[3]);
    EXPECT_EQ(w.chk4->toolTip(), "Используется в режимах: " + modes[3]);
    EXPECT_EQ(w.se5->toolTip(), "Используется в режимах: " + modes[2] + ", " + modes[3]);
    EXPECT_TRUE(w.se4->toolTip().isEmpty()) << "usable in this mode";

    w.cbb1->setCurrentIndex(3);
    emit w.cbb1->activated(3);
    EXPECT_TRUE(w.chk6->toolTip().isEmpty());
    EXPECT_EQ(w.se4->toolTip(), "Используется в режимах: " + modes[0] + ", " + modes[1]);

    w.cbb4->setCurrentIndex(w.cbb4->findText("English"));
    emit w.cbb4->activated(w.cbb4->currentIndex());
    EXPECT_EQ(w.se4->toolTip(),
              "Used in the modes: " + w.cbb1->itemText(0) + ", " + w.cbb1->itemText(1));

    // The search button disabled by the connect mode says which mode it is for.
    w.rb9->setChecked(true);
    EXPECT_FALSE(w.btn9->isEnabled());
    QString foundResults = WithoutMnemonic(w.rb8->text());
    foundResults.remove('&');
    EXPECT_EQ(w.btn9->toolTip(),
              "The search is for joining the servers it finds: choose \"" + foundResults + "\".");
    w.rb8->setChecked(true);
    EXPECT_TRUE(w.btn9->toolTip().isEmpty());
}

TEST_F(LaunchTest, CreateWritesRecordsAndRunsTheServerScriptHidden) {
    TForm1& w = start();
    w.edt1->setText("Арена");
    // Each of the three signs means something to the command interpreter. In the script & becomes
    // ^&, % becomes %% and ^ becomes ^^, so p&w%^ is written as p^&w%%^^.
    w.edt3->setText("p&w%^");
    w.edt4->setText("192.168.0.10");
    press(w.lst1, 0, w.btn4);
    w.btn3->click();
    // Checked before the script, so that a refused Create fails here with its own text rather than
    // as a missing file further down.
    ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("\n").toStdString();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    // Cyrillic in the console's code page (866), the interpreter's characters escaped.
    EXPECT_EQ(ReadBytes(serverScript()),
              "dedicated\\xrEngine.exe -nosound -i -silent_error_mode -fsltx ..\\fsgame_srv.ltx "
              "-ltx user_srv.ltx -start server(mp_agroprom/dm/ver=1.0/public=0/"
              "hname=\x80\xE0\xA5\xAD\xA0/maxplayers=32/psw=p^&w%%^^/portsv=5445/portgs=5447/"
              "estime=9:00/etimef=1.0/spectrmds=30/ans=1/anslen=3/warmup=0/pdahunt=1/"
              "timelimit=0/fraglimit=30/dmgblock=0/dmbi=0/vote=1/frcrspwn=0) "
              "client(192.168.0.10/name=Admin/portcl=5446)\r\n");
    EXPECT_EQ(Items(*w.lst3), QStringList{PathToUi(serverScript())});
    // The fake platform records what it is asked to open, which lets the test check target, folder
    // and visibility.
    ASSERT_EQ(platform.opened.size(), 1u);
    EXPECT_EQ(platform.opened[0].target, serverScript());
    // The script calls dedicated\xrEngine.exe by a relative path, so it works just when it is
    // started from bin.
    EXPECT_EQ(platform.opened[0].workingFolder, game / "bin");
    EXPECT_TRUE(platform.opened[0].hidden);

    // The first server's fake process has not ended, so the second Create asks, and this answer
    // lets it go on.
    dialogs.answers = {true};  // start another beside the one running
    w.btn3->click();
    EXPECT_EQ(Items(*w.lst3), QStringList{PathToUi(serverScript())}) << "recorded once";
    EXPECT_EQ(platform.opened.size(), 2u);
}

// The status line says what was started and when, and then when it ended; a second Create while
// the server the window started still runs asks first.
TEST_F(LaunchTest, TheStatusLineSaysWhatWasStartedAndASecondServerIsAskedFor) {
    copyShipped("english.lang");
    platform.stateFolderPath = folder / "state";
    TForm1& w = start();
    w.edt1->setText("Арена");
    w.edt4->setText("192.168.0.10");
    press(w.lst1, 0, w.btn4);
    EXPECT_TRUE(w.lblLaunchStatus->text().isEmpty());
    w.btn3->click();
    const QRegularExpression started(
        QStringLiteral("^Сервер «Арена» запущен в \\d\\d:\\d\\d:\\d\\d, порт 5445\\.$"));
    EXPECT_TRUE(started.match(w.lblLaunchStatus->text()).hasMatch())
        << w.lblLaunchStatus->text().toStdString();
    ASSERT_EQ(platform.logs.size(), 1u);
    EXPECT_EQ(platform.logs[0].parent_path(), folder / "state");
    EXPECT_TRUE(platform.logs[0].filename().string().starts_with("server-")) << platform.logs[0];
    const std::shared_ptr<FakePlatform::Process> first = platform.lastProcess;

    w.btn3->click();  // answered No
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions[0].startsWith("Сервер «Арена», запущенный в "))
        << dialogs.questions[0].toStdString();
    EXPECT_TRUE(dialogs.questions[0].endsWith(" ещё работает. Запустить ещё один?"));
    EXPECT_EQ(platform.opened.size(), 1u) << "nothing more started";

    // Once it has ended, the line says so and Create asks nothing.
    first->status = 0;
    EXPECT_TRUE(QTest::qWaitFor(
        [&w] { return w.lblLaunchStatus->text().startsWith("Сервер «Арена» завершил работу в "); },
        3000))
        << w.lblLaunchStatus->text().toStdString();
    w.btn3->click();
    EXPECT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(platform.opened.size(), 2u);

    // Connect says whom it joins, in the window's language.
    w.cbb4->setCurrentIndex(w.cbb4->findText("English"));
    emit w.cbb4->activated(w.cbb4->currentIndex());
    w.rb9->setChecked(true);
    w.edt5->setText("10.0.0.5:5445");
    w.edt6->setText("Ivan");
    w.btn7->click();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^Started the game at \\d\\d:\\d\\d:\\d\\d, joining "
                                          "10\\.0\\.0\\.5:5445\\.$"))
            .match(w.lblLaunchStatus->text())
            .hasMatch())
        << w.lblLaunchStatus->text().toStdString();
    EXPECT_TRUE(platform.logs.back().filename().string().starts_with("client-"))
        << platform.logs.back();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("\n").toStdString();
}

// A start that fails at once (Wine or the game refusing) is said in the status line with where
// its log is, and the log is offered.
TEST_F(LaunchTest, AStartThatFailsAtOnceSaysSoAndOffersItsLog) {
    platform.stateFolderPath = folder / "state";
    TForm1& w = start();
    w.rb9->setChecked(true);
    w.edt5->setText("10.0.0.5");
    w.edt6->setText("Ivan");
    w.btn7->click();
    ASSERT_TRUE(platform.lastProcess);
    dialogs.answers = {true};
    platform.lastProcess->status = 3;
    const fs::path log = platform.logs.back();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogs.questions.isEmpty(); }, 3000));
    const QString status = w.lblLaunchStatus->text();
    EXPECT_TRUE(status.startsWith("Игра (подключение к 10.0.0.5) завершилась через "))
        << status.toStdString();
    EXPECT_TRUE(status.contains(" с после запуска, код 3.")) << status.toStdString();
    EXPECT_TRUE(status.endsWith(PathToUi(log))) << status.toStdString();
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions[0].endsWith("\nОткрыть журнал запуска?"));
    ASSERT_EQ(platform.opened.size(), 2u);
    EXPECT_EQ(platform.opened[1].target, log) << "the log opened on Yes";
    EXPECT_FALSE(platform.opened[1].hidden);
}

// Each start writes a log of its own, so that a start never empties the log a running server
// still writes to; the newest ten of each kind are kept. A start that opened no log offers none.
TEST_F(LaunchTest, EachStartHasALogOfItsOwnAndOnlyALogItWroteIsOffered) {
    platform.stateFolderPath = folder / "state";
    folder.write("state/server-2020-01-01_00-00-00-000.log", "a server's, kept");
    folder.write("state/notes.txt", "the user's");
    TForm1& w = start();
    w.rb9->setChecked(true);
    w.edt5->setText("10.0.0.5");
    w.edt6->setText("Ivan");
    for (int i = 0; i < 12; ++i) {
        w.btn7->click();
    }
    ASSERT_EQ(platform.logs.size(), 12u);
    std::set<fs::path> distinct(platform.logs.begin(), platform.logs.end());
    EXPECT_EQ(distinct.size(), 12u) << "a start reused the log of an earlier one";
    const std::set<std::string> kept = FileNames(folder / "state");
    // The servers joined lately are kept there too.
    std::set<std::string> expected{"server-2020-01-01_00-00-00-000.log", "notes.txt",
                                   "recent-servers.txt"};
    for (std::size_t i = 2; i < platform.logs.size(); ++i) {
        expected.insert(platform.logs[i].filename().string());
    }
    EXPECT_EQ(kept, expected) << "the newest ten of the game's logs, and the rest left alone";

    platform.writesLogs = false;
    w.btn7->click();
    platform.lastProcess->status = 3;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return w.lblLaunchStatus->text().contains(" с после запуска, код 3."); }, 3000))
        << w.lblLaunchStatus->text().toStdString();
    QTest::qWait(100);
    EXPECT_TRUE(dialogs.questions.isEmpty()) << "a log this start never wrote was offered";
    EXPECT_FALSE(w.lblLaunchStatus->text().contains(PathToUi(folder / "state")))
        << w.lblLaunchStatus->text().toStdString();
}

// Ports and numbers are checked at Create and Connect, after the other checks, naming the field;
// invalid text is marked as it is typed and stored as typed.
TEST_F(LaunchTest, PortsAndNumbersAreCheckedNamingTheFieldAndMarkedWhileTyped) {
    TForm1& w = start();
    w.edt1->setText("Арена");
    w.edt4->setText("192.168.0.10");
    press(w.lst1, 0, w.btn4);
    // Taken while the field is valid, as the colour to compare with; the checks ask just for a
    // different one, so the marking colour may change freely.
    const QColor normal = w.edt12->palette().color(QPalette::Base);
    struct Case {
        QLineEdit* edit;
        QString text;
        const char* message;
    };
    // Letters, a number above 65535, a space inside the number, and a word in a field that takes a
    // decimal number. Each message must quote the field's label and the text as typed.
    const Case cases[] = {
        {w.edt12, "abc", "«Порт сервера»: порт — это число от 0 до 65535, а не «abc»."},
        {w.edt13, "70000", "«Порт клиента»: порт — это число от 0 до 65535, а не «70000»."},
        {w.edt14, "54 47", "«GameSpy порт»: порт — это число от 0 до 65535, а не «54 47»."},
        {w.edt8, "fast", "«Коеф. изменения»: здесь нужно число, например 1.0, а не «fast»."},
    };
    for (const Case& c : cases) {
        // The valid text is put back at the end of each round, so that one field at a time is
        // wrong and Create names that one.
        const QString kept = c.edit->text();
        c.edit->setText(c.text);
        // Checked before the button is pressed, since the marking has to come from the typing
        // itself.
        EXPECT_NE(c.edit->palette().color(QPalette::Base), normal) << c.message;
        EXPECT_FALSE(c.edit->toolTip().isEmpty()) << c.message;
        dialogs.messages.clear();
        w.btn3->click();
        EXPECT_EQ(dialogs.messages, QStringList{QString::fromUtf8(c.message)});
        EXPECT_FALSE(fs::exists(serverScript())) << c.message;
        c.edit->setText(kept);
        EXPECT_EQ(c.edit->palette().color(QPalette::Base), normal) << c.message;
        EXPECT_TRUE(c.edit->toolTip().isEmpty()) << c.message;
    }
    EXPECT_TRUE(platform.opened.empty());
    w.edt12->setText("0080");
    // The leading zeros stay: the settings keep the text, not the number 80.
    EXPECT_EQ(read("GameSettings", "ServerPort"), "0080") << "stored as typed";

    // A typed address: its port after ":", if it has one, and ":" with nothing after it is no
    // port either.
    w.rb9->setChecked(true);
    w.edt6->setText("Ivan");
    for (const char* typed : {"10.0.0.5:abc", "10.0.0.5:"}) {
        w.edt5->setText(typed);
        EXPECT_NE(w.edt5->palette().color(QPalette::Base), normal) << typed;
        EXPECT_EQ(read("GameSettings", "HostClient"), typed);
        dialogs.messages.clear();
        w.btn7->click();
        ASSERT_EQ(dialogs.messages.size(), 1) << typed;
        // The part after the first colon: "abc" for the first address and an empty text for the
        // second, whose message then ends with an empty pair of quotes.
        const QString port = QString::fromUtf8(typed).section(':', 1);
        EXPECT_TRUE(
            dialogs.messages[0].endsWith("порт — это число от 0 до 65535, а не «" + port + "»."))
            << dialogs.messages[0].toStdString();
        EXPECT_FALSE(fs::exists(clientScript())) << typed;
    }
    w.edt5->setText("10.0.0.5");
    EXPECT_EQ(w.edt5->palette().color(QPalette::Base), normal) << "no port to check";
}

TEST_F(LaunchTest, TheNoServerTickedMessageIsInTheWindowsLanguage) {
    copyShipped("english.lang");
    TForm1& w = start();
    w.edt6->setText("Ivan");
    // The row is added but not ticked, and a tick is what Connect asks for when it works from the
    // list.
    AddServer(w, {"Alpha", "1", "5445", "10.0.0.1"});
    w.btn7->click();
    EXPECT_EQ(dialogs.messages,
              QStringList{"Ошибка! Выберите в списке хотя бы один сервер (поставить галочку)"});
    w.cbb4->setCurrentIndex(w.cbb4->findText("English"));
    emit w.cbb4->activated(w.cbb4->currentIndex());
    dialogs.messages.clear();
    w.btn7->click();
    EXPECT_EQ(dialogs.messages, QStringList{"Error! Tick at least one server in the list."});
}

TEST_F(LaunchTest, CreateShowsOnlyTheFirstMissingFieldAndWritesNothing) {
    // Leaves the script name empty as well as the fields below, so that several things are missing
    // at the first Create and just one may be named.
    IniWriteString(settings(), "ProgSettings", "BatNameServer", "");
    TForm1& w = start();
    w.edt1->clear();  // start-up put the host name there
    w.btn3->click();
    EXPECT_EQ(dialogs.messages, QStringList{"Введите имя сервера."});
    w.edt1->setText("a");
    w.edt4->setText("h");
    press(w.lst1, 0, w.btn4);
    dialogs.messages.clear();
    w.btn3->click();
    // With the name, the address and a map given, the empty script name is what remains to be
    // reported.
    EXPECT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains("сервер")) << dialogs.messages[0].toStdString();
    EXPECT_FALSE(fs::exists(serverScript()));
    EXPECT_TRUE(platform.opened.empty());
}

TEST_F(LaunchTest, ConnectWithTypedParameters) {
    // Starts the window in the mode with typed parameters, which other tests reach by checking
    // rb9.
    IniWriteString(settings(), "ProgSettings", "UseFoundResults", "0");
    TForm1& w = start();
    w.btn7->click();
    EXPECT_EQ(dialogs.messages.size(), 1) << "no host";
    w.edt5->setText("192.168.0.10:5445");
    w.btn7->click();
    // The list of messages is not cleared, so the count grows to 2 here and must stay at 2 once
    // both fields are filled.
    EXPECT_EQ(dialogs.messages.size(), 2) << "no nickname";
    w.edt6->setText("Ivan");
    w.btn7->click();
    ASSERT_EQ(dialogs.messages.size(), 2) << dialogs.messages.join("\n").toStdString();
    EXPECT_EQ(ReadBytes(clientScript()),
              "xrEngine.exe -i -r2 -fsltx ..\\fsgame.ltx -ltx user.ltx -start "
              "client(192.168.0.10/name=Ivan/port=5445)\r\n");
    EXPECT_EQ(platform.opened.at(0).target, clientScript());
    EXPECT_EQ(platform.opened.at(0).workingFolder, game / "bin");
    EXPECT_TRUE(platform.opened.at(0).hidden);

    w.edt5->setText("host");
    w.edt7->setText("a\"b");
    w.btn7->click();
    // Without a colon the port= part is left out, and the quote in the password is escaped, so a"b
    // becomes a^"b.
    EXPECT_EQ(ReadBytes(clientScript()),
              "xrEngine.exe -i -r2 -fsltx ..\\fsgame.ltx -ltx user.ltx -start "
              "client(host/name=Ivan/pwd=a^\"b)\r\n");
    // The script was written twice and is still listed once.
    EXPECT_EQ(Items(*w.lst3), QStringList{PathToUi(clientScript())});
}

TEST_F(LaunchTest, ConnectToTheTickedServersOfTheList) {
    IniWriteString(settings(), "GameSettings", "ClientName", "Ivan");
    TForm1& w = start();
    w.edt7->setText("secret");
    // The cells are the name, the password mark (1 or 0), the port and the address. The password
    // marks and Gamma's port, which is no number, decide what happens below.
    const int a = AddServer(w, {"Alpha", "1", "5445", "10.0.0.1"});
    const int b = AddServer(w, {"Beta", "0", "5446", "10.0.0.2"});
    const int c = AddServer(w, {"Gamma", "1", "port", "10.0.0.3"});
    Tick(w, c);
    w.btn7->click();
    // Gamma is ticked, but a row whose port is not a number does not count, so the message is the
    // same as with nothing ticked.
    EXPECT_EQ(dialogs.messages,
              QStringList{"Ошибка! Выберите в списке хотя бы один сервер (поставить галочку)"});
    EXPECT_FALSE(fs::exists(clientScript()));

    Tick(w, a);
    w.btn7->click();
    EXPECT_EQ(ReadBytes(clientScript()),
              "xrEngine.exe -i -r2 -fsltx ..\\fsgame.ltx -ltx user.ltx -start "
              "client(10.0.0.1/name=Ivan/pwd=secret/port=5445)\r\n");

    // A ticked server without a password drops it, even where another row gives the address:
    // sorted by port, falling, Beta comes first and Alpha is the last usable row.
    Tick(w, b);
    w.lv1->sortByColumn(ServerListModel::Port, Qt::DescendingOrder);
    // Falling by port, 5446 stands before 5445 and the word "port" comes last. The rows are taken
    // in the order shown, so Alpha is the last one that can be used.
    ASSERT_EQ(ShownColumn(w, ServerListModel::Host), (QStringList{"Beta", "Alpha", "Gamma"}));
    w.btn7->click();
    EXPECT_EQ(ReadBytes(clientScript()),
              "xrEngine.exe -i -r2 -fsltx ..\\fsgame.ltx -ltx user.ltx -start "
              "client(10.0.0.1/name=Ivan/port=5445)\r\n");
    // The password is dropped from the field and from the settings too, not just from the script.
    EXPECT_TRUE(w.edt7->text().isEmpty());
    EXPECT_EQ(read("ProgSettings", "SrvPasswordFromClient"), "");
}

TEST_F(LaunchTest, WithoutWineTheUserIsToldWhyTheGameDoesNotStart) {
    platform.openOutcome = platform::ShellOpenOutcome::InterpreterMissing;
    TForm1& w = start();
    w.rb9->setChecked(true);
    w.edt5->setText("host");
    w.edt6->setText("Ivan");
    w.btn7->click();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains("wine")) << dialogs.messages[0].toStdString();
    // The script is written before the platform is asked to open it, so it stays even though the
    // start failed.
    EXPECT_TRUE(fs::exists(clientScript())) << "the script is there for when Wine is";
}

TEST_F(LaunchTest, AFieldTheGameWouldNotReceiveUnchangedIsNamedAndNothingIsWritten) {
    // Neither code page has Cyrillic letters, so the server name cannot be written without
    // changing it, and Create has to refuse.
    platform.codePages = {1252, 437};  // Wine with an English locale
    TForm1& w = start();
    w.edt1->setText("Арена");
    w.edt4->setText("h");
    press(w.lst1, 0, w.btn4);
    w.btn3->click();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].startsWith("«Имя сервера»")) << dialogs.errors[0].toStdString();
    EXPECT_FALSE(fs::exists(serverScript()));
    EXPECT_TRUE(platform.opened.empty());

    // The vertical bar is not allowed in a Windows file name. The server name becomes plain ASCII
    // in the next line, so that the check gets past it and reaches the script name.
    w.edt9->setText("a|b.bat");
    w.edt1->setText("Arena");
    dialogs.errors.clear();
    w.btn3->click();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].startsWith("«Имя сценария для сервера»"))
        << dialogs.errors[0].toStdString();
    EXPECT_TRUE(platform.opened.empty());
}

TEST_F(LaunchTest, AControlCharacterIsRefusedWhereverItComesFromWithItsFieldNamed) {
    // From the settings file, from the language file's map ids, and typed.
    IniWriteString(settings(), "GameSettings", "ServerName",
                   "Arena\x1A"
                   "del");
    IniWriteString(folder / "russian.lang", "MapNameLang", "\xC0\xE3\xF0\xEE\xEF\xF0\xEE\xEC",
                   "mp_agroprom\x1B");
    TForm1& w = start();
    w.edt4->setText("h");
    press(w.lst1, 0, w.btn4);
    const auto refused = [&](QPushButton* button, const QString& field, const char* character) {
        dialogs.errors.clear();
        button->click();
        ASSERT_EQ(dialogs.errors.size(), 1) << field.toStdString();
        EXPECT_TRUE(dialogs.errors[0].startsWith("«" + field + "»"))
            << dialogs.errors[0].toStdString();
        EXPECT_TRUE(dialogs.errors[0].contains(character)) << dialogs.errors[0].toStdString();
    };
    refused(w.btn3, "Выбранные карты", "0x1B");
    press(w.lst2, 0, w.btn2);
    press(w.lst1, 2, w.btn4);
    refused(w.btn3, "Имя сервера", "0x1A");
    w.rb9->setChecked(true);
    w.edt5->setText("host");
    w.edt6->setText(QStringLiteral("Ivan\u007F"));
    refused(w.btn7, "Ник игрока", "0x7F");
    EXPECT_FALSE(fs::exists(serverScript()));
    EXPECT_FALSE(fs::exists(clientScript()));
    EXPECT_TRUE(platform.opened.empty());
}

#ifndef _WIN32
TEST_F(LaunchTest, AScriptThatIsALinkIsNeitherWrittenThroughNorRun) {
    const fs::path outside = folder.write("outside.txt", "the user's own file\n");
    fs::create_directories(game / "bin");
    fs::create_symlink(outside, clientScript());
    TForm1& w = start();
    w.rb9->setChecked(true);
    w.edt5->setText("host");
    w.edt6->setText("Ivan");
    w.edt7->setText("secret");
    w.btn7->click();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(": это ссылка (на «" + PathToQt(outside) + "»)"))
        << "in the window's language: " << dialogs.errors[0].toStdString();
    EXPECT_EQ(ReadBytes(outside), "the user's own file\n");
    EXPECT_TRUE(fs::is_symlink(clientScript()));
    EXPECT_TRUE(platform.opened.empty());
    EXPECT_TRUE(Items(*w.lst3).isEmpty()) << "nothing recorded";

    // The server's user configuration, which the options tab writes, is refused the same way.
    const fs::path userFile = game / "bin" / "srv" / "user_srv.ltx";
    fs::create_directories(userFile.parent_path());
    const fs::path outsideUser = folder.write("outside.ltx", "sv_max_ping_limit 100\r\n");
    fs::create_symlink(outsideUser, userFile);
    dialogs.errors.clear();
    w.se2->setValue(150);
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains("это ссылка")) << dialogs.errors[0].toStdString();
    EXPECT_EQ(ReadBytes(outsideUser), "sv_max_ping_limit 100\r\n");
}
#endif

}  // namespace
}  // namespace velmora::test

namespace velmora::test {
namespace {

// Takes over the folder, the settings and the helpers of LaunchTest unchanged, and gives the tests
// below a suite name of their own.
class StopAndWineTest : public LaunchTest {};

// The status line offers to stop the server and the game; after the question they end with all
// they started, the line says so without offering a log, and a new server is not asked about.
TEST_F(StopAndWineTest, StopEndsWhatTheWindowStartedAfterAQuestion) {
    TForm1& w = start();
    w.show();
    EXPECT_FALSE(w.btnStopServer->isVisible());
    w.edt1->setText("Арена");
    w.edt3->setText("secret");
    w.edt4->setText("192.168.0.10");
    press(w.lst1, 0, w.btn4);
    w.btn3->click();
    ASSERT_TRUE(w.btnStopServer->isVisible());
    EXPECT_EQ(WithoutMnemonic(w.btnStopServer->text()), "Остановить сервер");
    const std::shared_ptr<FakePlatform::Process> server = platform.lastProcess;

    w.btnStopServer->click();  // answered No
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions[0].startsWith("Остановить сервер «Арена», запущенный в "));
    EXPECT_EQ(server->stops, 0);

    dialogs.answers = {true};
    w.btnStopServer->click();
    EXPECT_EQ(server->stops, 1);
    EXPECT_FALSE(w.btnStopServer->isVisible());
    EXPECT_TRUE(QTest::qWaitFor(
        [&w] { return w.lblLaunchStatus->text().startsWith("Сервер «Арена» остановлен в "); },
        3000))
        << w.lblLaunchStatus->text().toStdString();
    EXPECT_EQ(dialogs.questions.size(), 2) << "a stopped server's log is not offered";

    w.btn3->click();
    EXPECT_EQ(dialogs.questions.size(), 2) << "nothing runs that a second server would meet";
    EXPECT_EQ(platform.opened.size(), 2u);

    // The log's head shows the command without the password.
    ASSERT_EQ(platform.logHeaders.size(), 2u);
    EXPECT_NE(platform.logHeaders[0].find("-start server("), std::string::npos)
        << platform.logHeaders[0];
    EXPECT_EQ(platform.logHeaders[0].find("secret"), std::string::npos) << platform.logHeaders[0];
    EXPECT_NE(platform.logHeaders[0].find("psw=********"), std::string::npos)
        << platform.logHeaders[0];

    // The game has its own.
    w.rb9->setChecked(true);
    w.edt5->setText("10.0.0.5:5445");
    w.edt6->setText("Ivan");
    w.btn7->click();
    ASSERT_TRUE(w.btnStopGame->isVisible());
    dialogs.answers = {true};
    w.btnStopGame->click();
    EXPECT_EQ(platform.lastProcess->stops, 1);
    EXPECT_TRUE(dialogs.questions.back().startsWith("Закрыть игру (подключение к 10.0.0.5:5445)"));
}

// A stop that leaves programs of the run running is not said to have stopped it: once the stop
// has had its time, the line names what still runs and Stop is offered again. Once nothing of
// the run is left, it is said stopped.
TEST_F(StopAndWineTest, AStopThatLeavesAProgramRunningSaysWhatStillRuns) {
    TForm1& w = start();
    w.show();
    w.edt1->setText("Арена");
    w.edt4->setText("192.168.0.10");
    press(w.lst1, 0, w.btn4);
    w.btn3->click();
    const std::shared_ptr<FakePlatform::Process> server = platform.lastProcess;
    ASSERT_TRUE(server);
    server->unstoppable = {"xrEngine.exe", "wine-preloader", "xrEngine.exe"};
    dialogs.answers = {true};
    w.btnStopServer->click();
    EXPECT_EQ(w.lblLaunchStatus->text(), "Сервер «Арена» останавливается…");
    QTest::qWait(1500);
    EXPECT_EQ(w.lblLaunchStatus->text(), "Сервер «Арена» останавливается…")
        << "its interpreter has ended, but not the whole run";
    ASSERT_TRUE(QTest::qWaitFor([&w] { return w.btnStopServer->isVisible(); }, 9000));
    EXPECT_EQ(w.lblLaunchStatus->text(),
              "Сервер «Арена» остановлен не весь: ещё работает wine-preloader, xrEngine.exe. "
              "Нажмите «Остановить сервер» снова или завершите это сами.");

    server->unstoppable.clear();
    dialogs.answers = {true};
    w.btnStopServer->click();
    EXPECT_EQ(server->stops, 2);
    EXPECT_TRUE(QTest::qWaitFor(
        [&w] { return w.lblLaunchStatus->text().startsWith("Сервер «Арена» остановлен в "); },
        3000))
        << w.lblLaunchStatus->text().toStdString();
    EXPECT_FALSE(w.btnStopServer->isVisible());
}

// A server that ends by itself while the question is up is said as having ended, not stopped.
TEST_F(StopAndWineTest, AServerThatEndsDuringTheQuestionIsNotStopped) {
    TForm1& w = start();
    w.edt1->setText("Арена");
    w.edt4->setText("192.168.0.10");
    press(w.lst1, 0, w.btn4);
    w.btn3->click();
    const std::shared_ptr<FakePlatform::Process> server = platform.lastProcess;
    dialogs.answers = {true};
    dialogs.whileAsked = [&server] { server->status = 0; };
    w.btnStopServer->click();
    EXPECT_EQ(server->stops, 0);
    EXPECT_TRUE(w.lblLaunchStatus->text().startsWith("Сервер «Арена» завершил работу в "))
        << w.lblLaunchStatus->text().toStdString();
}

// The Stop question runs the event loop. A watch that finds a free place meanwhile joins only
// once the question is answered, and Yes stops the game that the question named.
TEST_F(StopAndWineTest, StopEndsTheGameItsQuestionNamedAndAWatchsJoinWaitsForTheAnswer) {
    TForm1& w = start();
    w.edt6->setText("Ivan");
    w.rb9->setChecked(true);
    w.edt5->setText("10.0.0.5:5445");
    w.btn7->click();
    const std::shared_ptr<FakePlatform::Process> first = platform.lastProcess;
    ASSERT_TRUE(first);

    w.rb8->setChecked(true);  // the search's results
    Search(w);
    const auto reply = [](int players) {
        return ServerReplyBytes({"Full", "mp_pool", "1.0", QString::number(players), "32", "dm",
                                 "dm", "0", "1", "5445"});
    };
    network.receive(reply(32), "10.0.0.1");
    // The game joined first is among the servers joined lately, with a row of its own.
    const int full = static_cast<int>(ShownColumn(w, ServerListModel::Host).indexOf("Full"));
    ASSERT_GE(full, 0);
    PickFromMenu(w, full, "Подключиться, когда освободится место");
    ASSERT_EQ(w.browser().watchCount(), 1u);

    bool asked = false;
    bool startedWhileAsked = false;
    dialogs.answers = {true};
    dialogs.whileAsked = [&] {
        if (!std::exchange(asked, true)) {
            network.receive(reply(31), "10.0.0.1");  // a place frees
            QTest::qWait(50);
            startedWhileAsked = platform.lastProcess != first;
        }
    };
    w.btnStopGame->click();
    EXPECT_FALSE(startedWhileAsked) << "the join waited for the answer";
    EXPECT_EQ(first->stops, 1) << "the game the question named";
    ASSERT_TRUE(QTest::qWaitFor([&] { return platform.lastProcess != first; }, 1000))
        << "the join goes on once the question is answered";
    EXPECT_EQ(platform.lastProcess->stops, 0);
    EXPECT_NE(ReadBytes(clientScript()).find("client(10.0.0.1/name=Ivan/port=5445)"),
              std::string::npos);
}

TEST_F(StopAndWineTest, TheWineSettingsAreStoredAndGoToEveryStart) {
    TForm1& w = start();
    EXPECT_EQ(platform.wineSettings.program, fs::path());
    w.edtWineProgram->setText("/opt/wine-staging/bin/wine");
    w.edtWinePrefix->setText("/home/player/.wine-game");
    w.txtWineEnvironment->setPlainText("DXVK_HUD=1\nbad name=1\nWINEPREFIX=/elsewhere\n\nA=b=c");
    EXPECT_EQ(platform.wineSettings.program, fs::path("/opt/wine-staging/bin/wine"));
    EXPECT_EQ(platform.wineSettings.prefix, fs::path("/home/player/.wine-game"));
    // The platform has the new values although nothing was started: each edit passes them on.
    EXPECT_EQ(platform.wineSettings.environment, (std::vector<std::string>{"DXVK_HUD=1", "A=b=c"}));
    EXPECT_EQ(w.lblWineEnvironmentCheck->text(), "Не используются строки: 2, 3");
    EXPECT_EQ(read("ProgSettings", "WineProgram"), "/opt/wine-staging/bin/wine");
    EXPECT_EQ(read("WineEnvironment", "Line2"), "bad name=1") << "kept as typed, to be mended";

    // A new start brings them back and into force, as typed (a line in quotes is no entry, and
    // stays none); fewer lines leave no old ones behind.
    w.txtWineEnvironment->setPlainText("\"A=0\"\nA=1");
    // Five lines were stored before and two are left, so the old Line3 has to be removed;
    // otherwise it would come back at the next start.
    EXPECT_EQ(read("WineEnvironment", "Line3"), "<absent>");
    // Closes the old window before a new one reads the same settings file. The reference w is not
    // valid from here on, so the test goes through form.
    form.reset();
    FakePlatform fresh;
    form = std::make_unique<TForm1>(fresh, dialogs, network);
    EXPECT_EQ(form->edtWinePrefix->text(), "/home/player/.wine-game");
    EXPECT_EQ(form->txtWineEnvironment->toPlainText(), "\"A=0\"\nA=1");
    EXPECT_EQ(fresh.wineSettings.prefix, fs::path("/home/player/.wine-game"));
    EXPECT_EQ(fresh.wineSettings.environment, (std::vector<std::string>{"A=1"}));
    EXPECT_EQ(form->lblWineEnvironmentCheck->text(), "Не используются строки: 1");
#ifdef _WIN32
    EXPECT_TRUE(form->grpWine->isHidden()) << "Windows runs the scripts itself";
#else
    // This window is not shown, so isVisible would be false in any case; isHidden tells whether
    // the label itself was hidden.
    EXPECT_FALSE(form->lblWineEnvironmentCheck->isHidden()) << "said whichever tab shows";
#endif
    // The window refers to the local fake, while form belongs to the fixture and would outlive it,
    // so the window has to go first. The reset at the end of the test is there for the same
    // reason.
    form.reset();

    // Lines a hand put out of order come in the order of their numbers; Cyrillic reaches the
    // game's environment in the environment's UTF-8.
    writeSettings(
        "[WineEnvironment]\r\nLine3=C=3\r\nLine1=\xC8\xCC\xDF=\xE8\r\nLine2=B="
        "\xEF\xF3\xF2\xFC\r\n");
    FakePlatform again;
    form = std::make_unique<TForm1>(again, dialogs, network);
    // Stored in the order 3, 1, 2 and shown as 1, 2, 3.
    EXPECT_EQ(form->txtWineEnvironment->toPlainText(), "ИМЯ=и\nB=путь\nC=3");
    // The first line is shown but not passed on, as its name is not ASCII; Cyrillic in a value, as
    // in the second line, is accepted.
    EXPECT_EQ(again.wineSettings.environment, (std::vector<std::string>{"B=путь", "C=3"}));
    form.reset();
}

// A prefix, a program or a line with letters code page 1251 has not reaches Wine as typed and
// comes back so after a restart; what the code page holds stays in it, as older versions read.
TEST_F(StopAndWineTest, WineSettingsBeyondTheCodePageReachWineAndComeBackAsTyped) {
    TForm1& w = start();
    w.edtWineProgram->setText(QString::fromUtf8("/opt/wine-ǆ/bin/wine"));
    w.edtWinePrefix->setText(QString::fromUtf8("/home/zoë/prefix"));
    w.txtWineEnvironment->setPlainText(QString::fromUtf8("NAME=Łódź ✓\nB=путь"));
    const auto expectInForce = [](const FakePlatform& wine) {
        EXPECT_EQ(wine.wineSettings.program, fs::path(u8"/opt/wine-ǆ/bin/wine"));
        EXPECT_EQ(wine.wineSettings.prefix, fs::path(u8"/home/zoë/prefix"));
        EXPECT_EQ(wine.wineSettings.environment,
                  (std::vector<std::string>{"NAME=Łódź ✓", "B=путь"}));
    };
    expectInForce(platform);
    EXPECT_EQ(read("ProgSettings", "WinePrefix"), "\xEF\xBB\xBF/home/zo\xC3\xAB/prefix");
    EXPECT_EQ(read("WineEnvironment", "Line2"), "B=\xEF\xF3\xF2\xFC") << "in the code page";

    form.reset();
    FakePlatform fresh;
    form = std::make_unique<TForm1>(fresh, dialogs, network);
    EXPECT_EQ(form->edtWinePrefix->text(), QString::fromUtf8("/home/zoë/prefix"));
    EXPECT_EQ(form->edtWineProgram->text(), QString::fromUtf8("/opt/wine-ǆ/bin/wine"));
    EXPECT_EQ(form->txtWineEnvironment->toPlainText(), QString::fromUtf8("NAME=Łódź ✓\nB=путь"));
    expectInForce(fresh);
    form.reset();
}

TEST_F(StopAndWineTest, AChosenWineThatCannotRunIsSaidWhenTheGameIsStarted) {
    platform.openOutcome = platform::ShellOpenOutcome::InterpreterNotRunnable;
    TForm1& w = start();
    w.edtWineProgram->setText("/nowhere/wine");
    w.rb9->setChecked(true);
    w.edt5->setText("host");
    w.edt6->setText("Ivan");
    w.btn7->click();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains("«/nowhere/wine» не найдена или не запускается"))
        << dialogs.messages[0].toStdString();
    EXPECT_EQ(w.lblLaunchStatus->text(),
              "Ничего не запущено: выбранная программа Wine не запускается.");
}

}  // namespace
}  // namespace velmora::test
