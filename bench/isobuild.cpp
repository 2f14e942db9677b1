// Disc image building: the header of a large layout, and the image-file write pipeline beside
// a plain copy of the same files into one file (what cat does), on the same disk. The files
// stay in the page cache between runs, so both sides measure the copy path, not the disk.
// Last, a disc write to a slow recorder while every core is kept busy: the read-ahead cache
// must never run dry ("cache_ran_dry" 0), whether or not the writer could be raised.
#include "burner/discburner.h"
#include "burner/dispatcherqueue.h"
#include "device/passthrough.h"
#include "emulator/emulateddrive.h"
#include "iso/imagetree.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace pv;

namespace fs = std::filesystem;

namespace {

constexpr int PhotoCount = 64;
constexpr size_t PhotoSize = 3 * 1024 * 1024 + 1234;

// A folder made once per run under the temporary folder, removed when the run ends.
// A burner whose writes report their end through this thread's dispatcher.
struct TWriteRig {
  TQueueDispatcher Dispatcher;
  TDiscBurner Burner;
  bool Done = false;
  std::string Error;

  TWriteRig()
  {
    Burner.Dispatcher = &Dispatcher;
    Burner.OnWriteDone = [this](TDiscBurner*, const std::string& text) { Done = true, Error = text; };
  }

  // Waits for the end of a write that started; its error text, empty on success.
  std::string Wait(bool started)
  {
    while (started && !Done) Dispatcher.RunPending(std::chrono::milliseconds(100));
    Done = false;
    return std::exchange(Error, {});
  }
};

struct TBenchFolder {
  fs::path Path;
  explicit TBenchFolder(const std::string& name) : Path(fs::temp_directory_path() / name) { fs::create_directories(Path); }
  ~TBenchFolder() { fs::remove_all(Path); }
};

// Photo-sized files.
const std::string& PhotoFolder()
{
  static const TBenchFolder folder("pvbench-isobuild");
  static const std::string path = [] {
    std::vector<char> bytes(PhotoSize);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 2654435761u >> 13);
    for (int i = 0; i < PhotoCount; ++i)
      std::ofstream(folder.Path / ("photo " + std::to_string(i) + ".jpg"), std::ios::binary).write(bytes.data(), PhotoSize);
    return folder.Path.string();
  }();
  return path;
}

// Empty files in many folders: the header's work without data.
const std::string& ManyFilesFolder()
{
  static const TBenchFolder folder("pvbench-manyfiles");
  static const std::string path = [] {
    for (int d = 0; d < 100; ++d) {
      const fs::path dir = folder.Path / ("Album " + std::to_string(d));
      fs::create_directories(dir);
      for (int f = 0; f < 200; ++f) std::ofstream{dir / ("2004071" + std::to_string(d) + "_" + std::to_string(f) + ".jpg")};
    }
    return folder.Path.string();
  }();
  return path;
}

void BM_BuildHeader(benchmark::State& state)
{
  TDiscBurner burner;
  ManyFilesFolder();
  for (auto _ : state) {
    burner.ResetLayout(65535, 8191);
    AddFolderTree(burner, ManyFilesFolder(), "\\");
    burner.BuildFileSystem(true);
    benchmark::DoNotOptimize(burner.HeaderStream.data());
  }
  state.counters["files"] = 100 * 200;
  state.counters["header_sectors"] = static_cast<double>(burner.HeaderStream.size() / 2048);
}
BENCHMARK(BM_BuildHeader)->Unit(benchmark::kMillisecond);

void BM_ImageFileWrite(benchmark::State& state)
{
  const std::string target = (fs::temp_directory_path() / "pvbench-image.iso").string();
  TWriteRig rig;
  TDiscBurner& burner = rig.Burner;
  PhotoFolder();
  for (auto _ : state) {
    burner.ResetLayout(65535, 8191);
    AddFolderTree(burner, PhotoFolder(), "\\");
    burner.BuildFileSystem(true);
    const std::string error = rig.Wait(burner.StartImageFileWrite(target));
    if (!error.empty()) state.SkipWithError(error.c_str());
  }
  state.SetBytesProcessed(state.iterations() * burner.BytesWritten());
  fs::remove(target);
}
BENCHMARK(BM_ImageFileWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// What cat does: read each file and append it to one output file.
void BM_CatFiles(benchmark::State& state)
{
  const std::string target = (fs::temp_directory_path() / "pvbench-cat.bin").string();
  std::vector<fs::path> files(fs::directory_iterator(PhotoFolder()), {});
  std::vector<char> buffer(128 * 1024);
  int64_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (const fs::path& file : files) {
      const int in = ::open(file.c_str(), O_RDONLY);
      for (ssize_t got; (got = ::read(in, buffer.data(), buffer.size())) > 0; bytes += got)
        if (::write(out, buffer.data(), static_cast<size_t>(got)) != got) state.SkipWithError("write failed");
      ::close(in);
    }
    ::close(out);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  fs::remove(target);
}
BENCHMARK(BM_CatFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// The emulated DVD-R recorder, taking as long for each WRITE (10) as a 4x DVD drive (5.5 MB/s).
class TSlowPassThrough : public TPassThrough {
 public:
  TEmulatedPassThrough Emulated;

  bool IsCDDrive(char Letter) override { return Emulated.IsCDDrive(Letter); }
  TDriveHandle OpenDrive(char Letter) override { return Emulated.OpenDrive(Letter); }
  bool QueryDriveAddress(TDriveHandle Handle, TScsiAddress& Address) override
  {
    return Emulated.QueryDriveAddress(Handle, Address);
  }
  bool Execute(TDriveHandle Handle, TPassThroughCommand& Command) override
  {
    if (Command.CDB[0] == 0x2A) std::this_thread::sleep_for(std::chrono::microseconds(Command.DataLength * 1000000LL / 5540000));
    return Emulated.Execute(Handle, Command);
  }
  void CloseDrive(TDriveHandle Handle) override { Emulated.CloseDrive(Handle); }
};

// One write of 8 photos (about 25 MB): the drive is set up once per process, so one iteration.
void BM_SlowDriveUnderLoad(benchmark::State& state)
{
  const fs::path disc = fs::temp_directory_path() / "pvbench-slow.disc";
  fs::remove(disc);
  fs::remove(disc.string() + ".state");
  TSlowPassThrough drives;
  drives.Emulated.AddDrive('E', std::make_unique<TEmulatedDrive>(TEmulatedMedia::DVDR, disc.string()));
  SetPassThrough(&drives);
  TWriteRig rig;
  TDiscBurner& burner = rig.Burner;
  if (!burner.InitializeASPI(true) || !burner.SelectDriveLetter('E')) state.SkipWithError("no emulated drive");
  burner.FinalizeDisc = true;
  std::vector<fs::path> photos(fs::directory_iterator(PhotoFolder()), {});
  photos.resize(8);
  for (const fs::path& photo : photos) burner.AddFileToLayout("\\", photo.string());

  std::atomic<bool> stop{false};
  std::vector<std::thread> busy;
  for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
    busy.emplace_back([&stop] {
      volatile uint64_t spins = 0;
      while (!stop) spins = spins + 1;
    });
  for (auto _ : state) {
    burner.BuildFileSystem(false);
    const std::string error = rig.Wait(burner.StartDiscWrite());
    if (!error.empty()) state.SkipWithError(error.c_str());
  }
  stop = true;
  for (std::thread& thread : busy) thread.join();
  state.counters["cache_ran_dry"] = static_cast<double>(burner.CacheRunsDry());
  state.SetBytesProcessed(burner.BytesWritten());
  SetPassThrough(nullptr);
  fs::remove(disc);
  fs::remove(disc.string() + ".state");
}
BENCHMARK(BM_SlowDriveUnderLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
