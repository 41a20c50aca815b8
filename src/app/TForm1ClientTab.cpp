#include "app/TForm1.h"

#include <QLineEdit>
#include <QTreeWidget>

#include "app/UiText.h"
#include "app/WindowTexts.h"
#include "client/ClientLaunch.h"
#include "gamefiles/CreatedFiles.h"
#include "gamefiles/LaunchScript.h"
#include "storage/SettingsFile.h"

// The client tab: the connection settings, the search and connection modes and the connect
// button.

namespace fs = std::filesystem;

namespace velmora {

namespace {

using settings::kGameSettings;
using settings::kProgSettings;

}  // namespace

// Connect: to the host typed in the parameters, or to the ticked servers of the list. The
// client's command line goes into its script in the game's bin folder, and the script runs
// hidden.
void TForm1::btn7Click() {
    const bool byParameters = rb9->isChecked();
    if (byParameters && edt5->text().isEmpty()) {
        dialogs_.showMessage(message(i18n::MessageIsIPInput));
        return;
    }
    if (edt6->text().isEmpty()) {
        dialogs_.showMessage(message(i18n::MessageClientNickNameInput));
        return;
    }
    if (edt2->text().isEmpty()) {
        dialogs_.showMessage(message(i18n::MessageIsGameFolderInput));
        return;
    }
    client::ClientLaunch launch;
    launch.nickname = FromUi(edt6->text());
    launch.password = FromUi(edt7->text());
    bool dropPassword = false;
    if (byParameters) {
        client::HostAndPort typed = client::SplitHostAndPort(FromUi(edt5->text()));
        launch.host = std::move(typed.host);
        launch.port = std::move(typed.port);
    } else {
        // A row's cells follow its Host text: Pwd is cell 4, Port cell 5, IP cell 7.
        std::vector<client::ServerRow> rows;
        for (int i = 0; i < lv1->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = lv1->topLevelItem(i);
            rows.push_back({item->checkState(0) == Qt::Checked, FromUi(item->text(5)),
                            FromUi(item->text(6)), FromUi(item->text(8))});
        }
        const auto target = client::TargetOfRows(rows);
        if (!target) {
            dialogs_.showMessage(NoServerTickedText());
            return;
        }
        launch.host = target->host;
        launch.port = target->port;
        dropPassword = target->dropPassword;
        if (dropPassword) {
            launch.password.clear();
        }
    }
    const fs::path script =
        gamefiles::ScriptPath(gameFolder(), FromUi(edt10->text()), "BatNameClient");
    const std::string line = gamefiles::ScriptLine(client::ClientCommandLine(launch),
                                                   client::ClientCommandFields(launch), platform_);
    if (dropPassword) {
        // The server takes no password: the stored one goes too.
        edt7->clear();
        stopIfHandlerFailed();
    }
    gamefiles::WriteScript(script, line);
    gamefiles::RecordCreatedFile(createdFilesLog(), script);
    refreshCreatedFiles();
    runScript(script);
}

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
