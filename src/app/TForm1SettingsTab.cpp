#include "app/TForm1.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalBlocker>

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <string_view>

#include "app/TextKeyTable.h"
#include "app/UiText.h"
#include "app/WindowPlacement.h"
#include "app/WindowTexts.h"
#include "app/widgets/HelpBrowser.h"
#include "discovery/ServerId.h"
#include "discovery/ServerListSource.h"
#include "discovery/ServerQuery.h"
#include "gamefiles/CreatedFiles.h"
#include "gamefiles/GameInstallation.h"
#include "gamefiles/ServerFiles.h"
#include "i18n/HelpPage.h"
#include "i18n/LanguageFiles.h"
#include "platform/EnvironmentLines.h"
#include "platform/FileAccess.h"
#include "server/MapLists.h"
#include "storage/IniFile.h"
#include "storage/SettingsFile.h"
#include "storage/TextFile.h"
#include "storage/UnicodeValue.h"

// The program settings tab: the game folder, the server's file names, the created files, the
// language list and the links.

namespace fs = std::filesystem;

namespace velmora {

namespace {

using settings::kGameSettings;
using settings::kProgSettings;

// Until the project has a mail domain of its own, an address under a domain reserved for
// examples: mail to it goes nowhere, and to no stranger. The build sets it (CMakeLists.txt), for
// the package's maintainer field too.
constexpr std::string_view kContactAddress = VELMORA_CONTACT_ADDRESS;

}  // namespace

fs::path TForm1::gameFolder() const { return PathFromUi(edt2->text()); }

fs::path TForm1::serverUserFile() const {
    return gamefiles::ServerUserFilePath(gameFolder(), FromUi(edt15->text()),
                                         FromUi(edt16->text()));
}

fs::path TForm1::createdFilesLog() const { return gamefiles::CreatedFilesLog(appFolder_); }

// Choosing the game folder: checked, remembered, and given the server's files.
void TForm1::btn1Click() {
    const std::string copyName = FromUi(edt11->text());
    const std::string serverFolderName = FromUi(edt15->text());
    const std::string userFileName = FromUi(edt16->text());
    const gamefiles::ServerFileNames names{copyName, serverFolderName, userFileName};
    gamefiles::CheckServerFileNames(names);
    if (gamefiles::IsGameConfigName(copyName)) {
        dialogs_.showMessage(said("GameConfigName"));
        return;
    }
    const std::optional<QString> chosen =
        dialogs_.browseFolder(message(i18n::MessageBrouseTitleName));
    if (!chosen) {
        return;  // cancelled: the folder chosen before stays
    }
    if (!FitsCodePage(*chosen) || !gamefiles::CanBeGivenToTheGame(PathFromUi(*chosen))) {
        dialogs_.showMessage(said("GameFolderForeign").arg(*chosen));
        return;
    }
    const fs::path folder = PathFromUi(*chosen);
    std::optional<i18n::MessageId> refusal;
    if (!platform::FileExists(gamefiles::GameConfigFile(folder))) {
        refusal = i18n::MessageIsFsgameFound;
    } else if (!platform::FileExists(gamefiles::GameEngineFile(folder))) {
        refusal = i18n::MessageIsxrEngineFound;
    }
    if (refusal) {
        edt2->clear();
        writeSetting(kProgSettings, "GameDirectory", "");
        QString text = message(*refusal);
        // The game's bin folder, or another inside the game: the game is one folder up.
        const fs::path parent = folder.parent_path();
        if (refusal == i18n::MessageIsFsgameFound && !parent.empty() && parent != folder &&
            platform::FileExists(gamefiles::GameConfigFile(parent))) {
            text += QLatin1Char('\n') + said("GameFolderAbove").arg(PathToUi(parent));
        }
        dialogs_.showMessage(text);
        return;
    }
    // Another spelling of the game's own file, or a link to it, shows only in this folder.
    if (gamefiles::IsGameConfigCopy(folder, copyName)) {
        dialogs_.showMessage(said("GameConfigName"));
        return;
    }
    // Nor may the copy be any other file that the launcher did not make: its second line would be
    // rewritten, and delete-all would take it.
    const fs::path copy = gamefiles::FsgameCopyPath(folder, copyName);
    if (platform::FileExists(copy) &&
        (platform::IsProgramFile(copy) || !gamefiles::IsCreatedFile(createdFilesLog(), copy))) {
        dialogs_.showMessage(said("GameConfigTaken").arg(PathToUi(copy)));
        return;
    }
    writeSetting(kProgSettings, "GameDirectory", FromUi(*chosen));
    edt2->setText(*chosen);
    gamefiles::PrepareServerFiles(folder, names, appFolder_ / "sv_user.ltx", createdFilesLog());
    refreshCreatedFiles();
}

// Delete all: every recorded file goes, and with them the remembered game folder.
void TForm1::btn8Click() {
    if (!dialogs_.askYesNo(message(i18n::MessageIsDeleteScripts))) {
        return;
    }
    gamefiles::DeleteCreatedFiles(createdFilesLog(), gameFolder());
    refreshCreatedFiles();
    edt2->clear();
    writeSetting(kProgSettings, "GameDirectory", "");
}

void TForm1::refreshCreatedFiles() {
    lst3->clear();
    loadCreatedFiles();
}

void TForm1::loadCreatedFiles() {
    Lines files;
    LoadLines(createdFilesLog(), files);
    for (const auto& file : files) {
        lst3->addItem(ToUi(file));
    }
}

void TForm1::deleteOnExit() {
    if (chk10->isChecked()) {
        btn8Click();
    }
}

void TForm1::edt9Change() { storeText(kProgSettings, "BatNameServer", *edt9); }
void TForm1::edt10Change() { storeText(kProgSettings, "BatNameClient", *edt10); }
void TForm1::edt11Change() { storeText(kProgSettings, "Namefsgameltx", *edt11); }
void TForm1::edt12Change() {
    markNumberField(*edt12, NumberField::Port);
    storeText(kGameSettings, "ServerPort", *edt12);
}
void TForm1::edt13Change() {
    markNumberField(*edt13, NumberField::Port);
    storeText(kGameSettings, "ClientPort", *edt13);
}
void TForm1::edt14Change() {
    markNumberField(*edt14, NumberField::Port);
    browser_->setGameSpyPort(FromUi(edt14->text()));
    storeText(kGameSettings, "GameServerPort", *edt14);
}
void TForm1::edt15Change() { storeText(kProgSettings, "ServerFolder", *edt15); }
void TForm1::edt16Change() { storeText(kProgSettings, "Nameuserltx", *edt16); }
void TForm1::edt17Change() { storeText(kGameSettings, "AdminName", *edt17); }
void TForm1::chk10Click() { storeFlag(kProgSettings, "IsDelServerFiles", *chk10); }

// Switching the language: the picked language becomes the stored one, the map lists follow it,
// then its texts are applied. The mode and weather lists go back to their first entries; the
// stored choices stay until the user picks again.
void TForm1::cbb4Change() {
    const int picked = SelectionIndex(*cbb4);
    if (picked < 0) {
        return;
    }
    const std::string language = FromUi(cbb4->itemText(picked));
    std::string fileName;
    i18n::FindLanguageFile(appFolder_, i18n::kLanguagePattern, language, fileName);
    if (fileName.empty()) {
        // Its file has gone since start-up: storing an empty name would stop the next start.
        Lines names;
        for (int i = 0; i < cbb4->count(); ++i) {
            names.push_back(FromUi(cbb4->itemText(i)));
        }
        cbb4->setCurrentIndex(i18n::CurrentLanguageIndex(appFolder_, names));
        dialogs_.showMessage(said("LanguageGone").arg(ToUi(language)));
        return;
    }
    writeSetting(kProgSettings, "LanguageFile", fileName);
    fillAvailableMaps();
    // The selected maps in the new language, from the rotation file's ids.
    lst2->clear();
    if (platform::FileExists(server::RotationFilePath(gameFolder(), FromUi(edt15->text())))) {
        reloadSelectedMaps();
    }
    ApplyLanguage();
}

// Help: the compiled help where Windows opens it, and otherwise the guide in a window of the
// launcher, in the window's language.
void TForm1::lbl11Click() {
#ifdef _WIN32
    if (platform_.shellOpen({appFolder_ / "help.chm", appFolder_, false}) ==
        platform::ShellOpenOutcome::Started) {
        return;
    }
#endif
    showHelpWindow();
}

void TForm1::showHelpWindow() {
    const fs::path page = appFolder_ / i18n::kHelpPageFile;
    std::error_code error;
    const std::optional<std::string> bytes = platform::ReadFileBytes(page, error);
    if (!bytes) {
        dialogs_.showMessage(
            said("HelpNotOpened").arg(PathToUi(page), QString::fromStdString(error.message())));
        return;
    }
    if (!helpWindow_) {
        helpWindow_ = new HelpBrowser(PathToUi(appFolder_), this);
        helpWindow_->setWindowFlag(Qt::Window);
        helpWindow_->setOpenExternalLinks(true);
        // Over the launcher's window and wholly on its screen, however small that is.
        const QScreen* screen = this->screen();
        helpWindow_->setGeometry(
            screen ? PlaceOver(QSize(640, 560), frameGeometry(), screen->availableGeometry())
                   : QRect(pos(), QSize(640, 560)));
    }
    helpWindow_->setWindowTitle(said("HelpTitle"));
    helpWindow_->setAccessibleName(said("HelpName"));
    helpWindow_->setHtml(ToUi(i18n::HelpPageInLanguage(*bytes, russianWindow_)));
    helpWindow_->show();
    helpWindow_->raise();
    helpWindow_->activateWindow();
}

void TForm1::lbl23Click() {
    platform_.shellOpen({"mailto:" + std::string(kContactAddress), {}, false});
}

// ---------------------------------------------------------------------------------------------
// How the game runs under Wine (systems that run it themselves have no such settings)

namespace {

// Sections of lines, one a key: "Line1", "Line2"… for Wine's environment, "List1"… for the
// sources of server lists.
constexpr std::string_view kWineLineKey = "Line";
constexpr std::string_view kServerListKey = "List";
constexpr std::string_view kHiddenServerKey = "Server";
constexpr std::string_view kFriendKey = "Friend";

std::string NumberedKey(std::string_view prefix, std::size_t line) {
    return std::string(prefix) + std::to_string(line);
}

// The number of a key "<prefix><n>"; nothing for any other key of the section.
std::optional<std::size_t> NumberOfKey(std::string_view prefix, std::string_view key) {
    if (key.size() <= prefix.size() || key.substr(0, prefix.size()) != prefix) {
        return std::nullopt;
    }
    std::size_t number = 0;
    const char* end = key.data() + key.size();
    const auto [last, error] = std::from_chars(key.data() + prefix.size(), end, number);
    if (error != std::errc() || last != end) {
        return std::nullopt;
    }
    return number;
}

// The stored lines by their keys' numbers, in order: a file edited by hand may hold them in
// another. Each is stored between quotes, which reading takes off, so that a line that starts
// and ends with a quote of its own comes back as it was typed; the lines as stored, in the form
// that keeps every character.
std::map<std::size_t, std::string> StoredNumberedLines(const fs::path& settings,
                                                       std::string_view section,
                                                       std::string_view prefix) {
    Lines values;
    IniReadSectionValues(settings, section, values);
    std::map<std::size_t, std::string> lines;
    for (const std::string& value : values) {
        if (const auto number = NumberOfKey(prefix, TextBefore("=", value))) {
            lines.emplace(*number, TextAfter("=", value));
        }
    }
    return lines;
}

}  // namespace

// The box's lines into the text they were typed as.
QStringList TForm1::storedLinesOf(std::string_view section, std::string_view prefix) const {
    QStringList lines;
    for (const auto& [number, line] : StoredNumberedLines(settingsFile(), section, prefix)) {
        lines << QString::fromStdString(settings::UnicodeValueFromStored(line));
    }
    return lines;
}

// Each line as typed, checked or not: what is not used is said under the box and kept, so that
// the user can mend it. Only what changed is written; every other key of the section goes.
void TForm1::storeLinesOf(std::string_view section, std::string_view prefix,
                          const QPlainTextEdit& box) {
    const QStringList lines = box.toPlainText().split(QLatin1Char('\n'));
    const std::map<std::size_t, std::string> before =
        StoredNumberedLines(settingsFile(), section, prefix);
    std::size_t stored = 0;
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty()) {
            continue;
        }
        const std::string text = settings::UnicodeValueToStored(line.toStdString());
        const auto was = before.find(++stored);
        if (was == before.end() || was->second != text) {
            writeSetting(section, NumberedKey(prefix, stored), '"' + text + '"');
        }
    }
    Lines keys;
    IniReadSection(settingsFile(), section, keys);
    for (const std::string& key : keys) {
        const auto number = NumberOfKey(prefix, key);
        if (!number || *number > stored || key != NumberedKey(prefix, *number)) {
            IniDeleteKey(settingsFile(), section, key);
        }
    }
}

void TForm1::applyWineTexts() {
    grpWine->setTitle(said("WineGroup"));
    lblWineProgram->setText(said("WineProgramLabel"));
    edtWineProgram->setPlaceholderText(said("WineProgramHint"));
    lblWinePrefix->setText(said("WinePrefixLabel"));
    edtWinePrefix->setPlaceholderText(said("WinePrefixHint"));
    btnWineProgram->setText(said("WineBrowse"));
    btnWineProgram->setAccessibleName(said("WineProgramTitle"));
    btnWinePrefix->setText(said("WineBrowse"));
    btnWinePrefix->setAccessibleName(said("WinePrefixTitle"));
    lblWineEnvironment->setText(said("WineEnvironmentLabel"));
    applyWineSettings();  // the refused lines, said in the new language
}

// The stored Wine settings into their fields, without storing them again, and into force.
void TForm1::loadWineSettings() {
    const QSignalBlocker blockers[] = {QSignalBlocker(edtWineProgram),
                                       QSignalBlocker(edtWinePrefix),
                                       QSignalBlocker(txtWineEnvironment)};
    const auto typed = [](const std::string& stored) {
        return QString::fromStdString(settings::UnicodeValueFromStored(stored));
    };
    edtWineProgram->setText(typed(settingText(kProgSettings, "WineProgram")));
    edtWinePrefix->setText(typed(settingText(kProgSettings, "WinePrefix")));
    txtWineEnvironment->setPlainText(
        storedLinesOf(settings::kWineEnvironment, kWineLineKey).join(QLatin1Char('\n')));
    applyWineSettings();
}

// Paths and lines for Wine are kept with every character typed: a prefix in a folder whose name
// the code page cannot write is still that folder.
void TForm1::edtWineProgramChange() {
    writeSetting(kProgSettings, "WineProgram",
                 settings::UnicodeValueToStored(edtWineProgram->text().toStdString()));
    applyWineSettings();
}

void TForm1::edtWinePrefixChange() {
    writeSetting(kProgSettings, "WinePrefix",
                 settings::UnicodeValueToStored(edtWinePrefix->text().toStdString()));
    applyWineSettings();
}

void TForm1::txtWineEnvironmentChange() {
    storeLinesOf(settings::kWineEnvironment, kWineLineKey, *txtWineEnvironment);
    applyWineSettings();
}

void TForm1::btnWineProgramClick() {
    if (const auto file = dialogs_.browseFile(said("WineProgramTitle"))) {
        edtWineProgram->setText(*file);
    }
}

void TForm1::btnWinePrefixClick() {
    if (const auto folder = dialogs_.browseFolder(said("WinePrefixTitle"))) {
        edtWinePrefix->setText(*folder);
    }
}

// The fields into force for the next start.
void TForm1::applyWineSettings() {
    // In UTF-8, as the environment of the programs started here holds text.
    const platform::EnvironmentLines environment =
        platform::ParseEnvironmentLines(txtWineEnvironment->toPlainText().toStdString());
    QStringList refused;
    for (const auto& line : environment.refused) {
        refused << QString::number(line.lineNumber);
    }
    lblWineEnvironmentCheck->setText(
        said("WineEnvironmentRefused").arg(refused.join(QStringLiteral(", "))));
    lblWineEnvironmentCheck->setVisible(!refused.isEmpty() && !grpWine->isHidden());
    platform_.setWineSettings({PathFromQt(edtWineProgram->text().trimmed()),
                               PathFromQt(edtWinePrefix->text().trimmed()), environment.entries});
}

// ---------------------------------------------------------------------------------------------
// Where the Internet search gets its lists of servers

void TForm1::applyListSourceTexts() {
    grpServerLists->setTitle(said("ServerListsTitle"));
    lblServerLists->setText(said("ServerListsLabel"));
    txtServerLists->setPlaceholderText(said("ServerListsHint"));
    rbInternet->setText(said("SearchInternet"));
    checkServerListLines();
}

void TForm1::loadServerListSources() {
    const QSignalBlocker blocker(txtServerLists);
    txtServerLists->setPlainText(
        storedLinesOf(settings::kServerLists, kServerListKey).join(QLatin1Char('\n')));
    checkServerListLines();
}

void TForm1::txtServerListsChange() {
    storeLinesOf(settings::kServerLists, kServerListKey, *txtServerLists);
    checkServerListLines();
}

std::vector<std::string> TForm1::serverListLines() const {
    std::vector<std::string> lines;
    for (const QString& line : txtServerLists->toPlainText().split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty()) {
            lines.push_back(line.trimmed().toStdString());
        }
    }
    return lines;
}

namespace {

std::string_view SourceLineFaultKey(discovery::SourceLineFault fault) {
    using Fault = discovery::SourceLineFault;
    static constexpr std::pair<Fault, std::string_view> kKeys[] = {
        {Fault::unknownKind, "ListLineUnknownKind"},
        {Fault::noHost, "ListLineNoHost"},
        {Fault::badPort, "ListLineBadPort"},
        {Fault::noGame, "ListLineNoGame"},
        {Fault::noKey, "ListLineNoKey"},
        {Fault::unknownOption, "ListLineUnknownOption"},
    };
    return TextKeyOf(kKeys, fault);
}

}  // namespace

// Under the box: which lines name no source, and why.
void TForm1::checkServerListLines() {
    QStringList faults;
    int number = 0;
    for (const QString& line : txtServerLists->toPlainText().split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty()) {
            continue;
        }
        ++number;
        const discovery::SourceLineFault fault =
            discovery::ReadServerListSource(line.trimmed().toStdString()).fault;
        if (fault == discovery::SourceLineFault::none) {
            continue;
        }
        faults << said("ListLine")
                      .arg(number)
                      .arg(saidByKey(SourceLineFaultKey(fault)).value_or(QString()));
    }
    lblServerListsCheck->setText(said("ServerListsRefused").arg(faults.join(QStringLiteral("; "))));
    lblServerListsCheck->setVisible(!faults.isEmpty());
}

// The servers the player hid, as the settings tab lists them.
std::set<std::uint64_t> TForm1::hiddenServerKeys() const {
    std::set<std::uint64_t> keys;
    for (int line = 0; line < lstHidden->count(); ++line) {
        keys.insert(lstHidden->item(line)->data(Qt::UserRole).toULongLong());
    }
    return keys;
}

// "ADDRESS:GAMEPORT NAME" a line, in the settings' code page; a line that names no server is
// left out.
void TForm1::loadHiddenServers() {
    lstHidden->clear();
    for (const auto& [number, line] :
         StoredNumberedLines(settingsFile(), settings::kHiddenServers, kHiddenServerKey)) {
        const std::string id = TextBefore(" ", line + " ");
        const std::size_t colon = id.find(':');
        const auto address = discovery::ParseIPv4(id.substr(0, colon));
        // The game port, or 0 for a server that reported none and was heard on a port not known.
        const std::string port = colon == std::string::npos ? std::string() : id.substr(colon + 1);
        std::uint16_t gamePort = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), gamePort);
        if (!address || port.empty() || error != std::errc() || end != port.data() + port.size()) {
            continue;
        }
        auto* item = new QListWidgetItem(ToUi(line));
        item->setData(Qt::UserRole, qulonglong(discovery::ServerId{*address, gamePort}.key()));
        lstHidden->addItem(item);
    }
}

// The list as it stands, into the settings: a line a server.
void TForm1::storeHiddenServers() {
    std::vector<std::pair<std::string, std::string>> lines;
    for (int line = 0; line < lstHidden->count(); ++line) {
        lines.emplace_back(NumberedKey(kHiddenServerKey, static_cast<std::size_t>(line) + 1),
                           '"' + FromUi(lstHidden->item(line)->text()) + '"');
    }
    Lines keys;
    IniReadSection(settingsFile(), settings::kHiddenServers, keys);
    for (const std::string& key : keys) {
        IniDeleteKey(settingsFile(), settings::kHiddenServers, key);
    }
    if (!lines.empty()) {
        writeSettings(settings::kHiddenServers, lines);
    }
    serverListFilterChanged();
}

void TForm1::btnRestoreHiddenClick() {
    for (QListWidgetItem* item : lstHidden->selectedItems()) {
        delete item;
    }
    storeHiddenServers();
}

// The players to follow, a name a line; the browser looks for them in every reply.
void TForm1::loadFriends() {
    const QSignalBlocker blocker(txtFriends);
    txtFriends->setPlainText(storedLinesOf(settings::kFriends, kFriendKey).join(QLatin1Char('\n')));
    giveFriendsToBrowser();
}

void TForm1::txtFriendsChange() {
    storeLinesOf(settings::kFriends, kFriendKey, *txtFriends);
    giveFriendsToBrowser();
}

void TForm1::giveFriendsToBrowser() {
    QStringList names;
    for (const QString& line : txtFriends->toPlainText().split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty()) {
            names << line.trimmed();
        }
    }
    browser_->setFriends(names);
    shownDetails_.reply.clear();  // the friends among the players are marked anew
    showServerDetails();
}

}  // namespace velmora
