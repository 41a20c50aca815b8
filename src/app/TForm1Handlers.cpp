#include "app/TForm1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QTreeView>

#include "app/UiText.h"
#include "app/WindowTexts.h"
#include "app/browser/ServerListFilter.h"
#include "app/widgets/SpinEdit.h"
#include "discovery/Network.h"
#include "storage/Errors.h"
#include "storage/Numbers.h"
#include "storage/SettingsFile.h"

namespace velmora {

using settings::kProgSettings;

// ---------------------------------------------------------------------------------------------
// Handlers: which control calls which, and what becomes of their errors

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
    bind(chkRestartServer, &QCheckBox::toggled, &TForm1::chkRestartServerClick);
    bind(btnProfileSave, &QPushButton::clicked, &TForm1::btnProfileSaveClick);
    bind(btnProfileSaveAs, &QPushButton::clicked, &TForm1::btnProfileSaveAsClick);
    bind(btnProfileDelete, &QPushButton::clicked, &TForm1::btnProfileDeleteClick);
    bind(cbProfile, &QComboBox::activated, &TForm1::cbProfileChange);
    bind(edtRestartTimes, &QLineEdit::textChanged, &TForm1::edtRestartTimesChange);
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
        {chkRecentOnly, "ShowRecentOnly"},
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
    connect(cbCountry, &QComboBox::currentIndexChanged, this, [this] {
        runGuarded([this] {
            writeSetting(kProgSettings, "ServerListCountry",
                         cbCountry->currentData().toString().toStdString());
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
    bind(btnJoin, &QPushButton::clicked, &TForm1::btnJoinClick);
    bind(btnRestoreHidden, &QPushButton::clicked, &TForm1::btnRestoreHiddenClick);
    bind(txtFriends, &QPlainTextEdit::textChanged, &TForm1::txtFriendsChange);
    bind(lv1->selectionModel(), &QItemSelectionModel::selectionChanged, &TForm1::showJoinButton);
    bind(&serverView(), &QAbstractItemModel::modelReset, &TForm1::showJoinButton);
    bind(&serverView(), &QAbstractItemModel::rowsRemoved, &TForm1::showJoinButton);
    // Return in the address field searches, as the search button does.
    bind(edt18, &QLineEdit::returnPressed, &TForm1::edt18ReturnPressed);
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
    // The list's keys: F5 asks the selected servers again, Ctrl+F5 the whole list, Ctrl+F goes to
    // the filter; on a row, Ctrl+C copies its address and Ctrl+D keeps it as a favourite or no
    // longer.
    const std::pair<QKeySequence, void (TForm1::*)()> keys[] = {
        {QKeySequence(Qt::Key_F5), &TForm1::btnRefreshClick},
        {QKeySequence(Qt::CTRL | Qt::Key_F5), &TForm1::refreshWholeList},
        {QKeySequence::Find, &TForm1::goToServerFilter},
    };
    for (const auto& [key, handler] : keys) {
        bind(new QShortcut(key, this), &QShortcut::activated, handler);
    }
    bind(new QShortcut(QKeySequence::Copy, lv1, nullptr, nullptr, Qt::WidgetShortcut),
         &QShortcut::activated, &TForm1::copySelectedAddress);
    bind(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), lv1, nullptr, nullptr,
                       Qt::WidgetShortcut),
         &QShortcut::activated, &TForm1::toggleFavouriteOfSelected);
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

}  // namespace velmora
