/*
 * Carries edits on the options tab into storage as they happen: a handler takes the new value from
 * its control and writes it under a fixed key, with no separate save step here. Most values go to
 * the game settings section, while the console values go to the server's user file, and only when
 * that file exists. The spectator switch is kept in both places. Loading here covers just the
 * console values.
 */
#include "app/TForm1.h"

#include <QComboBox>
#include <QLineEdit>

#include "app/UiText.h"
#include "app/widgets/SpinEdit.h"
#include "gamefiles/ConsoleSettings.h"
#include "gamefiles/FolderLinks.h"
#include "platform/FileAccess.h"
#include "storage/Numbers.h"
#include "storage/SettingsFile.h"

// The server options tab, with the three console settings that live in the server's user
// configuration instead of the settings file.

namespace fs = std::filesystem;

namespace velmora {

namespace {

using settings::kGameSettings;

}  // namespace

// The three console values live in the server's user configuration, not in the settings file.
void TForm1::loadConsoleValues() {
    const fs::path file = serverUserFile();
    // With no user file the controls show fixed starting values, and nothing is read.
    if (!platform::FileExists(file)) {
        se2->setValue(2000);
        se3->setValue(20);
        chk1->setChecked(false);
        return;
    }
    // StrToInt throws on text that is no number, so a bad ping line ends the load before the
    // spectator values are read.
    se2->setValue(StrToInt(gamefiles::ReadConsoleValue(file, gamefiles::kMaxPingLine)));
    stopIfHandlerFailed();
    se3->setValue(StrToInt(gamefiles::ReadConsoleValue(file, gamefiles::kSpectatorCountLine)));
    stopIfHandlerFailed();
    // Only the exact text "on" ticks the box; another value, such as "1", leaves it clear.
    chk1->setChecked(gamefiles::ReadConsoleValue(file, gamefiles::kSpectatorSwitchLine) == "on");
}

// Without the user file the number is dropped, not kept for later: the next load shows 2000 or 20
// again.
void TForm1::storeConsoleNumber(const gamefiles::ConsoleLine& line, const SpinEdit& spin) {
    const fs::path file = serverUserFile();
    if (platform::FileExists(file)) {
        // Must come before the write, since a check made afterwards could not stop a write through
        // a link.
        gamefiles::RefuseLinksBelow(gameFolder(), file);
        gamefiles::WriteConsoleValue(file, line, IntToStr(spin.value()));
    }
}

void TForm1::se2Change() { storeConsoleNumber(gamefiles::kMaxPingLine, *se2); }
void TForm1::se3Change() { storeConsoleNumber(gamefiles::kSpectatorCountLine, *se3); }

void TForm1::chk1Click() {
    const fs::path file = serverUserFile();
    // Leaves before either copy of the switch is touched, so AllowSpec does not change without the
    // console line.
    if (!platform::FileExists(file)) {
        return;
    }
    const bool on = chk1->isChecked();
    se3->setEnabled(on);
    // One tick gives "1" here and "on" in the user file; loadConsoleValues reads back the latter.
    writeSetting(kGameSettings, "AllowSpec", on ? "1" : "0");
    gamefiles::RefuseLinksBelow(gameFolder(), file);
    gamefiles::WriteConsoleValue(file, gamefiles::kSpectatorSwitchLine, on ? "on" : "off");
}

void TForm1::edt8Change() {
    markNumberField(*edt8, NumberField::Decimal);
    storeText(kGameSettings, "ETimeF", *edt8);
}
// The key strings are the stored names, so respelling one would cut it off from values already
// saved.
void TForm1::se4Change() { storeNumber("ForcedRspwn", *se4); }
void TForm1::se5Change() { storeNumber("ReinforcementTime", *se5); }
void TForm1::se6Change() { storeNumber("DmgBlock", *se6); }
void TForm1::se7Change() { storeNumber("ArtRetTime", *se7); }
void TForm1::se9Change() { storeNumber("FragLimit", *se9); }
void TForm1::se10Change() { storeNumber("TimeLimit", *se10); }
void TForm1::se11Change() { storeNumber("ArtefactsStayTime", *se11); }
void TForm1::se12Change() { storeNumber("ArtefactsCount", *se12); }
void TForm1::se13Change() { storeNumber("ArtefactsRespawnDelta", *se13); }
void TForm1::se15Change() { storeNumber("WarmUpTime", *se15); }
void TForm1::se16Change() { storeNumber("AnomaliesTime", *se16); }

void TForm1::cbb2Change() {
    // Stores the position chosen, so reordering the box's entries changes what saved values mean.
    writeSetting(kGameSettings, "StartingTime", IntToStr(SelectionIndex(*cbb2)));
}

void TForm1::cbb3Change() {
    // Stores the entry's text, unlike cbb2, so rewording an entry changes what is written.
    writeSetting(kGameSettings, "FriendlyDamage", FromUi(cbb3->currentText()));
}

void TForm1::chk2Click() { storeFlag(kGameSettings, "AllowVoting", *chk2); }
void TForm1::chk3Click() { storeFlag(kGameSettings, "Dmbi", *chk3); }
void TForm1::chk4Click() { storeFlag(kGameSettings, "ActRet", *chk4); }
void TForm1::chk5Click() { storeFlag(kGameSettings, "PDAHunt", *chk5); }
void TForm1::chk6Click() { storeFlag(kGameSettings, "AutoBalance", *chk6); }
void TForm1::chk7Click() { storeFlag(kGameSettings, "AutoSwap", *chk7); }
void TForm1::chk8Click() { storeFlag(kGameSettings, "TeamIcons", *chk8); }
void TForm1::chk9Click() { storeFlag(kGameSettings, "PlayerNames", *chk9); }
void TForm1::chk11Click() { storeFlag(kGameSettings, "SpecTeamCam", *chk11); }
void TForm1::chk12Click() { storeFlag(kGameSettings, "SpecFreeCam", *chk12); }
void TForm1::chk13Click() { storeFlag(kGameSettings, "SpecFirstPerson", *chk13); }
void TForm1::chk14Click() { storeFlag(kGameSettings, "SpecThirdPerson", *chk14); }
void TForm1::chk15Click() { storeFlag(kGameSettings, "SpecFreeLook", *chk15); }

// "Без аномалий" is the opposite of the stored flag, and the anomaly period only counts with
// anomalies on.
void TForm1::chk16Click() {
    se16->setEnabled(!chk16->isChecked());
    writeSetting(kGameSettings, "Anomalies", chk16->isChecked() ? "0" : "1");
}

// Both buttons write the same key, so the last one clicked decides.
void TForm1::rb1Click() { writeSetting(kGameSettings, "Public", "0"); }
void TForm1::rb2Click() { writeSetting(kGameSettings, "Public", "1"); }

}  // namespace velmora
