#include "app/TForm1.h"
#include "app/widgets/EmptyViewHint.h"
#include "app/widgets/MissingInputMark.h"
#include "app/widgets/Mnemonics.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QScrollArea>
#include <QTime>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>

#include <limits>
#include <vector>

#include "app/UiText.h"
#include "app/WindowTexts.h"
#include "app/browser/ServerListFilter.h"
#include "app/browser/ServerListModel.h"
#include "app/widgets/PaintPacer.h"
#include "app/widgets/SpinEdit.h"
#include "discovery/Network.h"
#include "gamefiles/LaunchScript.h"
#include "i18n/LanguageFiles.h"
#include "platform/FileAccess.h"
#include "storage/Errors.h"
#include "storage/IniFile.h"
#include "storage/Numbers.h"
#include "storage/SettingsFile.h"

namespace fs = std::filesystem;

// The pictures are compiled into the window's static library, whose resources have to be asked
// for by name; this cannot stand inside a namespace.
static void InitPictures() { Q_INIT_RESOURCE(velmora); }

namespace velmora {

namespace {

using settings::kGameSettings;
using settings::kProgSettings;

// A picture of the resources at single and at double density: the second is the "@2x" file.
QIcon DensityIcon(const QString& name, const QString& type) {
    QIcon icon;
    icon.addFile(QStringLiteral(":/velmora/%1.%2").arg(name, type));
    icon.addFile(QStringLiteral(":/velmora/%1@2x.%2").arg(name, type));
    return icon;
}

// Game mode and weather: 1, 2 or 3 select that item, any other number the first.
// The follower's clock: the system's steady clock for its waits, the local time for its schedule.
class SystemFollowerClock : public server::FollowerClock {
public:
    std::chrono::steady_clock::time_point now() override {
        return std::chrono::steady_clock::now();
    }
    int minuteOfDay() override {
        const QTime time = QTime::currentTime();
        return time.hour() * 60 + time.minute();
    }
};

// Game mode and weather: 1, 2 or 3 select that item, any other number the first.
int StoredChoice(const std::string& value) {
    const int index = StrToInt(value);
    // Items count from 0, so "3" picks the fourth item and "7" falls back to item 0.
    return index >= 1 && index <= 3 ? index : 0;
}

}  // namespace

TForm1::TForm1(platform::Platform& platform, Dialogs& dialogs, discovery::Network& network,
               QWidget* parent)
    : QWidget(parent),
      platform_(platform),
      dialogs_(dialogs),
      network_(network),
      browser_(new ServerBrowser(network, this)),
      scriptWatch_(new QTimer(this)),
      followerClock_(std::make_unique<SystemFollowerClock>()),
      serverAnswers_(new ServerAnswers(this)),
      placementStore_(new QTimer(this)),
      listCounts_(new QTimer(this)) {
    InitPictures();
    // The window's colour before its controls are made, which then take it as they come
    // instead of each being told again.
    QPalette window = palette();
    window.setColor(QPalette::Window, QColor(215, 228, 242));
    setPalette(window);
    setupUi(this);
    // Labels show their texts as they stand: a language file's line, a server's name or a
    // file's in them is no markup.
    for (QLabel* label : findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
    }

    setUpServerList();
    new PaintPacer(*this);
    // The pictures in the screen's density: a screen of double density gets the larger ones.
    // The banner is read from the one file that is shown: decoding both takes longer than all
    // the rest of start-up's pictures.
    fitBannerToTab(pgc1->currentIndex());
    connect(pgc1, &QTabWidget::currentChanged, this, &TForm1::fitBannerToTab);
    const std::pair<QPushButton*, const char*> arrows[] = {
        {btn2, "arrow-left"}, {btn4, "arrow-right"}, {btn5, "arrow-up"}, {btn6, "arrow-down"}};
    for (const auto& [arrow, picture] : arrows) {
        arrow->setIcon(DensityIcon(QString::fromLatin1(picture), QStringLiteral("png")));
    }
    QIcon icon;
    // Up to 64 pixels: the larger sizes take longer to read than the rest of the window's
    // pictures, and the desktop takes its large icon from the installed icon theme.
    for (const int size : {16, 32, 48, 64}) {
        icon.addFile(QStringLiteral(":/velmora/icon-%1.png").arg(size));
    }
    setWindowIcon(icon);
    // A stored value of any length comes back whole: no edit cuts it.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        edit->setMaxLength(std::numeric_limits<int>::max());
    }
    // The game folder is chosen with the browser, which checks it: the field shows the choice.
    edt2->setReadOnly(true);
    // Entries are told apart by their exact text: typing must not complete to an entry that
    // matches only in another letter case.
    for (QComboBox* box : {cbb1, cbb2, cbb3, cbb4}) {
        box->completer()->setCaseSensitivity(Qt::CaseSensitive);
    }

    lblStatus->setContentsMargins(0, 6, 0, 0);
    lbl23->setText(QStringLiteral(VELMORA_CONTACT_ADDRESS));
    // A join that waited for a question to be answered goes on once none is open.
    dialogs_.allClosed = [window = QPointer<TForm1>(this)] {
        if (window) {
            QTimer::singleShot(0, window,
                               [window] { window->joinWhenNoQuestion(window->pendingJoin_); });
        }
    };
    serverFollower_ = std::make_unique<server::ServerFollower>(
        *followerClock_, *serverAnswers_, [this] { return startFollowedServer(); },
        [this](const server::FollowerEvent& event) {
            runGuarded([&] { serverFollowerSaid(event); });
        });
    serverAnswers_->answered = [this](int players, int places,
                                      std::chrono::milliseconds roundTrip) {
        serverFollower_->answered(players, places, roundTrip);
    };
    scriptWatch_->setInterval(500);
    connect(scriptWatch_, &QTimer::timeout, this,
            [this] { runGuarded([this] { watchStartedScripts(); }); });

#ifdef Q_OS_WIN
    grpWine->hide();  // the system runs the game's scripts itself
#endif
    applyWineTexts();  // in the designed window's Russian, until a language is applied
    applyListSourceTexts();
    showStopButtons();
    listTitle_ = grp10->title();
    lbl1->setText(ExamplePathsOfThisSystem(lbl1->text()));
    applyAccessibleNames();
    connectHandlers();
    followListCounts();
    emptyListHint_ = new EmptyViewHint(*lv1, [this] { return serverList().rowCount() == 0; });
    emptyListHint_->setText(said("EmptyListHint"));
    missingInput_ = new MissingInputMark(*this);
    // The folder's Browse button is flat by design, and then looked like a caption: a frame of
    // its own shows it is a button to press.
    btn1->setStyleSheet(QStringLiteral(
        "QPushButton { border: 1px solid palette(dark); border-radius: 3px; padding: 3px 12px; "
        "background: palette(button); } QPushButton:hover { background: palette(light); } "
        "QPushButton:pressed { background: palette(mid); } "
        "QPushButton:focus { border: 2px solid palette(highlight); }"));
    FormCreate();
    fitClientColumn();
    if (hasAppFolder_) {
        runGuarded([this] { restorePlacement(); });
    }
    startupSettings_.reset();
    followPlacement();
    constructed_ = true;
    assignMnemonics();
}

// Each caption that changes asks for them again; while the window is made, once at its end.
void TForm1::assignMnemonics() {
    if (constructed_) {
        AssignMnemonics(*this);
    }
}

TForm1::~TForm1() = default;

// The client tab's list takes the height of the screen that the banner leaves: there the
// banner shows smaller, in proportion; the other tabs show it whole where it leaves their page
// the height the page wants, and smaller where it would push the page into scrolling (a short
// screen, or a high scale factor). Each picture is read the first time it shows.
void TForm1::fitBannerToTab(int tab) {
    const bool small = pgc1->widget(tab) == ts1 || !wholeBannerFits(tab);
    QPixmap& banner = small ? smallBanner_ : banner_;
    if (banner.isNull()) {
        const bool doubleDensity = devicePixelRatioF() > 1;
        banner = QPixmap(QStringLiteral(":/velmora/%1%2.jpg")
                             .arg(small ? QStringLiteral("banner-small") : QStringLiteral("banner"),
                                  doubleDensity ? QStringLiteral("@2x") : QString()));
        banner.setDevicePixelRatio(doubleDensity ? 2 : 1);
    }
    img1->setFixedHeight(small ? kSmallBannerHeight : kBannerHeight);
    img1->setPixmap(banner);
}

// Whether the tab's page, below the whole banner, still gets the height it needs. The pages
// share one size, so the page shown now tells how much room the tab's page would have; a window
// not on the screen yet has no sizes to tell.
bool TForm1::wholeBannerFits(int tab) const {
    if (!isVisible()) {
        return true;
    }
    const auto* page = pgc1->widget(tab)->findChild<QScrollArea*>();
    const auto* shown = pgc1->currentWidget()->findChild<QScrollArea*>();
    if (!page || !page->widget() || !shown) {
        return true;
    }
    const int room = shown->viewport()->height() + img1->height() - kBannerHeight;
    // Lines that wrap need more height at the page's width than its minimum says.
    const QWidget& content = *page->widget();
    const int needed = content.hasHeightForWidth()
                           ? std::max(content.minimumSizeHint().height(),
                                      content.heightForWidth(shown->viewport()->width()))
                           : content.minimumSizeHint().height();
    return needed <= room;
}

fs::path TForm1::settingsFile() const { return settings::SettingsFilePath(appFolder_); }

// Gives the item whose text is exactly what the box shows, or -1. Typing in an editable box can
// leave currentIndex() on the item picked before, so the index counts only while its text still
// matches. Trying it first also keeps the picked one of two entries with equal text, where
// findText() would return the first.
int TForm1::SelectionIndex(const QComboBox& box) {
    const int current = box.currentIndex();
    if (current >= 0 && box.itemText(current) == box.currentText()) {
        return current;
    }
    return box.findText(box.currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

// Qt can keep a current item that is no longer selected, for instance after the selection is
// cleared; such a row does not count, and the result is -1.
int TForm1::HighlightedRow(const QListWidget& list) {
    const QListWidgetItem* current = list.currentItem();
    return current && current->isSelected() ? list.currentRow() : -1;
}

// ---------------------------------------------------------------------------------------------
// Start-up and shutdown

void TForm1::FormCreate() {
    std::error_code folderError;
    appFolder_ = fs::current_path(folderError);
    if (folderError) {
        // The folder the program was started in has gone: none of its files can be found.
        dialogs_.showMessage(AppFolderGoneText(folderError.message()));
        return;
    }
    hasAppFolder_ = true;
    browser_->setProgramFolder(appFolder_);  // where a list in a file named by a relative path is
    if (const fs::path state = platform_.stateFolder(); !state.empty()) {
        browser_->setListCacheFolder(state / "lists");
    }
    // What a write interrupted in an earlier run (a kill, a full disk) left beside the settings.
    platform::RemoveStaleTemporaries(appFolder_);
    // Start-up asks for a hundred settings: the file is read once for all of them, until the
    // window has been placed.
    startupSettings_ = std::make_unique<IniFileSnapshot>(settingsFile());
    if (std::error_code readError; !startupSettings_->read(readError)) {
        dialogs_.showMessage(readError == std::errc::no_such_file_or_directory
                                 ? SettingsFileMissingText(settingsFile())
                                 : SettingsFileUnreadableText(settingsFile(), readError.message()));
        return;
    }
    startingUp_ = true;
    try {
        if (runLanguageSteps()) {
            fillControlsFromSettings();
            applyStartupEnabledStates();
            loadHiddenServers();
            loadFriends();
            restoreServerListSettings();
            loadWineSettings();
            loadServerListSources();
            loadSelectedMaps();
            stopIfHandlerFailed();
            loadProfileList();
            loadConsoleValues();
            stopIfHandlerFailed();
            loadCreatedFiles();
            loadFavourites();
            stopIfHandlerFailed();
            loadSegments();
            stopIfHandlerFailed();
        }
    } catch (const std::exception&) {
        // A handler's error came first when the step failed because of it.
        const std::exception_ptr first = handlerError_ ? handlerError_ : std::current_exception();
        handlerError_ = nullptr;
        showError(first);
    }
    startingUp_ = false;
}

bool TForm1::runLanguageSteps() {
    const std::string languageFile = i18n::CurrentLanguageFileName(appFolder_);
    if (languageFile.empty() || !platform::FileExists(i18n::CurrentLanguageFile(appFolder_))) {
        dialogs_.showMessage(LanguageFileMissingText(languageFile));
        return false;
    }
    fillLanguageList();
    ApplyLanguage();
    return true;
}

void TForm1::fillControlsFromSettings() {
    for (const SettingRow& row : settingRows()) {
        row.show(row.section.empty()
                     ? std::string()
                     : IniReadString(settingsFile(), row.section, row.key, row.defaultValue));
        stopIfHandlerFailed();
    }
}

// Each stored value with the control it comes back into, in the order start-up fills them.
std::vector<TForm1::SettingRow> TForm1::settingRows() {
    const auto text = [](QLineEdit* edit) {
        return [edit](const std::string& value) { edit->setText(ToUi(value)); };
    };
    const auto number = [](SpinEdit* spin) {
        return [spin](const std::string& value) { spin->setValue(StrToInt(value)); };
    };
    const auto flag = [](QCheckBox* box) {
        return [box](const std::string& value) { box->setChecked(value == "1"); };
    };
    const auto password = [this](QLineEdit* edit, std::string_view key) {
        return [this, edit, key](const std::string& value) { showPassword(*edit, key, value); };
    };
    const auto choice = [](QComboBox* box) {
        return [box](const std::string& value) { box->setCurrentIndex(StoredChoice(value)); };
    };

    return {
        {kProgSettings, "GameDirectory", "", text(edt2)},
        {kProgSettings, "BatNameServer", "", text(edt9)},
        {kProgSettings, "BatNameClient", "", text(edt10)},
        {kGameSettings, "ServerName", "",
         [this](const std::string& value) {
             edt1->setText(ToUi(value));
             stopIfHandlerFailed();
             activateUdpEndpoint();
             if (edt1->text().isEmpty()) {
                 edt1->setText(ToUi(platform_.hostName()));
             }
         }},
        {kProgSettings, "IsFoundByIP", "0",
         [this](const std::string& value) {
             // "2", the Internet search, reads as the network search in an older version.
             (value == "1" ? rb6 : value == "2" ? rbInternet : rb7)->setChecked(true);
             stopIfHandlerFailed();
             setSearchMode(value == "1", value == "2");
         }},
        {kProgSettings, "UseFoundResults", "1",
         [this](const std::string& value) {
             (value == "1" ? rb8 : rb9)->setChecked(true);
             stopIfHandlerFailed();
             setConnectMode(value == "1");
         }},
        {kGameSettings, "Host", "", text(edt4)},
        {kGameSettings, "MaxPlayers", "32", number(se1)},
        {kGameSettings, "SrvPassword", "", password(edt3, "SrvPassword")},
        {kGameSettings, "HostClient", "",
         [this](const std::string& value) {
             edt5->setText(ToUi(value));
             stopIfHandlerFailed();
             edt18->setText(edt5->text());
         }},
        {kGameSettings, "ClientName", "", text(edt6)},
        {kGameSettings, "GameMode", "0",
         [this](const std::string& value) {
             cbb1->setCurrentIndex(StoredChoice(value));
             ApplyGameModeRules(cbb1->currentIndex());
         }},
        {kGameSettings, "StartingTime", "0", choice(cbb2)},
        {kProgSettings, "Namefsgameltx", "", text(edt11)},
        {kProgSettings, "Nameuserltx", "", text(edt16)},
        {kGameSettings, "ServerPort", "", text(edt12)},
        {kGameSettings, "ClientPort", "", text(edt13)},
        {kGameSettings, "GameServerPort", "", text(edt14)},
        {kProgSettings, "ServerFolder", "", text(edt15)},
        {kProgSettings, "SrvPasswordFromClient", "", password(edt7, "SrvPasswordFromClient")},
        {kGameSettings, "AdminName", "", text(edt17)},
        {kGameSettings, "ETimeF", "0", text(edt8)},
        {kGameSettings, "FriendlyDamage", "1.00",
         [this](const std::string& value) {
             const QString shown = ToUi(value);
             const int item = cbb3->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive);
             if (item >= 0) {
                 cbb3->setCurrentIndex(item);
             } else {
                 cbb3->setEditText(shown);
             }
         }},
        {{}, {}, {}, [this](const std::string&) { fillAvailableMaps(); }},
        {kProgSettings, "IsDelServerFiles", "0", flag(chk10)},
        {kGameSettings, "Public", "0",
         [this](const std::string& value) { (value == "1" ? rb2 : rb1)->setChecked(true); }},
        {kGameSettings, "SpecTeamCam", "1", flag(chk11)},
        {kGameSettings, "SpecFreeCam", "0", flag(chk12)},
        {kGameSettings, "SpecFirstPerson", "1", flag(chk13)},
        {kGameSettings, "SpecThirdPerson", "1", flag(chk14)},
        {kGameSettings, "SpecFreeLook", "1", flag(chk15)},
        {kGameSettings, "Anomalies", "1",
         [this](const std::string& value) { chk16->setChecked(value == "0"); }},
        {kGameSettings, "PDAHunt", "1", flag(chk5)},
        {kGameSettings, "Dmbi", "0", flag(chk3)},
        {kGameSettings, "AllowVoting", "1", flag(chk2)},
        {kGameSettings, "AutoBalance", "0", flag(chk6)},
        {kGameSettings, "AutoSwap", "0", flag(chk7)},
        {kGameSettings, "TeamIcons", "0", flag(chk8)},
        {kGameSettings, "PlayerNames", "1", flag(chk9)},
        {kGameSettings, "ActRet", "0", flag(chk4)},
        {kGameSettings, "ForcedRspwn", "0", number(se4)},
        {kGameSettings, "ReinforcementTime", "20", number(se5)},
        {kGameSettings, "DmgBlock", "0", number(se6)},
        {kGameSettings, "ArtRetTime", "0", number(se7)},
        {kGameSettings, "FragLimit", "30", number(se9)},
        {kGameSettings, "TimeLimit", "0", number(se10)},
        {kGameSettings, "ArtefactsStayTime", "3", number(se11)},
        {kGameSettings, "ArtefactsCount", "10", number(se12)},
        {kGameSettings, "ArtefactsRespawnDelta", "30", number(se13)},
        {kGameSettings, "WarmUpTime", "0", number(se15)},
        {kGameSettings, "AnomaliesTime", "3", number(se16)},
        {kGameSettings, "RestartServer", "0", flag(chkRestartServer)},
        {kGameSettings, "RestartTimes", "", text(edtRestartTimes)},
    };
}

void TForm1::applyStartupEnabledStates() {
    // Set once by hand, because a box whose state did not change sends no signal. chk16 is ticked
    // when Anomalies is "0", the reverse of flag(), so se16 can be edited only while it is clear.
    se16->setEnabled(!chk16->isChecked());
    se3->setEnabled(chk1->isChecked());
}

void TForm1::FormClose() {
    // Deleting comes first: when it throws, the endpoint stays active for the window that then
    // stays open.
    deleteOnExit();
    deactivateUdpEndpoint();
}

// An error while deleting the created files on the way out keeps the window open, so that
// nothing is lost silently.
void TForm1::closeEvent(QCloseEvent* event) {
    // What the user changed, also within the pause before a change is stored.
    if (placementChangedByUser_) {
        runGuarded([this] { storePlacement(); });
    }
    if (runGuarded([this] { FormClose(); })) {
        event->accept();
    } else {
        event->ignore();
    }
}

QString TForm1::message(i18n::MessageId id) const { return ToUi(i18n::MessageText(messages_, id)); }

fs::path TForm1::currentLanguageFile() const { return i18n::CurrentLanguageFile(appFolder_); }

}  // namespace velmora
