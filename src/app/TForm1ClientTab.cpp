#include "app/TForm1.h"

#include <QLineEdit>

#include "storage/SettingsFile.h"

// The client tab: the connection settings and the search and connection modes.

namespace velmora {

namespace {

using settings::kGameSettings;
using settings::kProgSettings;

}  // namespace

void TForm1::setSearchMode(bool byAddress) {
    edt18->setEnabled(byAddress);
    for (QWidget* segments : {static_cast<QWidget*>(lst4), static_cast<QWidget*>(btn10),
                              static_cast<QWidget*>(btn11), static_cast<QWidget*>(edt19)}) {
        segments->setEnabled(!byAddress);
    }
}

void TForm1::setConnectMode(bool useFoundResults) {
    btn9->setEnabled(useFoundResults);
    edt5->setEnabled(!useFoundResults);
}

void TForm1::edt5Change() { storeText(kGameSettings, "HostClient", *edt5); }
void TForm1::edt6Change() { storeText(kGameSettings, "ClientName", *edt6); }
void TForm1::edt7Change() { storePassword(kProgSettings, "SrvPasswordFromClient", *edt7); }

void TForm1::rb6Click() {
    setSearchMode(true);
    writeSetting(kProgSettings, "IsFoundByIP", "1");
}

void TForm1::rb7Click() {
    setSearchMode(false);
    writeSetting(kProgSettings, "IsFoundByIP", "0");
}

void TForm1::rb8Click() {
    setConnectMode(true);
    writeSetting(kProgSettings, "UseFoundResults", "1");
}

void TForm1::rb9Click() {
    setConnectMode(false);
    writeSetting(kProgSettings, "UseFoundResults", "0");
}

}  // namespace velmora
