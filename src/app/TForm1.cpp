#include "app/TForm1.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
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
#include "storage/StoredPassword.h"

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
int StoredChoice(const std::string& value) {
    const int index = StrToInt(value);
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
      placementStore_(new QTimer(this)) {
    InitPictures();
    setupUi(this);
    // Labels show their texts as they stand: a language file's line, a server's name or a
    // file's in them is no markup.
    for (QLabel* label : findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
    }

    QPalette window = palette();
    window.setColor(QPalette::Window, QColor(215, 228, 242));
    setPalette(window);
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
    scriptWatch_->setInterval(500);
    connect(scriptWatch_, &QTimer::timeout, this,
            [this] { runGuarded([this] { watchStartedScripts(); }); });

#ifdef Q_OS_WIN
    grpWine->hide();  // the system runs the game's scripts itself
#endif
    applyWineTexts();  // in the designed window's Russian, until a language is applied
    applyListSourceTexts();
    showStopButtons();
    applyAccessibleNames();
    connectHandlers();
    FormCreate();
    fitClientColumn();
    if (hasAppFolder_) {
        runGuarded([this] { restorePlacement(); });
    }
    startupSettings_.reset();
    followPlacement();
}

TForm1::~TForm1() = default;

// The client tab's list takes the height of the screen that the banner leaves: there the
// banner shows smaller, in proportion; the other tabs show it whole. Each picture is read the
// first time it shows.
void TForm1::fitBannerToTab(int tab) {
    const bool small = pgc1->widget(tab) == ts1;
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

fs::path TForm1::settingsFile() const { return settings::SettingsFilePath(appFolder_); }

int TForm1::SelectionIndex(const QComboBox& box) {
    const int current = box.currentIndex();
    if (current >= 0 && box.itemText(current) == box.currentText()) {
        return current;
    }
    return box.findText(box.currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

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
            restoreServerListSettings();
            loadWineSettings();
            loadServerListSources();
            loadSelectedMaps();
            stopIfHandlerFailed();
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

    struct Row {
        std::string_view section;  // empty: not a settings key
        std::string_view key;
        std::string_view defaultValue;
        std::function<void(const std::string&)> show;
    };
    const std::vector<Row> rows = {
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
    };
    for (const Row& row : rows) {
        row.show(row.section.empty()
                     ? std::string()
                     : IniReadString(settingsFile(), row.section, row.key, row.defaultValue));
        stopIfHandlerFailed();
    }
}

void TForm1::applyStartupEnabledStates() {
    se16->setEnabled(!chk16->isChecked());
    se3->setEnabled(chk1->isChecked());
}

void TForm1::FormClose() {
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

// ---------------------------------------------------------------------------------------------
// Handlers

void TForm1::connectHandlers() {
    const std::pair<QLineEdit*, void (TForm1::*)()> edits[] = {
        {edt1, &TForm1::edt1Change},   {edt3, &TForm1::edt3Change},   {edt4, &TForm1::edt4Change},
        {edt5, &TForm1::edt5Change},   {edt6, &TForm1::edt6Change},   {edt7, &TForm1::edt7Change},
        {edt8, &TForm1::edt8Change},   {edt9, &TForm1::edt9Change},   {edt10, &TForm1::edt10Change},
        {edt11, &TForm1::edt11Change}, {edt12, &TForm1::edt12Change}, {edt13, &TForm1::edt13Change},
        {edt14, &TForm1::edt14Change}, {edt15, &TForm1::edt15Change}, {edt16, &TForm1::edt16Change},
        {edt17, &TForm1::edt17Change},
    };
    for (const auto& [edit, handler] : edits) {
        bind(edit, &QLineEdit::textChanged, handler);
    }
    const std::pair<SpinEdit*, void (TForm1::*)()> spins[] = {
        {se1, &TForm1::se1Change},   {se2, &TForm1::se2Change},   {se3, &TForm1::se3Change},
        {se4, &TForm1::se4Change},   {se5, &TForm1::se5Change},   {se6, &TForm1::se6Change},
        {se7, &TForm1::se7Change},   {se9, &TForm1::se9Change},   {se10, &TForm1::se10Change},
        {se11, &TForm1::se11Change}, {se12, &TForm1::se12Change}, {se13, &TForm1::se13Change},
        {se15, &TForm1::se15Change}, {se16, &TForm1::se16Change},
    };
    for (const auto& [spin, handler] : spins) {
        bind(spin, &SpinEdit::valueChanged, handler);
    }
    const std::pair<QCheckBox*, void (TForm1::*)()> checks[] = {
        {chk1, &TForm1::chk1Click},   {chk2, &TForm1::chk2Click},   {chk3, &TForm1::chk3Click},
        {chk4, &TForm1::chk4Click},   {chk5, &TForm1::chk5Click},   {chk6, &TForm1::chk6Click},
        {chk7, &TForm1::chk7Click},   {chk8, &TForm1::chk8Click},   {chk9, &TForm1::chk9Click},
        {chk10, &TForm1::chk10Click}, {chk11, &TForm1::chk11Click}, {chk12, &TForm1::chk12Click},
        {chk13, &TForm1::chk13Click}, {chk14, &TForm1::chk14Click}, {chk15, &TForm1::chk15Click},
        {chk16, &TForm1::chk16Click},
    };
    for (const auto& [box, handler] : checks) {
        bind(box, &QCheckBox::toggled, handler);
    }
    bindCombo(cbb1, &TForm1::cbb1Change);
    bindCombo(cbb2, &TForm1::cbb2Change);
    bindCombo(cbb3, &TForm1::cbb3Change);
    bindCombo(cbb4, &TForm1::cbb4Change);
    bindRadio(rb1, &TForm1::rb1Click);
    bindRadio(rb2, &TForm1::rb2Click);
    bindRadio(rb6, &TForm1::rb6Click);
    bindRadio(rb7, &TForm1::rb7Click);
    bindRadio(rbInternet, &TForm1::rbInternetClick);
    bindRadio(rb8, &TForm1::rb8Click);
    bindRadio(rb9, &TForm1::rb9Click);
    const std::pair<QPushButton*, void (TForm1::*)()> buttons[] = {
        {btn1, &TForm1::btn1Click},   {btn2, &TForm1::btn2Click},   {btn3, &TForm1::btn3Click},
        {btn4, &TForm1::btn4Click},   {btn5, &TForm1::btn5Click},   {btn6, &TForm1::btn6Click},
        {btn7, &TForm1::btn7Click},   {btn8, &TForm1::btn8Click},   {btn9, &TForm1::btn9Click},
        {btn10, &TForm1::btn10Click}, {btn11, &TForm1::btn11Click}, {btn12, &TForm1::btn12Click},
        {btn13, &TForm1::btn13Click},
    };
    for (const auto& [button, handler] : buttons) {
        bind(button, &QPushButton::clicked, handler);
    }
    // Each control of the filter row stores its own key alone.
    const std::pair<QCheckBox*, std::string_view> hides[] = {
        {chkHideFull, "HideFullServers"},
        {chkHideEmpty, "HideEmptyServers"},
        {chkHideLocked, "HideLockedServers"},
    };
    for (const auto& [box, key] : hides) {
        connect(box, &QCheckBox::toggled, this, [this, box = box, key = key](bool checked) {
            runGuarded([&] {
                writeSetting(kProgSettings, key, checked ? "1" : "0");
                serverListFilterChanged();
            });
        });
    }
    connect(sePingLimit, &QSpinBox::valueChanged, this, [this](int limit) {
        runGuarded([&] {
            writeSetting(kProgSettings, "PingLimit", IntToStr(limit));
            serverListFilterChanged();
        });
    });
    connect(edtServerFilter, &QLineEdit::textChanged, this, [this](const QString& text) {
        runGuarded([&] {
            writeSetting(kProgSettings, "ServerFilterText", FromUi(text));
            serverListFilterChanged();
        });
    });
    // Looking for a friend is for now: the text is not kept.
    connect(edtPlayerFilter, &QLineEdit::textChanged, this,
            [this] { runGuarded([this] { serverListFilterChanged(); }); });
    connect(lv1->header(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) {
                runGuarded([&] { serverListSortChanged(column, order); });
            });
    bind(btnRefresh, &QPushButton::clicked, &TForm1::btnRefreshClick);
    bind(btnAddFavouriteAddress, &QPushButton::clicked, &TForm1::btnAddFavouriteAddressClick);
    bind(edtFavouriteAddress, &QLineEdit::returnPressed, &TForm1::btnAddFavouriteAddressClick);
    bind(seFavouritesRefresh, &QSpinBox::valueChanged, &TForm1::seFavouritesRefreshChange);
    bind(seListRefresh, &QSpinBox::valueChanged, &TForm1::seListRefreshChange);
    bind(btnStopWatching, &QPushButton::clicked, &TForm1::btnStopWatchingClick);
    bind(btnStopServer, &QPushButton::clicked, &TForm1::btnStopServerClick);
    bind(btnStopGame, &QPushButton::clicked, &TForm1::btnStopGameClick);
    bind(edtWineProgram, &QLineEdit::textChanged, &TForm1::edtWineProgramChange);
    bind(edtWinePrefix, &QLineEdit::textChanged, &TForm1::edtWinePrefixChange);
    bind(txtWineEnvironment, &QPlainTextEdit::textChanged, &TForm1::txtWineEnvironmentChange);
    bind(txtServerLists, &QPlainTextEdit::textChanged, &TForm1::txtServerListsChange);
    bind(btnWineProgram, &QPushButton::clicked, &TForm1::btnWineProgramClick);
    bind(btnWinePrefix, &QPushButton::clicked, &TForm1::btnWinePrefixClick);
    bind(lv1->selectionModel(), &QItemSelectionModel::selectionChanged, &TForm1::showServerDetails);
    bind(lv1->selectionModel(), &QItemSelectionModel::currentChanged, &TForm1::showServerDetails);
    connect(&serverList(), &ServerListModel::dataChanged, this, [this](const QModelIndex& first) {
        if (first.column() < ServerListModel::Ping && first.row() == currentServer()) {
            serverDetailsMayHaveChanged();
        }
    });
    connect(lv1, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        runGuarded([&] { connectTo(serverView().mapToSource(index).row()); });
    });
    // A double-click on a map moves it between the two lists; Delete takes it out of the
    // rotation.
    bind(lst1, &QListWidget::itemDoubleClicked, &TForm1::btn4Click);
    bind(lst2, &QListWidget::itemDoubleClicked, &TForm1::btn2Click);
    auto* deleteMap =
        new QShortcut(QKeySequence::Delete, lst2, nullptr, nullptr, Qt::WidgetShortcut);
    bind(deleteMap, &QShortcut::activated, &TForm1::btn2Click);
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, lv1, nullptr, nullptr, Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            runGuarded([this] {
                if (const int server = currentServer(); server >= 0) {
                    connectTo(server);
                }
            });
        });
    }
    connect(lv1, &QTreeView::customContextMenuRequested, this,
            [this](const QPoint& at) { serverListMenu(at); });
    connect(&network_, &discovery::Network::datagramReceived, this,
            [this](const QByteArray& datagram, const QHostAddress& from, quint16 port) {
                runGuarded([&] { udpsrvr1UDPRead(datagram, from, port); }, true);
            });
    connectBrowser();
    bind(lbl11, &LinkLabel::clicked, &TForm1::lbl11Click);
    bind(lbl23, &LinkLabel::clicked, &TForm1::lbl23Click);
}

template <typename Sender, typename Signal>
void TForm1::bind(Sender* sender, Signal signal, void (TForm1::*handler)()) {
    connect(sender, signal, this,
            [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); });
}

// Only the user's pick or typing counts as a change of a combo box; the program sets them
// without running a handler.
void TForm1::bindCombo(QComboBox* box, void (TForm1::*handler)()) {
    bind(box, &QComboBox::activated, handler);
    bind(box->lineEdit(), &QLineEdit::textEdited, handler);
}

// A radio button's handler runs when it becomes checked.
void TForm1::bindRadio(QRadioButton* button, void (TForm1::*handler)()) {
    connect(button, &QRadioButton::toggled, this, [this, handler](bool checked) {
        if (checked) {
            runGuarded([this, handler] { (this->*handler)(); });
        }
    });
}

bool TForm1::runGuarded(const std::function<void()>& handler, bool boxAfterwards) {
    ++handlerDepth_;
    try {
        handler();
    } catch (const std::exception&) {
        if (!handlerError_) {
            handlerError_ = std::current_exception();
        }
    }
    --handlerDepth_;
    if (!handlerError_) {
        return true;
    }
    // A handler that a change made by other code ran: that code stops at its next step. Only the
    // outermost handler shows the error, once.
    if (handlerDepth_ == 0 && !startingUp_) {
        if (boxAfterwards) {
            QTimer::singleShot(0, this, [this, error = std::exchange(handlerError_, nullptr)] {
                showError(error);
            });
        } else {
            showError(std::exchange(handlerError_, nullptr));
        }
    }
    return false;
}

void TForm1::stopIfHandlerFailed() {
    if (handlerError_) {
        std::rethrow_exception(handlerError_);
    }
}

void TForm1::showError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const IniWriteError& unwritten) {
        // Every keystroke writes: a file that cannot be written (a full disk) is said in a box
        // once, then in the status line until a write of it succeeds.
        if (unwrittenFiles_.insert(unwritten.file()).second) {
            dialogs_.showError(errorText(unwritten));
        } else {
            setStatus([this, unwritten] { return errorText(unwritten); });
        }
    } catch (const FieldError& field) {
        dialogs_.showError(
            said("FieldError").arg(FieldName(fieldCaption(field.setting())), errorText(field)));
    } catch (const Error& known) {
        dialogs_.showError(errorText(known));
    } catch (const std::exception& other) {
        dialogs_.showError(ErrorToUi(other.what()));
    }
}

// An error in the window's language where the window has words for it, else as it says itself.
QString TForm1::errorText(const Error& error) const {
    const auto text = saidByKey(error.textKey());
    if (!text) {
        return ErrorToUi(error.what());
    }
    // In one pass, so that a "%2" in a file's name is not taken for a place. A text of the
    // program's own among them in the window's language too; a reason as a sentence of its own.
    QStringList arguments;
    const std::vector<std::string>& keys = error.argumentKeys();
    for (std::size_t i = 0; i < error.arguments().size(); ++i) {
        const std::string& key = i < keys.size() ? keys[i] : std::string();
        const auto own = key.empty() ? std::nullopt : saidByKey(key);
        if (!own) {
            arguments << QString::fromStdString(error.arguments()[i]);
        } else if (key.starts_with("Reason")) {
            arguments << QLatin1Char(' ') + *own + QLatin1Char('.');
        } else {
            arguments << *own;
        }
    }
    switch (arguments.size()) {
        case 0:
            return *text;
        case 1:
            return text->arg(arguments[0]);
        case 2:
            return text->arg(arguments[0], arguments[1]);
        default:
            return text->arg(arguments[0], arguments[1], arguments[2]);
    }
}

// The caption of the field whose value is stored under the setting, as the window shows it now.
QString TForm1::fieldCaption(std::string_view setting) const {
    const std::pair<std::string_view, const QLabel*> labels[] = {
        {"Namefsgameltx", lbl41}, {"Nameuserltx", lbl40},    {"ServerFolder", lbl36},
        {"BatNameServer", lbl43}, {"BatNameClient", lbl42},  {"LanguageFile", lbl10},
        {"ServerName", lbl3},     {"SrvPassword", lbl4},     {"Host", lbl9},
        {"ServerPort", lbl39},    {"GameServerPort", lbl37}, {"ClientPort", lbl38},
        {"AdminName", lbl35},     {"ETimeF", lbl25},         {"FriendlyDamage", lbl15},
        {"HostClient", lbl27},    {"ClientName", lbl2},      {"SrvPasswordFromClient", lbl21},
        {"MapNameLang", lbl8},
    };
    for (const auto& [key, label] : labels) {
        if (key == setting) {
            return label->text();
        }
    }
    return QString::fromLatin1(setting.data(), static_cast<qsizetype>(setting.size()));
}

void TForm1::writeSetting(std::string_view section, std::string_view key, std::string_view value) {
    IniWriteString(settingsFile(), section, key, value);
    if (!unwrittenFiles_.empty()) {
        unwrittenFiles_.erase(settingsFile());
    }
}

void TForm1::writeSettings(std::string_view section,
                           const std::vector<std::pair<std::string, std::string>>& values) {
    IniWriteStrings(settingsFile(), section, values);
    if (!unwrittenFiles_.empty()) {
        unwrittenFiles_.erase(settingsFile());
    }
}

std::string TForm1::settingText(std::string_view section, std::string_view key) const {
    return IniReadString(settingsFile(), section, key, "");
}

void TForm1::storeText(std::string_view section, std::string_view key, const QLineEdit& edit) {
    writeSetting(section, key, FromUi(edit.text()));
}

// Sealed only when the password itself changed: sealing takes a fresh nonce, so that sealing the
// same password again would rewrite the file with other bytes. A key file that is refused stores
// nothing, and says so in a box once, in the status line after that.
void TForm1::storePassword(std::string_view section, std::string_view key, const QLineEdit& edit) {
    const std::string plain = FromUi(edit.text());
    const std::string name(key);
    if (const auto stored = storedPasswords_.find(name);
        stored != storedPasswords_.end() && stored->second == plain) {
        return;
    }
    std::string sealed;
    try {
        sealed = ProtectPassword(platform_, plain);
    } catch (const platform::SecretKeyRefused& refused) {
        if (std::exchange(toldUnreadablePassword_, true)) {
            setStatus([this, file = PathToUi(refused.file())] {
                return said("PasswordNotStored").arg(file);
            });
        } else {
            dialogs_.showMessage(said("RefusedKeyFile").arg(PathToUi(refused.file())));
        }
        return;
    }
    sayReplacedKeyFile();
    writeSetting(section, key, sealed);
    storedPasswords_[name] = plain;
}

// A key file that an interrupted run left empty was replaced: said once.
void TForm1::sayReplacedKeyFile() {
    if (const auto replaced = platform_.takeReplacedSecretKeyFile()) {
        dialogs_.showMessage(said("ReplacedKeyFile").arg(PathToUi(*replaced)));
    }
}

void TForm1::storeNumber(std::string_view key, const SpinEdit& spin) {
    writeSetting(kGameSettings, key, IntToStr(spin.value()));
}

void TForm1::storeFlag(std::string_view section, std::string_view key, const QCheckBox& box) {
    writeSetting(section, key, box.isChecked() ? "1" : "0");
}

// A protected password that can be read is known to be stored as shown, so showing it stores
// nothing; an old plain one is stored protected once; an unreadable one stays as it is until a
// new password is typed.
void TForm1::showPassword(QLineEdit& edit, std::string_view key, std::string_view stored) {
    const ReadPassword password = UnprotectPassword(platform_, stored);
    if (!password.unreadable && (stored.empty() || platform::IsProtectedSecret(stored))) {
        storedPasswords_[std::string(key)] = password.text;
    }
    if (password.unreadable && !toldUnreadablePassword_) {
        toldUnreadablePassword_ = true;
        dialogs_.showMessage(password.refusedKeyFile
                                 ? said("RefusedKeyFile").arg(PathToUi(*password.refusedKeyFile))
                                 : said("UnreadablePassword"));
    }
    edit.setText(ToUi(password.text));
}

}  // namespace velmora
