#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>

#include <filesystem>
#include <future>
#include <optional>
#include <string>

#include "WindowFixture.h"
#include "app/UiText.h"
#include "app/WindowTexts.h"

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

using namespace std::chrono_literals;

class SingleInstanceTest : public WindowFixture {
protected:
    // Hands over from another thread while this one runs the event loop, as a second start
    // does from its own process.
    static bool HandOverMeanwhile(const QString& key) {
        auto handedOver =
            std::async(std::launch::async, [key] { return SingleInstance(key).handOver(); });
        const bool ended = QTest::qWaitFor(
            [&] { return handedOver.wait_for(0s) == std::future_status::ready; }, 10000);
        return ended && handedOver.get();
    }

#ifdef VELMORA_PROGRAM
    // The program itself, started in the test's folder.
    void startProgram(QProcess& program, const QStringList& arguments = {}) {
        program.setWorkingDirectory(QDir::currentPath());
        program.start(QStringLiteral(VELMORA_PROGRAM), arguments);
        ASSERT_TRUE(program.waitForStarted());
    }
    static bool EndsWithin(QProcess& program, int milliseconds) {
        return QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; },
                               milliseconds);
    }
    static void End(QProcess& program) {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }
#endif
};

TEST_F(SingleInstanceTest, LaunchersOfOneFolderMeetAndThoseOfAnotherDoNot) {
    const QString key = SingleInstance::KeyFor(folder.path());
    EXPECT_EQ(SingleInstance::KeyFor(folder / "sub" / ".."), key) << "the same folder";
    EXPECT_NE(SingleInstance::KeyFor(folder / "sub"), key);
    EXPECT_TRUE(key.startsWith("velmora-"));
    EXPECT_LE(key.size(), 40) << "short enough for a socket's path";
}

TEST_F(SingleInstanceTest, WithoutARunningLauncherNothingTakesTheHandOver) {
    SingleInstance alone(SingleInstance::KeyFor(folder / "nobody"));
    EXPECT_FALSE(alone.handOver());
    EXPECT_EQ(alone.claimOrHandOver({}, 0ms), SingleInstance::Outcome::Run);
}

// Whoever holds the place runs; a later start never does while it runs, however long it takes
// to answer, and runs once it has gone.
TEST_F(SingleInstanceTest, OnlyOneStartHoldsThePlaceUntilItGoes) {
    const QString key = SingleInstance::KeyFor(folder / "one");
    auto first = std::make_unique<SingleInstance>(key);
    ASSERT_TRUE(first->claim());
    auto second = std::async(std::launch::async,
                             [key] { return SingleInstance(key).claimOrHandOver({}, 300ms); });
    EXPECT_EQ(second.get(), SingleInstance::Outcome::NoAnswer)
        << "the first one is still starting: not yet listening, and still not gone";

    ASSERT_TRUE(first->listen());
    EXPECT_TRUE(HandOverMeanwhile(key));
    first.reset();
    SingleInstance third(key);
    EXPECT_EQ(third.claimOrHandOver({}, 0ms), SingleInstance::Outcome::Run);
    EXPECT_TRUE(third.listen());
    EXPECT_TRUE(HandOverMeanwhile(key)) << "answered even before there is a window";
}

#ifdef VELMORA_PROGRAM
// A later start asks the running launcher (here, this test's window) to come forward, and ends.
// Where the real program does not hand over it makes a window of its own and keeps running.
TEST_F(SingleInstanceTest, ASecondStartBringsTheRunningWindowForward) {
    writeSettings("");
    TForm1& w = start();
    SingleInstance running(SingleInstance::KeyFor(fs::current_path()));
    ASSERT_TRUE(running.claim());
    ASSERT_TRUE(running.listen());
    running.setWindow(&w);
    w.showMinimized();
    ASSERT_TRUE(w.isMinimized());

    QProcess second;
    startProgram(second);
    EXPECT_TRUE(EndsWithin(second, 10000)) << "the second start keeps running";
    End(second);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(w.isMinimized()) << "the running window came forward";
    EXPECT_TRUE(w.isVisible());
}

// A later start with a server's link hands the link to the running window, which asks that
// server; one with anything else on its command line is refused before it reaches anyone.
TEST_F(SingleInstanceTest, ALaterStartHandsItsLinkOverAndRefusesAnythingElse) {
    writeSettings("[GameSettings]\r\nGameServerPort=5447\r\n");
    TForm1& w = start();
    SingleInstance running(SingleInstance::KeyFor(fs::current_path()));
    ASSERT_TRUE(running.claim());
    ASSERT_TRUE(running.listen());
    running.setWindow(&w);
    QStringList handed;
    running.takeMessages([&](const QString& link) {
        handed << link;
        w.openJoinLink(link);
    });

    // Said on standard error and in a box, which stays up until the test ends the program.
    for (const QStringList& arguments :
         {QStringList{"--profile", "x"},
          QStringList{"velmora://join/10.0.0.1:5445", "velmora://join/10.0.0.2:5445"}}) {
        QProcess refused;
        startProgram(refused, arguments);
        QByteArray said;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                said += refused.readAllStandardError();
                return said.contains("nothing else, not this: " + arguments.join(' ').toUtf8());
            },
            10000))
            << said.toStdString();
        End(refused);
    }
    EXPECT_TRUE(handed.isEmpty());

    QProcess second;
    startProgram(second, {"velmora://join/10.0.0.9:5445"});
    EXPECT_TRUE(EndsWithin(second, 10000));
    End(second);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(handed, QStringList{"velmora://join/10.0.0.9:5445"});
    ASSERT_FALSE(network.sent.empty());
    EXPECT_EQ(network.sent.back().to, "10.0.0.9") << "the running window asks the server";
}

TEST(LauncherArgumentsTest, OneLinkIsTakenAndAnythingElseRefused) {
    EXPECT_EQ(ReadLauncherArguments({}).refused, "");
    EXPECT_EQ(ReadLauncherArguments({"velmora://join/a:1"}).link, "velmora://join/a:1");
    EXPECT_EQ(ReadLauncherArguments({"Velmora:anything"}).link, "Velmora:anything")
        << "the window says what is wrong with it, in its language";
    for (const QStringList& refused : {QStringList{"--folder"}, QStringList{"x"}, QStringList{""},
                                       QStringList{"velmora://join/a:1", "velmora://join/b:1"},
                                       QStringList{"velmora://join/a:1", "--password=x"}}) {
        const LauncherArguments read = ReadLauncherArguments(refused);
        EXPECT_TRUE(read.link.isEmpty());
        EXPECT_TRUE(read.refused.contains(refused.join(' '))) << read.refused.toStdString();
    }
    EXPECT_LT(ReadLauncherArguments({QString(5000, 'x')}).refused.size(), 1000);
}

// A launcher that is still building its window does not answer yet; a second start waits for
// it instead of taking it for gone and running beside it.
TEST_F(SingleInstanceTest, ASecondStartWaitsForALauncherThatIsStillStarting) {
    writeSettings("");
    TForm1& w = start();
    SingleInstance running(SingleInstance::KeyFor(fs::current_path()));
    ASSERT_TRUE(running.claim());
    QProcess second;
    startProgram(second);
    EXPECT_FALSE(EndsWithin(second, 2500)) << "it waits, and makes no window of its own";
    ASSERT_TRUE(running.listen());
    running.setWindow(&w);
    w.showMinimized();
    EXPECT_TRUE(EndsWithin(second, 10000)) << "it handed over once the first one answered";
    End(second);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(HandOverMeanwhile(SingleInstance::KeyFor(fs::current_path())))
        << "the first one's meeting point is still there";
}

// Anyone can put a listener at a place that anyone can compute in the shared temporary folder;
// a start never takes it for a running launcher.
TEST_F(SingleInstanceTest, AListenerAtASharedPlaceDoesNotStopAStart) {
    writeSettings("");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QDir::homePath().toUtf8());
    hash.addData(QByteArrayView("\n"));
    hash.addData(QDir::currentPath().toUtf8());
    QLocalServer planted;
    QLocalServer::removeServer("velmora-" + QString::fromLatin1(hash.result().toHex().left(24)));
    ASSERT_TRUE(planted.listen("velmora-" + QString::fromLatin1(hash.result().toHex().left(24))));
    QObject::connect(&planted, &QLocalServer::newConnection, [&] {
        while (QLocalSocket* socket = planted.nextPendingConnection()) {
            socket->write("1");
            socket->flush();
        }
    });
    QProcess program;
    startProgram(program);
    EXPECT_FALSE(EndsWithin(program, 3000)) << "the start ended: it took the listener for itself";
    End(program);
}

// A program folder whose path holds letters beyond ASCII (a Cyrillic user's home, a folder
// named in Russian), whatever the locale: the launcher starts there, and a later start finds it.
TEST_F(SingleInstanceTest, AProgramFolderWithCyrillicLettersStartsInAnyLocale) {
    writeSettings("");
    const fs::path games = folder.path() / fs::path(u8"Игры") / fs::path(u8"Вел мора");
    fs::create_directories(games);
    for (const char* file : {"velmora.ini", "russian.lang", "sv_user.ltx", "log.txt"}) {
        fs::copy_file(folder / file, games / file);
    }
    for (const char* locale : {"C", "C.UTF-8", "ru_RU.UTF-8"}) {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LC_ALL", locale);
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(PathToQt(games));
        program.start(QStringLiteral(VELMORA_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return program.state() != QProcess::Running ||
                       HandOverMeanwhile(SingleInstance::KeyFor(games));
            },
            10000));
        EXPECT_EQ(program.state(), QProcess::Running)
            << locale << ": ended with " << program.exitCode() << ", "
            << program.readAllStandardError().toStdString();
        End(program);
    }
}

// A launcher that crashed leaves its lock and its meeting point behind; the next one takes both
// over.
TEST_F(SingleInstanceTest, ACrashedLaunchersPlaceIsTakenOver) {
    writeSettings("");
    const QString key = SingleInstance::KeyFor(fs::current_path());
    QProcess crashing;
    startProgram(crashing);
    ASSERT_TRUE(QTest::qWaitFor([&] { return HandOverMeanwhile(key); }, 10000));
    ::kill(static_cast<pid_t>(crashing.processId()), SIGKILL);
    crashing.waitForFinished();

    SingleInstance next(key);
    EXPECT_EQ(next.claimOrHandOver({}, 0ms), SingleInstance::Outcome::Run);
    EXPECT_TRUE(next.listen());
    EXPECT_TRUE(HandOverMeanwhile(key));
}
#endif

#ifndef _WIN32
// Sets an environment variable for the test's length; unset when `value` is null.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* was = std::getenv(name)) {
            was_ = was;
        }
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedVariable() { was_ ? ::setenv(name_, was_->c_str(), 1) : ::unsetenv(name_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> was_;
};

// Another user made this user's temporary meeting folder first, and no state folder can be made:
// still only one launcher of the folder runs, and a second start says why it cannot reach it
// instead of running beside it.
TEST_F(SingleInstanceTest, WithoutAPrivateFolderOneLauncherRunsAndASecondSaysWhy) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "making a folder another user's takes root; the test command runs so";
    }
    const fs::path temporary = folder / "tmp";
    const fs::path taken = temporary / ("velmora-" + std::to_string(::geteuid()));
    fs::create_directories(taken);
    ASSERT_EQ(::chown(taken.c_str(), 65534, 65534), 0);
    const fs::path notAFolder = folder.write("state", "a file where the state folder would be");
    const ScopedVariable runtime("XDG_RUNTIME_DIR", nullptr);
    const ScopedVariable tmp("TMPDIR", temporary.c_str());
    const ScopedVariable state("XDG_STATE_HOME", notAFolder.c_str());

    const QString key = SingleInstance::KeyFor(folder.path());
    SingleInstance first(key, folder.path());
    EXPECT_TRUE(first.folderError());
    EXPECT_EQ(first.claimOrHandOver({}, 0ms), SingleInstance::Outcome::Run);
    SingleInstance second(key, folder.path());
    EXPECT_EQ(second.claimOrHandOver({}, 5s), SingleInstance::Outcome::Unreachable)
        << "at once, without waiting for an answer that cannot come";
    EXPECT_TRUE(LauncherUnreachableText(second.folderError().message())
                    .contains(QString::fromStdString(second.folderError().message())));
    SingleInstance other(SingleInstance::KeyFor(folder / "elsewhere"), folder / "elsewhere");
    fs::create_directories(folder / "elsewhere");
    EXPECT_EQ(other.claimOrHandOver({}, 0ms), SingleInstance::Outcome::Run)
        << "launchers of other folders still run side by side";
}
#endif

}  // namespace
}  // namespace velmora::test
