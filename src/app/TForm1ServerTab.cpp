#include "app/TForm1.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

#include <algorithm>

#include "app/UiText.h"
#include "app/widgets/SpinEdit.h"
#include "gamefiles/CreatedFiles.h"
#include "gamefiles/FolderLinks.h"
#include "gamefiles/GameInstallation.h"
#include "gamefiles/LaunchScript.h"
#include "gamefiles/ServerFiles.h"
#include "platform/FileAccess.h"
#include "server/GameModeRules.h"
#include "server/MapLists.h"
#include "server/ServerLaunch.h"
#include "server/ServerProfiles.h"
#include "storage/IniFile.h"
#include "storage/Numbers.h"
#include "storage/SettingsFile.h"

// The server tab: the map lists with their rotation file, the game mode and its rules, and the
// create button.

namespace fs = std::filesystem;

namespace velmora {

namespace {

using settings::kGameSettings;
using settings::kProgSettings;

void SwapRows(QListWidget& list, int first, int second) {
    const QString text = list.item(first)->text();
    list.item(first)->setText(list.item(second)->text());
    list.item(second)->setText(text);
}

}  // namespace

// Only the mode's own options can be edited; the others keep their values.
void TForm1::ApplyGameModeRules(int mode) {
    const server::GameModeRules rules = server::RulesOfMode(mode);
    (rules.respawnByTime ? rb3 : rb4)->setChecked(true);
    rb3->setEnabled(rules.respawnByTime);
    se4->setEnabled(rules.respawnByTime);
    se9->setEnabled(rules.respawnByTime);
    rb4->setEnabled(!rules.respawnByTime);
    se5->setEnabled(!rules.respawnByTime);
    for (QWidget* team : std::initializer_list<QWidget*>{cbb3, chk6, chk7, chk8, chk9}) {
        team->setEnabled(rules.teamOptions);
    }
    for (QWidget* artefact : std::initializer_list<QWidget*>{se11, se12, se13, se7}) {
        artefact->setEnabled(rules.artefactOptions);
    }
    chk4->setEnabled(rules.activationReturn);
    applyDisabledReasons();
}

// An option that the chosen mode does not use says in its tooltip which modes use it; the search
// button disabled by the connect mode says why.
void TForm1::applyDisabledReasons() {
    const auto modesWhere = [this](bool server::GameModeRules::*rule, bool used) {
        QStringList modes;
        for (int mode = 0; mode < cbb1->count(); ++mode) {
            if (server::RulesOfMode(mode).*rule == used) {
                modes << cbb1->itemText(mode);
            }
        }
        return said("ModesTip").arg(modes.join(QStringLiteral(", ")));
    };
    const auto explain = [](QWidget* option, const QString& reason) {
        option->setToolTip(option->isEnabled() ? QString() : reason);
    };
    for (QWidget* option : std::initializer_list<QWidget*>{rb3, se4, se9}) {
        explain(option, modesWhere(&server::GameModeRules::respawnByTime, true));
    }
    for (QWidget* option : std::initializer_list<QWidget*>{rb4, se5}) {
        explain(option, modesWhere(&server::GameModeRules::respawnByTime, false));
    }
    for (QWidget* team : std::initializer_list<QWidget*>{cbb3, chk6, chk7, chk8, chk9}) {
        explain(team, modesWhere(&server::GameModeRules::teamOptions, true));
    }
    for (QWidget* artefact : std::initializer_list<QWidget*>{se11, se12, se13, se7}) {
        explain(artefact, modesWhere(&server::GameModeRules::artefactOptions, true));
    }
    explain(chk4, modesWhere(&server::GameModeRules::activationReturn, true));
    QString foundResults = rb8->text();
    foundResults.remove(QLatin1Char('&'));
    explain(btn9, said("SearchOffTip").arg(foundResults));
    applySearchAvailability();
}

// The selected maps come back from the rotation file that the settings name.
void TForm1::reloadSelectedMaps() {
    Lines names;
    server::LoadRotationMaps(platform::PathFromText(settingText(kProgSettings, "GameDirectory")),
                             settingText(kProgSettings, "ServerFolder"), currentLanguageFile(),
                             names);
    for (const auto& name : names) {
        lst2->addItem(ToUi(name));
    }
}

// At start-up: only from a rotation file that holds something.
void TForm1::loadSelectedMaps() {
    if (edt2->text().isEmpty()) {
        return;
    }
    const fs::path serverFolder = gamefiles::ServerFolderPath(gameFolder(), FromUi(edt15->text()));
    const fs::path file = server::RotationFilePath(gameFolder(), FromUi(edt15->text()));
    // What a write interrupted in an earlier run left in the server's folder, never through a
    // link below the game folder.
    if (platform::FolderExists(serverFolder) &&
        !gamefiles::FirstLinkBelow(gameFolder(), serverFolder)) {
        platform::RemoveStaleTemporaries(serverFolder);
    }
    if (platform::FolderExists(serverFolder) && platform::FileExists(file) &&
        FileSizeOf(file) > 0) {
        reloadSelectedMaps();
    }
}

// Every change of the selected maps goes to the rotation file at once, and their ids to the
// settings, where the server program finds them (the rotation list holds two maps or more).
void TForm1::saveSelectedMaps() {
    Lines names;
    std::string ids;
    for (int row = 0; row < lst2->count(); ++row) {
        names.push_back(FromUi(lst2->item(row)->text()));
        ids += (ids.empty() ? "" : ",") + server::MapIdOfName(currentLanguageFile(), names.back());
    }
    writeSetting(kGameSettings, "SelectedMaps", ids);
    server::SaveRotationMaps(platform::PathFromText(settingText(kProgSettings, "GameDirectory")),
                             settingText(kProgSettings, "ServerFolder"), names,
                             currentLanguageFile(), createdFilesLog());
}

// Remove the highlighted selected map.
void TForm1::btn2Click() {
    if (const int row = HighlightedRow(*lst2); row >= 0) {
        delete lst2->takeItem(row);
        lst2->setCurrentRow(-1);
    }
    saveSelectedMaps();
    refreshCreatedFiles();
}

// Add the highlighted available map at the end; a map may be selected more than once.
void TForm1::btn4Click() {
    if (const int row = HighlightedRow(*lst1); row >= 0) {
        lst2->addItem(lst1->item(row)->text());
    }
    saveSelectedMaps();
    refreshCreatedFiles();
}

// Move up: the two maps change places and the highlight stays on its row, so that a second
// press moves them back.
void TForm1::btn5Click() {
    if (const int row = HighlightedRow(*lst2); lst2->count() >= 2 && row > 0) {
        SwapRows(*lst2, row, row - 1);
    }
    saveSelectedMaps();
}

// Move down, in the same way.
void TForm1::btn6Click() {
    if (const int row = HighlightedRow(*lst2);
        lst2->count() >= 2 && row >= 0 && row < lst2->count() - 1) {
        SwapRows(*lst2, row, row + 1);
    }
    saveSelectedMaps();
}

// Create: the fields are checked, the server's command line goes into its script in the game's
// bin folder, and the script runs hidden.
void TForm1::btn3Click() {
    server::ServerLaunch launch;
    launch.serverName = FromUi(edt1->text());
    launch.password = FromUi(edt3->text());
    launch.mode = SelectionIndex(*cbb1);
    launch.maxPlayers = se1->value();
    launch.host = FromUi(edt4->text());
    launch.selectedMaps = lst2->count();
    if (lst2->count() > 0) {
        launch.startMapId =
            server::StartMapId(currentLanguageFile(), FromUi(lst2->item(0)->text()));
    }
    launch.internet = !rb1->isChecked();
    launch.weather = SelectionIndex(*cbb2);
    launch.weatherFactor = FromUi(edt8->text());
    launch.spectatorTeamOnly = chk11->isChecked();
    launch.spectatorFreeFlight = chk12->isChecked();
    launch.spectatorFirstPerson = chk13->isChecked();
    launch.spectatorThirdPerson = chk14->isChecked();
    launch.spectatorFreeLook = chk15->isChecked();
    launch.noAnomalies = chk16->isChecked();
    launch.anomalyTime = se16->value();
    launch.warmUp = se15->value();
    launch.pdaHunt = chk5->isChecked();
    launch.timeLimit = se10->value();
    launch.fragLimit = se9->value();
    launch.damageBlock = se6->value();
    launch.damageIndicator = chk3->isChecked();
    launch.voting = chk2->isChecked();
    launch.forcedRespawn = se4->value();
    launch.autoBalance = chk6->isChecked();
    launch.autoSwap = chk7->isChecked();
    launch.teamIcons = chk8->isChecked();
    launch.playerNames = chk9->isChecked();
    launch.friendlyFire = FromUi(cbb3->currentText());
    launch.artefactCount = se12->value();
    launch.artefactStayTime = se11->value();
    launch.artefactRespawnDelta = se13->value();
    launch.artefactReturnTime = se7->value();
    launch.activationReturn = chk4->isChecked();
    launch.reinforcement = se5->value();
    launch.serverScript = FromUi(edt9->text());
    launch.clientScript = FromUi(edt10->text());
    launch.fsgameCopy = FromUi(edt11->text());
    launch.userFile = FromUi(edt16->text());
    launch.gameFolder = FromUi(edt2->text());
    launch.serverFolder = FromUi(edt15->text());
    launch.clientPort = FromUi(edt13->text());
    launch.queryPort = FromUi(edt14->text());
    launch.serverPort = FromUi(edt12->text());
    launch.adminName = FromUi(edt17->text());

    if (const auto missing = server::FirstMissingField(launch)) {
        // The field of each, where the window has one.
        const std::pair<i18n::MessageId, QWidget*> fields[] = {
            {i18n::MessageIsServerNameInput, edt1},
            {i18n::MessageIsIPInput, edt4},
            {i18n::MessageIsMapSelected, lst2},
            {i18n::MessageIsServerScriptNameInput, edt9},
            {i18n::MessageIsClientScriptNameInput, edt10},
            {i18n::MessageIsFsgameCopyInput, edt11},
            {i18n::MessageIsUserCopyInput, edt16},
            {i18n::MessageIsGameFolderInput, edt2},
            {i18n::MessageIsServerFolderInput, edt15},
            {i18n::MessageIsClientPortInput, edt13},
        };
        for (const auto& [id, field] : fields) {
            if (id == *missing) {
                sayMissing(*field, *missing);
                return;
            }
        }
        dialogs_.showMessage(message(*missing));
        return;
    }
    // The command line names the server's files by these names: they stay inside their folders.
    gamefiles::CheckServerFileNames({launch.fsgameCopy, launch.serverFolder, launch.userFile});
    if (!checkNumberField("ServerPort", *edt12, NumberField::Port) ||
        !checkNumberField("ClientPort", *edt13, NumberField::Port) ||
        !checkNumberField("GameServerPort", *edt14, NumberField::Port) ||
        !checkNumberField("ETimeF", *edt8, NumberField::Decimal)) {
        return;
    }
    if (!askToStartAnotherServer()) {
        return;
    }
    const fs::path script =
        gamefiles::ScriptPath(gameFolder(), launch.serverScript, "BatNameServer");
    const std::string line = gamefiles::ScriptLine(server::ServerCommandLine(launch),
                                                   server::ServerCommandFields(launch), platform_);
    gamefiles::WriteScript(gameFolder(), script, line, "BatNameServer", createdFilesLog());
    refreshCreatedFiles();
    server::ServerLaunch shown = launch;
    if (!shown.password.empty()) {
        shown.password = kHiddenPassword;
    }
    followServer({script, ToUi(launch.serverName), ToUi(launch.serverPort),
                  server::ServerCommandLine(shown)});
}

void TForm1::edt1Change() { storeText(kGameSettings, "ServerName", *edt1); }
void TForm1::edt3Change() { storePassword(kGameSettings, "SrvPassword", *edt3); }
void TForm1::edt4Change() { storeText(kGameSettings, "Host", *edt4); }
void TForm1::se1Change() { storeNumber("MaxPlayers", *se1); }

void TForm1::cbb1Change() {
    writeSetting(kGameSettings, "GameMode", IntToStr(SelectionIndex(*cbb1)));
    ApplyGameModeRules(SelectionIndex(*cbb1));
}

// ---------------------------------------------------------------------------------------------
// Server profiles: the server and options tabs' values saved under a name, and loaded again

void TForm1::loadProfileList() {
    const QSignalBlocker blocker(cbProfile);
    const QString chosen = cbProfile->count() > 0
                               ? cbProfile->currentData().toString()
                               : ToUi(settingText(kProgSettings, "ServerProfile"));
    cbProfile->clear();
    cbProfile->addItem(said("ProfileNone"), QString());
    for (const std::string& name : server::ProfileNames(appFolder_)) {
        cbProfile->addItem(ToUi(name), ToUi(name));
    }
    cbProfile->setCurrentIndex(std::max(0, cbProfile->findData(chosen)));
    btnProfileDelete->setEnabled(cbProfile->currentIndex() > 0);
}

// The values as the settings file holds them (a value never stored, as the window shows it).
server::ServerProfile TForm1::currentProfile() {
    server::ServerProfile profile;
    const auto& keys = server::ProfileKeys();
    for (const SettingRow& row : settingRows()) {
        if (row.section == kGameSettings &&
            std::find(keys.begin(), keys.end(), row.key) != keys.end()) {
            profile.gameSettings.emplace_back(
                std::string(row.key),
                IniReadString(settingsFile(), row.section, row.key, row.defaultValue));
        }
    }
    for (int row = 0; row < lst2->count(); ++row) {
        profile.mapIds.push_back(
            server::MapIdOfName(currentLanguageFile(), FromUi(lst2->item(row)->text())));
    }
    profile.maxPing = IntToStr(se2->value());
    profile.spectatorCount = IntToStr(se3->value());
    profile.spectatorSwitch = chk1->isChecked() ? "on" : "off";
    return profile;
}

// Each value goes into its control, whose handler stores it as a change by hand does: the
// settings file, the rotation list and the server's user file.
void TForm1::applyProfile(const server::ServerProfile& profile) {
    const std::vector<SettingRow> rows = settingRows();
    for (const auto& [key, value] : profile.gameSettings) {
        for (const SettingRow& row : rows) {
            if (row.section == kGameSettings && row.key == key) {
                row.show(value);
                stopIfHandlerFailed();
            }
        }
        if (key == "SrvPassword") {
            // Shown, the password is this user's already: stored sealed as the profile has it.
            writeSetting(kGameSettings, key, value);
        }
    }
    // The choices store themselves only when the player picks one: their handlers store them.
    cbb1Change();
    cbb2Change();
    cbb3Change();
    if (rb1->isChecked()) {
        rb1Click();
    } else {
        rb2Click();
    }
    stopIfHandlerFailed();
    lst2->clear();
    for (const std::string& id : profile.mapIds) {
        lst2->addItem(ToUi(server::MapNameOfId(currentLanguageFile(), id)));
    }
    saveSelectedMaps();
    if (!profile.maxPing.empty()) {
        se2->setValue(StrToInt(profile.maxPing));
        stopIfHandlerFailed();
    }
    if (!profile.spectatorCount.empty()) {
        se3->setValue(StrToInt(profile.spectatorCount));
        stopIfHandlerFailed();
    }
    if (!profile.spectatorSwitch.empty()) {
        chk1->setChecked(profile.spectatorSwitch == "on");
        stopIfHandlerFailed();
    }
}

void TForm1::cbProfileChange() {
    const QString name = cbProfile->currentData().toString();
    btnProfileDelete->setEnabled(!name.isEmpty());
    writeSetting(kProgSettings, "ServerProfile", FromUi(name));
    if (name.isEmpty()) {
        return;
    }
    applyProfile(server::LoadProfile(appFolder_, FromUi(name)));
    setStatus([this, name] { return said("ProfileLoaded").arg(name); });
}

void TForm1::btnProfileSaveClick() {
    const QString name = cbProfile->currentData().toString();
    if (name.isEmpty()) {
        btnProfileSaveAsClick();
        return;
    }
    server::SaveProfile(appFolder_, FromUi(name), currentProfile());
    setStatus([this, name] { return said("ProfileSaved").arg(name); });
}

void TForm1::btnProfileSaveAsClick() {
    const QString current = cbProfile->currentData().toString();
    const std::optional<QString> typed =
        dialogs_.askText(said("ProfileNameQuestion"), current.isEmpty() ? edt1->text() : current);
    if (!typed) {
        return;
    }
    const QString name = typed->trimmed();
    const std::string bytes = FromUi(name);
    if (!server::IsProfileName(bytes) || ToUi(bytes) != name) {
        dialogs_.showMessage(said("ProfileNameWrong").arg(name));
        return;
    }
    const std::vector<std::string> names = server::ProfileNames(appFolder_);
    if (std::find(names.begin(), names.end(), bytes) != names.end() &&
        !dialogs_.askYesNo(said("ProfileReplaceQuestion").arg(name))) {
        return;
    }
    server::SaveProfile(appFolder_, bytes, currentProfile());
    writeSetting(kProgSettings, "ServerProfile", bytes);
    {
        const QSignalBlocker blocker(cbProfile);
        cbProfile->clear();  // the list again, with the new one chosen
    }
    loadProfileList();
    setStatus([this, name] { return said("ProfileSaved").arg(name); });
}

void TForm1::btnProfileDeleteClick() {
    const QString name = cbProfile->currentData().toString();
    if (name.isEmpty() || !dialogs_.askYesNo(said("ProfileDeleteQuestion").arg(name))) {
        return;
    }
    server::DeleteProfile(appFolder_, FromUi(name));
    writeSetting(kProgSettings, "ServerProfile", "");
    {
        const QSignalBlocker blocker(cbProfile);
        cbProfile->clear();
    }
    loadProfileList();
    setStatus([this, name] { return said("ProfileDeleted").arg(name); });
}

}  // namespace velmora
