#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QPixmap>
#include <QWidget>

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/Dialogs.h"
#include "app/ServerAnswers.h"
#include "app/WindowPlacement.h"
#include "app/WindowTextTable.h"
#include "app/browser/ServerBrowser.h"
#include "client/ClientLaunch.h"
#include "client/JoinLink.h"
#include "i18n/LanguageTexts.h"
#include "i18n/Messages.h"
#include "platform/Platform.h"
#include "server/ServerFollower.h"
#include "server/ServerProfiles.h"
#include "storage/RecentServers.h"
#include "ui_TForm1.h"

class QCheckBox;
class QHostAddress;
class QListWidget;
class QLocale;
class QComboBox;
class QTimer;
class QTranslator;
class QLineEdit;
class QRadioButton;

namespace velmora {

class EmptyViewHint;
class MissingInputMark;

namespace discovery {
class Network;
struct StatusColumn;
}  // namespace discovery
namespace gamefiles {
struct ConsoleLine;
}
class Error;
class FillingColumn;
class IniFileSnapshot;
class HelpBrowser;
class SpinEdit;

// The launcher's one window. Its controls are the working state: each stores its value in the
// settings file the moment it changes, and start-up brings the stored values back in a fixed
// order. Every handler runs guarded: an error ends that handler and shows its text in the
// application's error box.
class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT

public:
    // Creating the window runs FormCreate, with the folder that is current now as AppFolder.
    TForm1(platform::Platform& platform, Dialogs& dialogs, discovery::Network& network,
           QWidget* parent = nullptr);
    ~TForm1() override;

    // Shows the window as the user last left it: maximised, or at its stored size and place.
    void showAsPlaced();

    // A server's link ("velmora://join/HOST:PORT") that the player opened: the window comes
    // forward with the server selected (queried first where the list does not hold it) and asks
    // whether to join. A link that is none, or tries to carry a password, is refused and said.
    void openJoinLink(const QString& link);

    const std::filesystem::path& appFolder() const { return appFolder_; }
    // False when the folder the program was started in could not be taken: the program then
    // has nothing to work on and ends.
    bool hasAppFolder() const { return hasAppFolder_; }
    std::filesystem::path settingsFile() const;

    // The message texts of the current language; empty until a language has been applied.
    const i18n::Messages& messages() const { return messages_; }

    // The selection index of an editable combo box: the item whose text the box shows, or -1
    // when the user typed a text that is none of the items.
    static int SelectionIndex(const QComboBox& box);

    // The row of a list box's highlighted entry, or -1 when none is highlighted.
    static int HighlightedRow(const QListWidget& list);

    // The server browser, with the list that `lv1` shows and the sorting and filtering in front
    // of it.
    ServerBrowser& browser() { return *browser_; }
    ServerListModel& serverList() { return browser_->list(); }
    ServerListFilter& serverView() { return browser_->view(); }
    const ServerListModel& serverList() const { return browser_->list(); }
    const ServerListFilter& serverView() const { return browser_->view(); }

    // What a field that holds a number takes: a port, the port of a typed "host:port", or a
    // decimal number.
    enum class NumberField { Port, AddressPort, Decimal };

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Start-up and shutdown, and how every handler runs (TForm1.cpp).
    void FormCreate();
    void FormClose();
    bool runLanguageSteps();
    void fitBannerToTab(int tab);
    bool wholeBannerFits(int tab) const;

    // A stored value and the control that shows it.
    struct SettingRow {
        std::string_view section;  // empty: not a settings key
        std::string_view key;
        std::string_view defaultValue;
        std::function<void(const std::string&)> show;
    };
    std::vector<SettingRow> settingRows();
    void fillControlsFromSettings();
    void applyStartupEnabledStates();

    // The window's size, place and divisions (TForm1Placement.cpp).
    WindowPlacement storedPlacement() const;
    void restorePlacement();
    void followPlacement();
    void placementChanged();
    void columnResized(int column);
    void storePlacement();
    void fitClientColumn();
    void splitForTheList();

    void connectHandlers();
    template <typename Sender, typename Signal>
    void bind(Sender* sender, Signal signal, void (TForm1::*handler)());
    void bindCombo(QComboBox* box, void (TForm1::*handler)());
    void bindRadio(QRadioButton* button, void (TForm1::*handler)());

    // Runs a handler so that no error escapes into the event loop; false when it failed. A
    // handler that runs because start-up or another handler changed a control keeps its error
    // for that code, which stops at its next stopIfHandlerFailed(); the outermost handler shows
    // the error in the error box.
    // `boxAfterwards`: the handler reads the network's datagrams, which wait while a box is
    // open; its error box opens once it has returned.
    bool runGuarded(const std::function<void()>& handler, bool boxAfterwards = false);
    void stopIfHandlerFailed();
    void showError(std::exception_ptr error);
    QString fieldCaption(std::string_view setting) const;
    QString errorText(const Error& error) const;
    // Started scripts, the status line and the checks of number fields (TForm1Launches.cpp).
    struct StartedScript {
        std::shared_ptr<platform::StartedProcess> process;
        QString what;  // the server's name, or the address the game joins
        QDateTime started;
        std::filesystem::path log;  // what this start writes to; empty: none
        bool stopping = false;      // the user stopped it; it is on its way out
        QDateTime stopAsked;
    };
    // `command` is the script's command for the log, with its passwords left out.
    bool startScript(const std::filesystem::path& script, bool server, const QString& what,
                     const QString& port, const std::string& command);
    void showStopButtons();
    void stopStarted(bool server);
    void btnStopServerClick();
    void btnStopGameClick();
    void watchStartedScripts();
    void reportEnd(const StartedScript& started, int status, bool server);
    // The server Create started, followed: started again after a crash, asked whether it
    // answers, restarted at the times set.
    struct ServerStart {
        std::filesystem::path script;
        QString what;
        QString port;
        std::string command;
    };
    void followServer(ServerStart start);
    std::shared_ptr<platform::StartedProcess> startFollowedServer();
    void serverFollowerSaid(const server::FollowerEvent& event);
    server::FollowerSettings followerSettings() const;
    void markRestartTimes();
    void chkRestartServerClick();
    // Server profiles (TForm1ServerTab.cpp).
    void loadProfileList();
    server::ServerProfile currentProfile();
    void applyProfile(const server::ServerProfile& profile);
    void cbProfileChange();
    void btnProfileSaveClick();
    void btnProfileSaveAsClick();
    void btnProfileDeleteClick();
    void applyServerTabTexts();
    void markField(QLineEdit& edit, bool valid, const QString& whyNot);
    void edtRestartTimesChange();
    void setStatus(std::function<QString()> text);
    void setLaunchStatus(std::function<QString()> text);
    void followListCounts();
    void showListCounts();
    bool askToStartAnotherServer();
    bool checkNumberField(std::string_view setting, const QLineEdit& edit, NumberField kind);
    void markNumberField(QLineEdit& edit, NumberField kind);
    std::filesystem::path currentLanguageFile() const;
    QString message(i18n::MessageId id) const;

    void writeSetting(std::string_view section, std::string_view key, std::string_view value);
    void writeSettings(std::string_view section,
                       const std::vector<std::pair<std::string, std::string>>& values);
    std::string settingText(std::string_view section, std::string_view key) const;
    void storeText(std::string_view section, std::string_view key, const QLineEdit& edit);
    void storePassword(std::string_view section, std::string_view key, const QLineEdit& edit);
    void sayReplacedKeyFile();
    void storeNumber(std::string_view key, const SpinEdit& spin);
    void storeFlag(std::string_view section, std::string_view key, const QCheckBox& box);
    void showPassword(QLineEdit& edit, std::string_view key, std::string_view stored);

    // Applying a language (TForm1Language.cpp).
    void fillLanguageList();
    void ApplyLanguage();
    void setCaption(std::string_view control, const QString& text);
    void assignMnemonics();
    void applyAccessibleNames();
    void fillAvailableMaps();
    // A window text in the current language: the language file's line, or the text that stands
    // in for it.
    QString said(TextKey key) const;
    // The same for a key known only while the program runs; nothing for a key the table lacks.
    std::optional<QString> saidByKey(std::string_view key) const;
    QString textIn(const WindowText& text) const;

    // Client tab (TForm1ClientTab.cpp).
    void btn7Click();
    void btn9Click();
    void btnJoinClick();
    void sayMissing(QWidget& field, i18n::MessageId missing);
    QString addressOfRow(int server) const;
    void refreshWholeList();
    void goToServerFilter();
    void copySelectedAddress();
    void toggleFavouriteOfSelected();
    void removeFavouritesOfRow(int server);
    std::set<std::uint64_t> hiddenServerKeys() const;
    void loadHiddenServers();
    void storeHiddenServers();
    void hideServerOfRow(int server);
    void btnRestoreHiddenClick();
    void loadFriends();
    void txtFriendsChange();
    void giveFriendsToBrowser();
    void friendCame(const QString& name, const QString& host, int server);
    void showJoinButton();
    void edt18ReturnPressed();
    void btn10Click();
    void btn11Click();
    void btn12Click();
    void btn13Click();
    void udpsrvr1UDPRead(const QByteArray& datagram, const QHostAddress& from, quint16 port);
    void activateUdpEndpoint();
    QString searchOffText() const;
    void applySearchAvailability();
    void deactivateUdpEndpoint();
    void loadFavourites();
    std::vector<ServerBrowser::Favourite> giveFavouritesToBrowser();
    void loadSegments();
    void addFavourite(const std::string& name, const std::string& address);
    void addFavouriteOfRow(int server);
    void btnAddFavouriteAddressClick();
    void removeEntriesWithValue(std::string_view section, QListWidget& list);
    void connectTo(std::optional<int> onlyServer);
    void joinAddress(const std::string& host, std::uint16_t port);
    std::optional<client::ClientLaunch> playerOfLaunch();
    void launchClient(const client::ClientLaunch& launch, bool forgetPassword, RecentServer joined);
    std::string favouriteAddressOfRow(int server) const;

    // The servers joined lately.
    std::filesystem::path recentServersFile() const;
    void loadRecentServers();
    void recordJoin(RecentServer joined);
    void giveRecentToBrowser();
    QString recentNote(int server) const;

    // A server's link, from the command line or a later start.
    void linkSettled(int server);
    void askToJoinLink();
    void writeNamedEntry(std::string_view section, const std::string& key, std::string_view value,
                         std::optional<std::string> (*todaysKey)(std::string_view));
    void edt5Change();
    void edt6Change();
    void edt7Change();
    void rb6Click();
    void rb7Click();
    void rb8Click();
    void rb9Click();
    void setSearchMode(bool byAddress, bool internet = false);
    void rbInternetClick();
    void setConnectMode(bool useFoundResults);

    // The server list: sorting, filters, the selected server's details, refreshing and the
    // rows' own actions (TForm1ServerList.cpp).
    void setUpServerList();
    void setDefaultColumnWidths();
    void restoreServerListSettings();
    void applyServerListTexts();
    void connectBrowser();
    void serverListFilterChanged();
    void serverListSortChanged(int column, Qt::SortOrder order);
    void showServerDetails();
    QString ruleName(std::string_view key) const;
    QString columnCaption(const discovery::StatusColumn& column) const;
    void serverDetailsMayHaveChanged();
    void serverListMenu(const QPoint& at);
    std::vector<int> selectedServers() const;
    int currentServer() const;
    void refreshServers(const std::vector<int>& servers);
    void btnRefreshClick();
    void seFavouritesRefreshChange();
    void seListRefreshChange();
    void searchProgressed(const ServerBrowser::Progress& progress);
    QString searchStatus(const ServerBrowser::Progress& progress) const;
    // Each country's name in the window's language: the language file's own, else the one the
    // program carries in that language.
    QHash<QString, QString> countryNames() const;
    void applyQtLanguage();
    void fillCountryChoice(const QHash<QString, QString>& names);
    QString listsStatus(const ServerBrowser::Progress& progress, const QLocale& locale) const;
    void showSearchButton(bool running);
    void nameNotFound(const std::string& name, const QString& error, bool inBox);
    void watchServer(int server, ServerBrowser::WatchAim aim);
    void slotFreed(int server, const QString& host, ServerBrowser::WatchAim aim);
    void joinWhenNoQuestion(std::uint64_t row);
    // A join asked from outside the window (a notification's Join, a link): the window comes
    // forward with the row selected, and the row is joined once no question is open.
    void joinFromOutside(std::uint64_t row);
    NotificationAction joinAction(int server);
    void bringForward();
    void selectServer(int server);
    void showWatches();
    void btnStopWatchingClick();

    // Server tab (TForm1ServerTab.cpp).
    void ApplyGameModeRules(int mode);
    void applyDisabledReasons();
    void loadSelectedMaps();
    void reloadSelectedMaps();
    void saveSelectedMaps();
    void btn2Click();
    void btn3Click();
    void btn4Click();
    void btn5Click();
    void btn6Click();
    void edt1Change();
    void edt3Change();
    void edt4Change();
    void se1Change();
    void cbb1Change();

    // Server options tab (TForm1OptionsTab.cpp).
    void loadConsoleValues();
    void storeConsoleNumber(const gamefiles::ConsoleLine& line, const SpinEdit& spin);
    void se2Change();
    void se3Change();
    void chk1Click();
    void edt8Change();
    void se4Change();
    void se5Change();
    void se6Change();
    void se7Change();
    void se9Change();
    void se10Change();
    void se11Change();
    void se12Change();
    void se13Change();
    void se15Change();
    void se16Change();
    void cbb2Change();
    void cbb3Change();
    void chk2Click();
    void chk3Click();
    void chk4Click();
    void chk5Click();
    void chk6Click();
    void chk7Click();
    void chk8Click();
    void chk9Click();
    void chk11Click();
    void chk12Click();
    void chk13Click();
    void chk14Click();
    void chk15Click();
    void chk16Click();
    void rb1Click();
    void rb2Click();

    // Program settings tab (TForm1SettingsTab.cpp).
    void btn1Click();
    void btn8Click();
    void loadCreatedFiles();
    void refreshCreatedFiles();
    void deleteOnExit();
    std::filesystem::path gameFolder() const;
    std::filesystem::path serverUserFile() const;
    std::filesystem::path createdFilesLog() const;
    void edt9Change();
    void edt10Change();
    void edt11Change();
    void edt12Change();
    void edt13Change();
    void edt14Change();
    void edt15Change();
    void edt16Change();
    void edt17Change();
    void chk10Click();
    void cbb4Change();
    void lbl11Click();
    void showHelpWindow();
    void lbl23Click();
    void loadWineSettings();
    void edtWineProgramChange();
    void edtWinePrefixChange();
    void txtWineEnvironmentChange();
    QStringList storedLinesOf(std::string_view section, std::string_view prefix) const;
    void storeLinesOf(std::string_view section, std::string_view prefix, const QPlainTextEdit& box);
    void applyListSourceTexts();
    void loadServerListSources();
    void txtServerListsChange();
    void checkServerListLines();
    std::vector<std::string> serverListLines() const;
    void btnWineProgramClick();
    void btnWinePrefixClick();
    void applyWineSettings();
    void applyWineTexts();

    platform::Platform& platform_;
    Dialogs& dialogs_;
    discovery::Network& network_;
    ServerBrowser* browser_;
    QString searchCaption_;           // the search button's caption from the language file
    bool searchButtonStops_ = false;  // the search button says Stop, and a click stops
    // A watched server's row to join once no question is open (its row's key; 0: none).
    std::uint64_t pendingJoin_ = 0;
    std::vector<RecentServer> recent_;
    std::optional<client::JoinLink> pendingLink_;  // waits for its server's answer
    std::optional<client::JoinLink> askedLink_;    // its question waits for the reply's end
    struct ShownDetails {
        std::uint64_t row = 0;  // the row's own key
        QByteArray reply;
        bool any = false;
    } shownDetails_;  // the server whose players and rules the tables show, and its reply
    bool detailsCheckPending_ = false;
    // The query port and why it could not be had: the search is off for this run.
    std::optional<std::pair<int, std::string>> portTaken_;
    bool constructed_ = false;                 // the constructor has ended
    bool russianWindow_ = true;                // the window's own texts: Russian, or English
    QHash<QString, QWidget*> controlsByName_;  // the designed controls, for their captions
    // What the country choice was last filled with: its countries' names, and the two before.
    QHash<QString, QString> countryChoiceNames_;
    QStringList countryChoiceFixed_;
    std::unique_ptr<QTranslator> qtTranslator_;  // Qt's own texts in Russian, while it speaks it
    QHash<QString, QString> mapNames_;           // the language's names of the maps, by their ids
    QHash<QString, QString> languageCountryNames_;  // the language file's own, by code
    std::filesystem::path appFolder_;
    bool hasAppFolder_ = false;
    bool startingUp_ = false;
    int handlerDepth_ = 0;
    std::exception_ptr handlerError_;
    bool toldUnreadablePassword_ = false;
    // The settings files whose failure to be written was said in a box, until one is written.
    std::set<std::filesystem::path> unwrittenFiles_;
    std::map<std::string, std::string> storedPasswords_;  // by key: what the file holds, sealed
    std::optional<StartedScript> startedServer_;
    std::optional<StartedScript> startedClient_;
    QTimer* scriptWatch_;
    std::unique_ptr<server::FollowerClock> followerClock_;
    ServerAnswers* serverAnswers_;
    std::unique_ptr<server::ServerFollower> serverFollower_;
    std::optional<ServerStart> serverStart_;
    HelpBrowser* helpWindow_ = nullptr;    // made when first asked for
    FillingColumn* hostColumn_ = nullptr;  // the list's Host column, the view's own
    QPixmap banner_;                       // the banner picture at the screen's density, once shown
    QPixmap smallBanner_;                  // the client tab's smaller one
    QTimer* placementStore_;               // stores the window's placement once it rests
    EmptyViewHint* emptyListHint_ = nullptr;
    MissingInputMark* missingInput_ =
        nullptr;  // at a field the player left empty  // over the list while it has no server
    QTimer* listCounts_;              // counts the list's rows once a batch of changes is in
    QString listTitle_;               // the server list's caption, without its counts
    bool firstSplit_ = false;         // no splitter sizes stored: the list gets most of the width
    bool placementFollowed_ = false;  // the user's changes of the placement are stored
    bool placementChangedByUser_ = false;  // the user changed it in this run
    bool maximizedAtStart_ = false;
    std::function<QString()> statusText_;        // the status line's text, in the window's language
    std::function<QString()> launchStatusText_;  // what was started, beside it
    std::unique_ptr<IniFileSnapshot> startupSettings_;  // while the window starts up
    static constexpr int kBannerHeight = 193;
    static constexpr int kSmallBannerHeight = 72;
    // The narrowest the Host column gets by itself, in characters.
    static constexpr int kLeastHostCharacters = 12;
    // What a start's log shows for a password.
    static constexpr const char* kHiddenPassword = "********";
    i18n::Messages messages_;
    i18n::LanguageTexts languageTexts_;  // the current language file's window texts
};

}  // namespace velmora
