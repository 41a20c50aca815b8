// What the window starts and how it went: the scripts it runs and watches, the status line that
// says so, and the checks of the fields that hold numbers.
#include <QHostAddress>
#include <QLineEdit>
#include <QPalette>
#include <QTimer>

#include "app/TForm1.h"
#include "app/UiText.h"
#include "app/WindowTexts.h"
#include "app/widgets/Mnemonics.h"
#include "client/ClientLaunch.h"
#include "discovery/ServerQuery.h"
#include "gamefiles/LaunchScript.h"
#include "platform/Cp1251.h"
#include "platform/FileAccess.h"
#include "storage/LaunchLogs.h"
#include "storage/Numbers.h"
#include "storage/SettingsFile.h"

namespace fs = std::filesystem;

namespace velmora {

using settings::kGameSettings;

namespace {

// A script whose interpreter ends with a failure within this many seconds did not get the game
// going: Wine or the game refused to start, and the log says why.
constexpr qint64 kEarlyEndSeconds = 10;
// A stopped run of which something still runs after this long (the system's stop kills what
// does not end by itself well before) is said so, and offered to be stopped again.
constexpr qint64 kStopWaitSeconds = 5;

QString Clock(const QDateTime& time) { return time.toString(QStringLiteral("HH:mm:ss")); }

// The programs' names, each once, in order; a long list ends with "…".
QString ProgramNames(const std::vector<std::string>& names) {
    constexpr qsizetype kNamed = 5;
    QStringList unique;
    for (const std::string& name : names) {
        unique << QString::fromStdString(name);
    }
    unique.sort();
    unique.removeDuplicates();
    if (unique.size() > kNamed) {
        unique.resize(kNamed);
        unique.back() = QStringLiteral("…");
    }
    return unique.join(QStringLiteral(", "));
}

// The part of a field that must be a port or a number; nothing when there is none to check: an
// empty field is for the other checks to judge, and a typed address without ":" has no port.
std::optional<std::string> CheckedPart(const QLineEdit& edit, TForm1::NumberField kind) {
    const std::string text = FromUi(edit.text());
    if (kind == TForm1::NumberField::AddressPort) {
        return client::SplitHostAndPort(text).port;
    }
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

bool HoldsNumber(const std::string& text, TForm1::NumberField kind) {
    return kind == TForm1::NumberField::Decimal ? IsDecimalText(text) : IsPortText(text);
}

// The top of a start's log: the command as the script holds it, its passwords left out, in the
// log's UTF-8.
std::string LogHeader(const std::string& command) {
    return command.empty() ? std::string() : "Command: " + platform::Cp1251ToUtf8(command) + "\n";
}

}  // namespace

// The line is composed again when the window's language changes.
void TForm1::setStatus(std::function<QString()> text) {
    statusText_ = std::move(text);
    lblStatus->setText(statusText_());
}

// What was started, or why nothing was, and how it ended: beside the search's line, which it
// leaves as it is.
void TForm1::setLaunchStatus(std::function<QString()> text) {
    launchStatusText_ = std::move(text);
    lblLaunchStatus->setText(launchStatusText_());
    lblLaunchStatus->show();
}

// Runs the script hidden in the game's bin folder and says in the status line what was started
// (or why nothing was); a script that starts is watched until it ends.
bool TForm1::startScript(const fs::path& script, bool server, const QString& what,
                         const QString& port, const std::string& command) {
    // A log of its own for each start: an earlier start may still be writing to its log.
    const fs::path state = platform_.stateFolder();
    const std::string_view kind = server ? "server" : "client";
    fs::path log;
    if (!state.empty()) {
        PruneLaunchLogs(state, kind, kKeptLaunchLogs - 1);
        log = NewLaunchLog(state, kind, std::chrono::system_clock::now());
    }
    platform::ScriptRun run = platform_.runScript(
        {script, gamefiles::ScriptFolder(gameFolder()), true}, log, LogHeader(command));
    if (run.outcome == platform::ShellOpenOutcome::InterpreterMissing) {
        setLaunchStatus([this] { return said("StatusWineMissing"); });
        dialogs_.showMessage(said("WineMissing"));
        return false;
    }
    if (run.outcome == platform::ShellOpenOutcome::InterpreterNotRunnable) {
        setLaunchStatus([this] { return said("StatusWineNotRunnable"); });
        dialogs_.showMessage(said("WineNotRunnable").arg(edtWineProgram->text()));
        return false;
    }
    if (run.outcome != platform::ShellOpenOutcome::Started) {
        setLaunchStatus([this, name = ToUi(script.filename().string())] {
            return said("StatusNotStarted").arg(name);
        });
        return false;
    }
    StartedScript started{run.process, what, QDateTime::currentDateTime(), run.log};
    if (server) {
        setLaunchStatus([this, what, port, at = Clock(started.started)] {
            return port.isEmpty() ? said("StatusServerStarted").arg(what, at)
                                  : said("StatusServerStartedPort").arg(what, at, port);
        });
        startedServer_ = std::move(started);
    } else {
        setLaunchStatus([this, what, at = Clock(started.started)] {
            return said("StatusGameStarted").arg(what, at);
        });
        startedClient_ = std::move(started);
    }
    if (run.process && !scriptWatch_->isActive()) {
        scriptWatch_->start();
    }
    showStopButtons();
    return true;
}

// The server and the game the window started: one that has ended is said in the status line. One
// the user stopped is said stopped only once nothing of its run is left; what a stop could not
// end is said by the names of its programs, and Stop is offered again.
void TForm1::watchStartedScripts() {
    serverFollower_->tick();
    for (const bool server : {true, false}) {
        std::optional<StartedScript>& started = server ? startedServer_ : startedClient_;
        if (!started || !started->process || (server && serverFollower_->following())) {
            continue;  // the follower says what becomes of the server it follows
        }
        const std::optional<int> status = started->process->exitStatus();
        if (!started->stopAsked.isValid()) {
            if (status) {
                StartedScript ended = std::move(*started);
                started.reset();
                reportEnd(ended, *status, server);
            }
            continue;
        }
        const std::vector<std::string> left = started->process->stillRunning();
        const bool waitedLong =
            started->stopAsked.secsTo(QDateTime::currentDateTime()) > kStopWaitSeconds;
        if (left.empty() && (status || waitedLong)) {
            StartedScript ended = std::move(*started);
            started.reset();
            reportEnd(ended, status.value_or(-1), server);
        } else if (started->stopping && waitedLong) {
            // Something kept it from ending (a process not the user's to end): Stop again.
            started->stopping = false;
            setLaunchStatus([this, server, what = started->what, names = ProgramNames(left)] {
                return (server ? said("StatusServerStillRuns") : said("StatusGameStillRuns"))
                    .arg(what, names);
            });
        }
    }
    const auto running = [](const std::optional<StartedScript>& started) {
        return started && started->process;
    };
    if (!running(startedServer_) && !running(startedClient_) && !serverFollower_->following()) {
        scriptWatch_->stop();
    }
    showStopButtons();
}

// The status line offers to stop what the window started and still runs.
void TForm1::showStopButtons() {
    const auto stoppable = [](const std::optional<StartedScript>& started) {
        return started && started->process && !started->stopping;
    };
    // Asked every half second: the captions, and their mnemonics, change with the language only.
    if (WithoutMnemonic(btnStopServer->text()) != said("StopServerButton") ||
        WithoutMnemonic(btnStopGame->text()) != said("StopGameButton")) {
        btnStopServer->setText(said("StopServerButton"));
        btnStopGame->setText(said("StopGameButton"));
        assignMnemonics();
    }
    btnStopServer->setVisible(stoppable(startedServer_) ||
                              (serverFollower_->following() && !startedServer_));
    btnStopGame->setVisible(stoppable(startedClient_));
}

// After a question, ends the server or the game with everything its script started; the
// watch says when it has gone. The question runs the event loop: the one it names is the one
// stopped, whatever was started meanwhile.
void TForm1::stopStarted(bool server) {
    std::optional<StartedScript>& started = server ? startedServer_ : startedClient_;
    watchStartedScripts();
    if (server && !started && serverFollower_->following()) {
        // Between a crash and its restart: the restart is called off.
        serverFollower_->stop();
        setLaunchStatus([this, what = serverStart_ ? serverStart_->what : QString(),
                         at = Clock(QDateTime::currentDateTime())] {
            return said("StatusServerStopped").arg(what, at);
        });
        showStopButtons();
        return;
    }
    if (!started || !started->process || started->stopping) {
        return;
    }
    const std::shared_ptr<platform::StartedProcess> asked = started->process;
    const QString what = started->what;
    const QString question = server ? said("StopServerQuestion") : said("StopGameQuestion");
    if (!dialogs_.askYesNo(question.arg(what, Clock(started->started)))) {
        return;
    }
    if (!started || started->process != asked) {
        // Another start took its place while the question was open: the one asked about runs
        // on, no longer followed by the window, and is stopped all the same.
        if (!asked->exitStatus()) {
            asked->stop();
        }
        setLaunchStatus([this, server, what] {
            return (server ? said("StatusServerStopping") : said("StatusGameStopping")).arg(what);
        });
        return;
    }
    // It may have ended meanwhile, and is said as it ended.
    watchStartedScripts();
    if (!started || !started->process) {
        return;
    }
    started->stopping = true;
    started->stopAsked = QDateTime::currentDateTime();
    if (server && serverFollower_->following()) {
        serverFollower_->stop();  // stops it, and every restart after it
    } else {
        started->process->stop();
    }
    setLaunchStatus([this, server, what = started->what] {
        return (server ? said("StatusServerStopping") : said("StatusGameStopping")).arg(what);
    });
    showStopButtons();
    watchStartedScripts();
}

void TForm1::btnStopServerClick() { stopStarted(true); }

// ---------------------------------------------------------------------------------------------
// The server Create started, as the follower follows it

// The server tab's own texts: the profiles' and the restarts'.
void TForm1::applyServerTabTexts() {
    lblProfile->setText(said("ProfileLabel"));
    btnProfileSave->setText(said("ProfileSave"));
    btnProfileSave->setToolTip(said("ProfileSaveTip"));
    btnProfileSaveAs->setText(said("ProfileSaveAs"));
    btnProfileDelete->setText(said("ProfileDelete"));
    cbProfile->setAccessibleName(said("ProfileLabel"));
    if (cbProfile->count() > 0) {
        cbProfile->setItemText(0, said("ProfileNone"));
    }
    chkRestartServer->setText(said("RestartServerBox"));
    chkRestartServer->setToolTip(said("RestartServerTip"));
    lblRestartTimes->setText(said("RestartTimesLabel"));
    edtRestartTimes->setPlaceholderText(said("RestartTimesHint"));
    edtRestartTimes->setAccessibleName(said("RestartTimesLabel"));
    markRestartTimes();
}

// A text that is no list of times is marked, with the rule under it, in the window's language.
void TForm1::markRestartTimes() {
    markField(*edtRestartTimes,
              server::ReadRestartTimes(FromUi(edtRestartTimes->text())).has_value(),
              said("RestartTimesWrong"));
}

server::FollowerSettings TForm1::followerSettings() const {
    return {chkRestartServer->isChecked(),
            server::ReadRestartTimes(FromUi(edtRestartTimes->text())).value_or(std::vector<int>())};
}

void TForm1::chkRestartServerClick() {
    writeSetting(kGameSettings, "RestartServer", chkRestartServer->isChecked() ? "1" : "0");
    serverFollower_->setSettings(followerSettings());
}

// Checked as typed: a text that is no list of times is marked, and restarts nobody.
void TForm1::edtRestartTimesChange() {
    storeText(kGameSettings, "RestartTimes", *edtRestartTimes);
    markRestartTimes();
    serverFollower_->setSettings(followerSettings());
}

// Asked where players find it: at the server's address when that is an IPv4 address, else on
// this machine, on its GameSpy port.
void TForm1::followServer(ServerStart start) {
    serverStart_ = std::move(start);
    QHostAddress address(edt4->text().trimmed());
    if (address.protocol() != QAbstractSocket::IPv4Protocol) {
        address = QHostAddress(QHostAddress::LocalHost);
    }
    const std::string gameSpy = FromUi(edt14->text());
    serverAnswers_->setTarget(
        address,
        static_cast<quint16>(IsPortText(gameSpy) ? StrToInt(gameSpy)
                                                 : StrToInt(discovery::kDefaultQueryPort)));
    lblServerAnswers->hide();
    serverFollower_->setSettings(followerSettings());
    serverFollower_->start();
    if (serverFollower_->following() && !scriptWatch_->isActive()) {
        scriptWatch_->start();
    }
}

// Each start, the first and every restart: its own log, as every start has.
std::shared_ptr<platform::StartedProcess> TForm1::startFollowedServer() {
    if (!serverStart_ || !startScript(serverStart_->script, true, serverStart_->what,
                                      serverStart_->port, serverStart_->command)) {
        return nullptr;
    }
    return startedServer_ ? startedServer_->process : nullptr;
}

void TForm1::serverFollowerSaid(const server::FollowerEvent& event) {
    using Kind = server::FollowerEvent::Kind;
    const QString what = serverStart_ ? serverStart_->what : QString();
    const QString at = Clock(QDateTime::currentDateTime());
    const QString count = QString::number(event.starts);
    switch (event.kind) {
        case Kind::started:
            if (event.starts > 1) {
                setLaunchStatus([this, what, at, count] {
                    return said("StatusServerRestarted").arg(what, at, count);
                });
            }
            break;
        case Kind::notStarted:
            break;  // the start said why
        case Kind::ended:
            lblServerAnswers->hide();
            if (!serverFollower_->settings().restartWhenItStops && startedServer_) {
                // Said as every end is (an early failure asks whether to open the log): the
                // follower has settled its state before telling, so its next turn, which the
                // question's event loop may run, finds nothing to do.
                const StartedScript ended = std::move(*startedServer_);
                startedServer_.reset();
                reportEnd(ended, event.exitStatus, true);
            }
            break;
        case Kind::restartPlanned:
            startedServer_.reset();
            setLaunchStatus([this, what, at, count] {
                return said("StatusServerRestartPlanned").arg(what, at, count);
            });
            break;
        case Kind::crashLoop:
            startedServer_.reset();
            setLaunchStatus([this, what] { return said("StatusServerCrashLoop").arg(what); });
            break;
        case Kind::answered:
            lblServerAnswers->setText(said("ServerAnswersLine")
                                          .arg(QString::number(event.players),
                                               QString::number(event.places),
                                               QString::number(event.roundTrip.count())));
            lblServerAnswers->show();
            break;
        case Kind::silent:
            lblServerAnswers->setText(said("ServerSilentLine"));
            lblServerAnswers->show();
            break;
        case Kind::hung:
            setLaunchStatus([this, what] { return said("StatusServerHung").arg(what); });
            break;
        case Kind::waitingForPlayers:
            setLaunchStatus([this, what, players = QString::number(event.players)] {
                return said("StatusServerWaitsForPlayers").arg(what, players);
            });
            break;
        case Kind::scheduledRestart:
            setLaunchStatus(
                [this, what, at] { return said("StatusServerScheduledRestart").arg(what, at); });
            break;
        case Kind::stopped:
            lblServerAnswers->hide();  // the watch says it has stopped, once nothing is left
            break;
    }
    showStopButtons();
}

void TForm1::btnStopGameClick() { stopStarted(false); }

void TForm1::reportEnd(const StartedScript& started, int status, bool server) {
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 seconds = started.started.secsTo(now);
    if (started.stopAsked.isValid()) {
        setLaunchStatus([this, server, what = started.what, at = Clock(now)] {
            return (server ? said("StatusServerStopped") : said("StatusGameStopped")).arg(what, at);
        });
        return;
    }
    if (status == 0 || seconds > kEarlyEndSeconds) {
        setLaunchStatus([this, server, what = started.what, at = Clock(now)] {
            return (server ? said("StatusServerEnded") : said("StatusGameEnded")).arg(what, at);
        });
        return;
    }
    // In one pass: a server's name may hold a "%2" of its own.
    const auto endedEarly = [this, server, what = started.what, seconds, status] {
        return (server ? said("StatusServerEndedEarly") : said("StatusGameEndedEarly"))
            .arg(what, QString::number(seconds), QString::number(status));
    };
    const QString text = endedEarly();
    // Only a log that this start wrote is offered.
    if (started.log.empty() || !platform::FileExists(started.log)) {
        setLaunchStatus(endedEarly);
        return;
    }
    const QString log = PathToUi(started.log);
    setLaunchStatus([this, endedEarly, log] {
        return endedEarly() + QLatin1Char(' ') + said("StatusLogPlace").arg(log);
    });
    // Asked after the status line has changed, so that the line is right whatever the answer.
    if (dialogs_.askYesNo(text + QLatin1Char('\n') + said("LogOpenQuestion"))) {
        if (platform_.shellOpen({started.log, {}, false}) != platform::ShellOpenOutcome::Started) {
            dialogs_.showMessage(said("LogNotOpened").arg(log));
        }
    }
}

// A server the window started and that still runs: whether to start another beside it.
bool TForm1::askToStartAnotherServer() {
    watchStartedScripts();
    // One that the user stopped is on its way out.
    if (!startedServer_ || !startedServer_->process || startedServer_->stopping) {
        return true;
    }
    return dialogs_.askYesNo(
        said("ServerRunningQuestion").arg(startedServer_->what, Clock(startedServer_->started)));
}

// A port or a number that the field holds, or a message naming the field.
bool TForm1::checkNumberField(std::string_view setting, const QLineEdit& edit, NumberField kind) {
    const std::optional<std::string> checked = CheckedPart(edit, kind);
    if (!checked || HoldsNumber(*checked, kind)) {
        return true;
    }
    const QString field = FieldName(fieldCaption(setting));
    const QString text = ToUi(*checked);
    dialogs_.showMessage(kind == NumberField::Decimal ? said("FieldNotNumber").arg(field, text)
                                                      : said("FieldNotPort").arg(field, text));
    return false;
}

// Shows while typing whether the field holds a port or a number: invalid text turns the field
// red and its tooltip says what it takes. What is stored stays as typed.
void TForm1::markNumberField(QLineEdit& edit, NumberField kind) {
    const std::optional<std::string> checked = CheckedPart(edit, kind);
    const bool valid = !checked || HoldsNumber(*checked, kind);
    if (valid == !edit.property("invalidNumber").toBool()) {
        return;
    }
    edit.setProperty("invalidNumber", !valid);
    markField(edit, valid,
              kind == NumberField::Decimal ? said("NumberFieldTip") : said("PortFieldTip"));
}

// A field whose text is not what it takes turns red while it is typed, its tip saying why.
void TForm1::markField(QLineEdit& edit, bool valid, const QString& whyNot) {
    QPalette shown;
    if (!valid) {
        shown = edit.palette();
        shown.setColor(QPalette::Base, QColor(255, 214, 214));
        shown.setColor(QPalette::Text, Qt::black);
    }
    edit.setPalette(shown);
    edit.setToolTip(valid ? QString() : whyNot);
}

}  // namespace velmora
