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
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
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

// A program folder as the first start leaves it: the shipped one.
fs::path ShippedFolder(const char* name) {
    const fs::path folder = fs::temp_directory_path() / name;
    fs::remove_all(folder);
    fs::copy(VELMORA_DATA_DIR, folder, fs::copy_options::recursive);
    return folder;
}

// The program started as a whole process, window shown and painted, against a yardstick
// started the same way (another program, or the launcher in another folder): each iteration one
// pair, in turns.
void StartUpAgainst(benchmark::State& state, const QString& yardstickProbe,
                    const fs::path& yardstickFolder, const fs::path& folder) {
    const QString launcher = QStringLiteral(VELMORA_LAUNCHER_PROBE);
    if (TimeToStart(launcher, folder) < 0 || TimeToStart(yardstickProbe, yardstickFolder) < 0) {
        state.SkipWithError("a probe did not start cleanly");
        return;
    }
    std::vector<double> ratios;
    std::vector<double> launcherTimes;
    std::vector<double> yardstickTimes;
    for (auto _ : state) {
        const double yardstick = TimeToStart(yardstickProbe, yardstickFolder);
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
}

void StartUpAgainst(benchmark::State& state, const QString& yardstickProbe) {
    const fs::path folder = ShippedFolder("velmora-startup-bench");
    StartUpAgainst(state, yardstickProbe, folder, folder);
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

// Large files: a 50 MB velmora.ini (a section of a million keys the launcher never reads) and a
// language file of a hundred thousand map names, against the launcher in the shipped folder. What
// start-up costs beyond the yardstick should be about what reading the files once takes.
void StartUpWithLargeFiles(benchmark::State& state) {
    const fs::path shipped = ShippedFolder("velmora-startup-bench");
    const fs::path large = ShippedFolder("velmora-startup-bench-large");
    {
        std::ofstream settings(large / "velmora.ini", std::ios::binary | std::ios::app);
        settings << "\r\n[Notes]\r\n";
        for (int i = 0; settings.tellp() < 50'000'000; ++i) {
            settings << "Note" << i << "=a line of someone's notes, kept in the settings\r\n";
        }
    }
    const fs::path language = large / "russian.lang";
    std::ifstream in(language, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::string names;
    std::string maps;
    for (int i = 0; i < 100'000; ++i) {
        names += "mp_map_" + std::to_string(i) + "=Map " + std::to_string(i) + "\r\n";
        maps += "Map " + std::to_string(i) + "=mp_map_" + std::to_string(i) + "\r\n";
    }
    for (const auto& [header, lines] :
         {std::pair<std::string, const std::string&>("[MapNameDB]\r\n", names),
          {"[MapNameLang]\r\n", maps}}) {
        if (const auto at = text.find(header); at != std::string::npos) {
            text.insert(at + header.size(), lines);
        }
    }
    std::ofstream(language, std::ios::binary) << text;
    StartUpAgainst(state, QStringLiteral(VELMORA_LAUNCHER_PROBE), shipped, large);
    fs::remove_all(shipped);
    fs::remove_all(large);
}
BENCHMARK(StartUpWithLargeFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    // On a common laptop's screen, 1366 x 768 less its task bar: offscreen's own 800 x 600 is
    // smaller than the window is laid out for, and its pages would scroll there.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" VELMORA_SCREENS_DIR "/1366x728.json");
    // The state folder of a first start, whoever runs it: no servers joined before, no logs.
    const fs::path state = fs::temp_directory_path() / "velmora-startup-state";
    fs::remove_all(state);
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString(state.string()));
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
