// What the window starts and how it went: the scripts it runs and watches, the status line that
// says so, and the checks of the fields that hold numbers.
#include <QLineEdit>
#include <QPalette>
#include <QTimer>

#include "app/TForm1.h"
#include "app/UiText.h"
#include "app/WindowTexts.h"
#include "client/ClientLaunch.h"
#include "gamefiles/LaunchScript.h"
#include "platform/FileAccess.h"
#include "storage/LaunchLogs.h"
#include "storage/Numbers.h"

namespace fs = std::filesystem;

namespace velmora {

namespace {

// A script whose interpreter ends with a failure within this many seconds did not get the game
// going: Wine or the game refused to start, and the log says why.
constexpr qint64 kEarlyEndSeconds = 10;

QString Clock(const QDateTime& time) { return time.toString(QStringLiteral("HH:mm:ss")); }

// The caption of a field without the colon that ends it.
QString WithoutColon(QString caption) {
    caption = caption.trimmed();
    while (caption.endsWith(QLatin1Char(':'))) {
        caption.chop(1);
    }
    return caption.trimmed();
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

}  // namespace

void TForm1::setStatus(const QString& text) { lblStatus->setText(text); }

// Runs the script hidden in the game's bin folder and says in the status line what was started
// (or why nothing was); a script that starts is watched until it ends.
bool TForm1::startScript(const fs::path& script, bool server, const QString& what,
                         const QString& port) {
    // A log of its own for each start: an earlier start may still be writing to its log.
    const fs::path state = platform_.stateFolder();
    const std::string_view kind = server ? "server" : "client";
    fs::path log;
    if (!state.empty()) {
        PruneLaunchLogs(state, kind, kKeptLaunchLogs - 1);
        log = NewLaunchLog(state, kind, std::chrono::system_clock::now());
    }
    platform::ScriptRun run =
        platform_.runScript({script, gamefiles::ScriptFolder(gameFolder()), true}, log);
    if (run.outcome == platform::ShellOpenOutcome::InterpreterMissing) {
        setStatus(said("Ничего не запущено: Wine не найден.",
                       "Nothing was started: Wine was not found."));
        dialogs_.showMessage(WineMissingText());
        return false;
    }
    if (run.outcome != platform::ShellOpenOutcome::Started) {
        setStatus(said("Не удалось запустить %1.", "%1 could not be started.")
                      .arg(ToUi(script.filename().string())));
        return false;
    }
    StartedScript started{run.process, what, QDateTime::currentDateTime(), run.log};
    if (server) {
        setStatus(port.isEmpty()
                      ? said("Сервер «%1» запущен в %2.", "Started the server \"%1\" at %2.")
                            .arg(what, Clock(started.started))
                      : said("Сервер «%1» запущен в %2, порт %3.",
                             "Started the server \"%1\" at %2, port %3.")
                            .arg(what, Clock(started.started), port));
        startedServer_ = std::move(started);
    } else {
        setStatus(
            said("Игра запущена в %2: подключение к %1.", "Started the game at %2, joining %1.")
                .arg(what, Clock(started.started)));
        startedClient_ = std::move(started);
    }
    if (run.process && !scriptWatch_->isActive()) {
        scriptWatch_->start();
    }
    return true;
}

// The server and the game the window started: one that has ended is said in the status line.
void TForm1::watchStartedScripts() {
    for (const bool server : {true, false}) {
        std::optional<StartedScript>& started = server ? startedServer_ : startedClient_;
        if (!started || !started->process) {
            continue;
        }
        if (const std::optional<int> status = started->process->exitStatus()) {
            StartedScript ended = std::move(*started);
            started.reset();
            reportEnd(ended, *status, server);
        }
    }
    const auto running = [](const std::optional<StartedScript>& started) {
        return started && started->process;
    };
    if (!running(startedServer_) && !running(startedClient_)) {
        scriptWatch_->stop();
    }
}

void TForm1::reportEnd(const StartedScript& started, int status, bool server) {
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 seconds = started.started.secsTo(now);
    if (status == 0 || seconds > kEarlyEndSeconds) {
        setStatus(server
                      ? said("Сервер «%1» завершил работу в %2.", "The server \"%1\" ended at %2.")
                            .arg(started.what, Clock(now))
                      : said("Игра (подключение к %1) завершилась в %2.",
                             "The game joining %1 ended at %2.")
                            .arg(started.what, Clock(now)));
        return;
    }
    QString text = server ? said("Сервер «%1» завершился через %2 с после запуска, код %3.",
                                 "The server \"%1\" ended %2 s after it started, with status %3.")
                          : said(
                                "Игра (подключение к %1) завершилась через %2 с после запуска, "
                                "код %3.",
                                "The game joining %1 ended %2 s after it started, with status %3.");
    text = text.arg(started.what).arg(seconds).arg(status);
    // Only a log that this start wrote is offered.
    if (started.log.empty() || !platform::FileExists(started.log)) {
        setStatus(text);
        return;
    }
    const QString log = PathToUi(started.log);
    setStatus(
        text + QLatin1Char(' ') +
        said("Что написали Wine и игра: %1", "What Wine and the game wrote is in %1").arg(log));
    // Asked after the status line has changed, so that the line is right whatever the answer.
    if (dialogs_.askYesNo(text + QLatin1Char('\n') +
                          said("Открыть журнал запуска?", "Open the log of the start?"))) {
        if (platform_.shellOpen({started.log, {}, false}) != platform::ShellOpenOutcome::Started) {
            dialogs_.showMessage(said("Журнал не открылся. Он лежит здесь: %1",
                                      "The log did not open. It is here: %1")
                                     .arg(log));
        }
    }
}

// A server the window started and that still runs: whether to start another beside it.
bool TForm1::askToStartAnotherServer() {
    watchStartedScripts();
    if (!startedServer_ || !startedServer_->process) {
        return true;
    }
    return dialogs_.askYesNo(said("Сервер «%1», запущенный в %2, ещё работает. Запустить ещё один?",
                                  "The server \"%1\" started at %2 is still running. Start "
                                  "another one?")
                                 .arg(startedServer_->what, Clock(startedServer_->started)));
}

// A port or a number that the field holds, or a message naming the field.
bool TForm1::checkNumberField(std::string_view setting, const QLineEdit& edit, NumberField kind) {
    const std::optional<std::string> checked = CheckedPart(edit, kind);
    if (!checked || HoldsNumber(*checked, kind)) {
        return true;
    }
    const QString field = WithoutColon(fieldCaption(setting));
    const QString text = ToUi(*checked);
    dialogs_.showMessage(kind == NumberField::Decimal
                             ? said("«%1»: здесь нужно число, например 1.0, а не «%2».",
                                    "%1: this takes a number such as 1.0, not \"%2\".")
                                   .arg(field, text)
                             : said("«%1»: порт — это число от 0 до 65535, а не «%2».",
                                    "%1: a port is a number from 0 to 65535, not \"%2\".")
                                   .arg(field, text));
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
    if (valid) {
        edit.setPalette(QPalette());
        edit.setToolTip(QString());
        return;
    }
    QPalette marked = edit.palette();
    marked.setColor(QPalette::Base, QColor(255, 214, 214));
    marked.setColor(QPalette::Text, Qt::black);
    edit.setPalette(marked);
    edit.setToolTip(kind == NumberField::Decimal
                        ? said("Число, например 1.0", "A number such as 1.0")
                        : said("Порт — число от 0 до 65535", "A port is a number from 0 to 65535"));
}

}  // namespace velmora
