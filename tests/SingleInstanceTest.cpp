#include "app/SingleInstance.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <filesystem>
#include <future>

#include "WindowFixture.h"

namespace fs = std::filesystem;

namespace velmora::test {
namespace {

class SingleInstanceTest : public WindowFixture {};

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
}

// A later start asks the running launcher (here, this test's window) to come forward, and ends.
// Where the real program does not hand over it makes a window of its own and keeps running.
#ifdef VELMORA_PROGRAM
TEST_F(SingleInstanceTest, ASecondStartBringsTheRunningWindowForward) {
    writeSettings("");
    TForm1& w = start();
    SingleInstance running(SingleInstance::KeyFor(QDir::currentPath().toStdWString()));
    ASSERT_TRUE(running.listen());
    running.setWindow(&w);
    w.showMinimized();
    ASSERT_TRUE(w.isMinimized());

    QProcess second;
    second.setWorkingDirectory(QDir::currentPath());
    second.start(QStringLiteral(VELMORA_PROGRAM), {});
    ASSERT_TRUE(second.waitForStarted());
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 10000))
        << "the second start keeps running";
    if (second.state() != QProcess::NotRunning) {
        second.kill();
        second.waitForFinished();
    }
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(w.isMinimized()) << "the running window came forward";
    EXPECT_TRUE(w.isVisible());
}
#endif

// A launcher that ended without closing leaves its meeting point behind; the next one takes it
// over instead of running without one.
TEST_F(SingleInstanceTest, AMeetingPointLeftBehindIsTakenOver) {
    const QString key = SingleInstance::KeyFor(folder / "left");
    {
        SingleInstance first(key);
        ASSERT_TRUE(first.listen());
        SingleInstance second(key);
        EXPECT_TRUE(second.listen()) << "the first one's point, as if it had crashed";
    }
    SingleInstance third(key);
    EXPECT_TRUE(third.listen());
    auto handedOver =
        std::async(std::launch::async, [key] { return SingleInstance(key).handOver(); });
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return handedOver.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        5000));
    EXPECT_TRUE(handedOver.get()) << "answered even before there is a window";
}

}  // namespace
}  // namespace velmora::test
