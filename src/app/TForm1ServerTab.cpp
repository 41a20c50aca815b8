#include "app/TForm1.h"

#include <QComboBox>
#include <QLineEdit>

#include "app/SpinEdit.h"
#include "storage/Numbers.h"
#include "storage/SettingsFile.h"

// The server tab.

namespace velmora {

namespace {

using settings::kGameSettings;

}  // namespace

void TForm1::edt1Change() { storeText(kGameSettings, "ServerName", *edt1); }
void TForm1::edt3Change() { storePassword(kGameSettings, "SrvPassword", *edt3); }
void TForm1::edt4Change() { storeText(kGameSettings, "Host", *edt4); }
void TForm1::se1Change() { storeNumber("MaxPlayers", *se1); }

void TForm1::cbb1Change() {
    writeSetting(kGameSettings, "GameMode", IntToStr(SelectionIndex(*cbb1)));
    ApplyGameModeRules(SelectionIndex(*cbb1));
}

}  // namespace velmora
