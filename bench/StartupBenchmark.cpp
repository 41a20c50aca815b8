// How long the launcher takes to start, as a user waits for it: the whole program started, its
// window filled from the shipped program folder and painted once, beside a program that shows a
// bare window of 150 controls, and beside one that shows the launcher's own form with nothing
// of the launcher's in it (StartupProbe.cpp has all three). Each pair is started in turns, 30
// times; the figure is the ratio of the fastest starts, beside the median of the pairs' ratios.
// Runs offscreen in a network namespace of its own, since the window takes its UDP port (see the
// README).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Starts the program in the working folder and waits for it to end; the time in seconds.
double TimeToStart(const QString& program, const fs::path& folder) {
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(folder.string()));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return -1;
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The program started as a whole process, window shown and painted, against a yardstick
// started the same way: each iteration one pair, in turns.
void StartUpAgainst(benchmark::State& state, const QString& yardstickProbe) {
    // A program folder as the first start leaves it: the shipped one, started once.
    const fs::path folder = fs::temp_directory_path() / "velmora-startup-bench";
    fs::remove_all(folder);
    fs::copy(VELMORA_DATA_DIR, folder, fs::copy_options::recursive);
    const QString launcher = QStringLiteral(VELMORA_LAUNCHER_PROBE);
    if (TimeToStart(launcher, folder) < 0 || TimeToStart(yardstickProbe, folder) < 0) {
        state.SkipWithError("a probe did not start cleanly");
        return;
    }
    std::vector<double> ratios;
    std::vector<double> launcherTimes;
    std::vector<double> yardstickTimes;
    for (auto _ : state) {
        const double yardstick = TimeToStart(yardstickProbe, folder);
        const double real = TimeToStart(launcher, folder);
        if (yardstick <= 0 || real <= 0) {
            state.SkipWithError("a probe did not start cleanly");
            break;
        }
        state.SetIterationTime(real);
        yardstickTimes.push_back(yardstick);
        launcherTimes.push_back(real);
        ratios.push_back(real / yardstick);
    }
    if (!ratios.empty()) {
        // A start's time here has two modes some 20 ms apart, whichever program it is; the
        // fastest start of each is the steadiest figure, the median pair shows the spread.
        const double launcherBest = *std::min_element(launcherTimes.begin(), launcherTimes.end());
        const double yardstickBest =
            *std::min_element(yardstickTimes.begin(), yardstickTimes.end());
        state.counters["launcher_best_ms"] = launcherBest * 1e3;
        state.counters["yardstick_best_ms"] = yardstickBest * 1e3;
        state.counters["ratio_of_best"] = launcherBest / yardstickBest;
        state.counters["median_ratio"] = Median(ratios);
    }
    fs::remove_all(folder);
}

// The aim's yardstick: a bare window of 150 plain controls.
void StartUp(benchmark::State& state) { StartUpAgainst(state, QStringLiteral(VELMORA_BARE_PROBE)); }
BENCHMARK(StartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// The launcher's own form, bare: what the launcher adds to the cost of its controls.
void StartUpAgainstItsBareForm(benchmark::State& state) {
    StartUpAgainst(state, QStringLiteral(VELMORA_FORM_PROBE));
}
BENCHMARK(StartUpAgainstItsBareForm)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
