// Start-up of the organizer over a collection: the time from creating the main window to its
// album tree filled and shown (offscreen, first activation included), and the peak resident
// memory then. Each run is a fresh process, so memory and caches of one run do not help the next.
// Budget for 1,000 albums x 100 photos: window within 1 s and within 1.5 times the time of 10 x 10
// (an album's photos are read when it is first opened), at most 300 MB resident.
#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include <sys/resource.h>
#include <unistd.h>

#include "organizer/albumtree.h"
#include "organizer/mainform.h"
#include "settings/prefs.h"
#include "collection.h"

namespace {

using namespace pv;
namespace fs = std::filesystem;

// The measuring child: opens the window over the settings in its environment and prints the
// seconds until the tree shows, then its peak resident MiB.
int OpenWindow(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const auto start = std::chrono::steady_clock::now();
  TMainForm form;
  form.show();
  QApplication::setActiveWindow(&form);
  while (!form.FAlbumTree->isVisible() || !form.Activated()) QApplication::processEvents();
  form.FAlbumTree->viewport()->repaint();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // The process's processor time too: on a busy machine it tells what the wall time cannot.
  const auto cpuSeconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  std::printf("%f %f %d %f\n", seconds, double(usage.ru_maxrss) / 1024, form.FAlbumTree->AlbumCount(),
              cpuSeconds(usage.ru_utime) + cpuSeconds(usage.ru_stime));
  std::fflush(stdout);
  // Tearing down 100,000 nodes is not what is measured.
  std::_Exit(0);
}

struct THome {
  QTemporaryDir Dir;
  std::map<std::pair<int, int>, std::string> Bases;

  THome()
  {
    qputenv("HOME", Dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (Dir.path() + "/config").toUtf8());
  }

  // Points the settings at a collection of albums x photos, written on first use.
  void Use(int albums, int photos)
  {
    std::string& base = Bases[{albums, photos}];
    if (base.empty()) {
      base = Dir.path().toStdString() + "/c" + std::to_string(albums) + "x" + std::to_string(photos) + "/";
      WriteCollection(base, albums, photos);
    }
    TPrefs prefs;
    prefs.BaseDir = base;
    prefs.Save();
  }
};

THome& Home()
{
  static THome home;
  return home;
}

void BM_OpenCollection(benchmark::State& state)
{
  const int albums = int(state.range(0)), photos = int(state.range(1));
  Home().Use(albums, photos);
  const std::string command = fs::read_symlink("/proc/self/exe").string() + " --open";
  double peakMiB = 0, cpuSeconds = 0;
  for (auto _ : state) {
    double seconds = 0, cpu = 0;
    int shown = 0;
    std::FILE* p = popen(command.c_str(), "r");
    const bool read = p && std::fscanf(p, "%lf %lf %d %lf", &seconds, &peakMiB, &shown, &cpu) == 4;
    cpuSeconds += cpu;
    if (p) pclose(p);
    if (!read || shown != albums) {
      state.SkipWithError("the measuring process failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["peak_MiB"] = peakMiB;
  // Whole process, QApplication start included.
  state.counters["process_cpu_ms"] = benchmark::Counter(cpuSeconds * 1000, benchmark::Counter::kAvgIterations);
  state.counters["photos"] = double(albums) * photos;
}
BENCHMARK(BM_OpenCollection)
    ->Args({10, 10})
    ->Args({1000, 100})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
  if (argc == 2 && std::strcmp(argv[1], "--open") == 0) return OpenWindow(argc, argv);
  // Settings and collections live in a folder of their own, never the user's.
  Home();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
