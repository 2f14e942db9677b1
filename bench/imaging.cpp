// Imaging on a 24-megapixel photo: JPEG decode (fresh, into a reused bitmap, DCT-scaled to fit a
// view) and encode beside libjpeg-turbo's own djpeg and cjpeg, thumbnail, fine rotation, tone
// table, and the peak memory of decode + thumbnail. Budgets: a decode into a reused bitmap
// within 1.1 x djpeg; an encode at quality 100 (into its file) within 1.1 x cjpeg's CPU time
// (tool_cpu_ms) for the same pixels.
// The photo is generated here: smooth shading, edges and grain, so JPEG works as on a photo.
#include "imaging/edits.h"
#include "imaging/jpegfile.h"
#include "imaging/thumbfile.h"
#include "imaging/thumbnailer.h"
#include "imaging/tonetable.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>

using namespace pv;

namespace fs = std::filesystem;

namespace {

constexpr int PhotoWidth = 6000, PhotoHeight = 4000;

TBitmap32 MakePhoto()
{
  TBitmap32 b(PhotoWidth, PhotoHeight);
  std::vector<float> colWave(PhotoWidth * 3), rowWave(PhotoHeight * 3);
  for (int c = 0; c < 3; ++c) {
    for (int x = 0; x < PhotoWidth; ++x) colWave[x * 3 + c] = 60 * std::sin(x / (310.0f + 40 * c) + c);
    for (int y = 0; y < PhotoHeight; ++y) rowWave[y * 3 + c] = 45 * std::cos(y / (190.0f + 30 * c) - c);
  }
  std::uint32_t noise = 12345;
  for (int y = 0; y < PhotoHeight; ++y) {
    TColor32* row = b.ScanLine(y);
    for (int x = 0; x < PhotoWidth; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const int grain = int(noise >> 28) - 8;
      const bool edge = ((x / 400) + (y / 300)) % 2 == 0;  // hard-edged blocks like objects
      std::uint8_t ch[3];
      for (int c = 0; c < 3; ++c) {
        const float v = 110 + colWave[x * 3 + c] + rowWave[y * 3 + c] + (edge ? 25 : -25) + grain;
        ch[c] = std::uint8_t(std::clamp(v, 0.0f, 255.0f));
      }
      row[x] = ARGB(255, ch[0], ch[1], ch[2]);
    }
  }
  return b;
}

struct TFixture {
  fs::path Dir;
  std::string Jpeg, Ppm;
  TBitmap32 Photo;

  TFixture()
  {
    Dir = fs::temp_directory_path() / ("pv-bench-imaging-" + std::to_string(getpid()));
    fs::create_directories(Dir);
    Jpeg = (Dir / "photo.jpg").string();
    Ppm = (Dir / "photo.ppm").string();
    const TBitmap32 photo = MakePhoto();
    SaveJpeg(photo, Jpeg, 90);
    // Tools and our code work on the same decoded pixels.
    Photo = LoadJpeg(Jpeg);
    std::ofstream ppm(Ppm, std::ios::binary);
    ppm << "P6\n" << PhotoWidth << " " << PhotoHeight << "\n255\n";
    std::vector<char> line(PhotoWidth * 3);
    for (int y = 0; y < PhotoHeight; ++y) {
      for (int x = 0; x < PhotoWidth; ++x) {
        const TColor32 p = Photo.Pixel(x, y);
        line[x * 3] = char(RedComponent(p));
        line[x * 3 + 1] = char(GreenComponent(p));
        line[x * 3 + 2] = char(BlueComponent(p));
      }
      ppm.write(line.data(), std::streamsize(line.size()));
    }
  }
  ~TFixture() { fs::remove_all(Dir); }
};

TFixture& Fixture()
{
  static TFixture f;
  return f;
}

double ChildrenCpuSeconds()
{
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The tool's own CPU time goes into a counter: the benchmark's CPU column only sees this process.
void RunTool(benchmark::State& state, const std::string& command)
{
  const double before = ChildrenCpuSeconds();
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError(("failed: " + command).c_str());
      break;
    }
  state.counters["tool_cpu_ms"] = (ChildrenCpuSeconds() - before) * 1000 / double(state.iterations());
}

void BM_Decode(benchmark::State& state)
{
  const std::string& file = Fixture().Jpeg;
  for (auto _ : state) benchmark::DoNotOptimize(LoadJpeg(file));
  state.counters["file_MB"] = double(fs::file_size(file)) / 1e6;
}

// The next photo of the same size decodes into the memory of the last: no fresh pages to fault.
void BM_DecodeIntoReusedBitmap(benchmark::State& state)
{
  const std::string& file = Fixture().Jpeg;
  TBitmap32 out;
  LoadJpeg(file, out);
  for (auto _ : state) LoadJpeg(file, out);
}

// What a view of 1280 x 1024 needs to show the photo fitted: the DCT-scaled decode (1/4 here).
void BM_DecodeScaledToFit1280x1024(benchmark::State& state)
{
  const std::string& file = Fixture().Jpeg;
  TBitmap32 out;
  for (auto _ : state) LoadJpeg(file, out, {1280, 1024});
  state.counters["width"] = out.Width();
}

void BM_DjpegReference(benchmark::State& state)
{
  RunTool(state, "djpeg -outfile /dev/null " + Fixture().Jpeg);
}

void BM_MakeThumbnail(benchmark::State& state)
{
  const TThumbnailer t = OrganizerThumbnailer();
  TBitmap32 thumb;
  for (auto _ : state) t.MakeThumbnail(Fixture().Photo, thumb);
}

void BM_RotateFine(benchmark::State& state)
{
  TBitmap32 view(PhotoWidth, PhotoHeight);
  for (auto _ : state) RotateFine(Fixture().Photo, view, -18);
}

void BM_ApplyToneTable(benchmark::State& state)
{
  const TToneTable table = BuildToneTable(20, 30, -40, 0, 127, 255, 0, 255);
  TBitmap32 view(PhotoWidth, PhotoHeight);
  for (auto _ : state) ApplyToneTable(table, Fixture().Photo, view);
}

void BM_EncodeQuality100(benchmark::State& state)
{
  const std::string out = (Fixture().Dir / "encoded.jpg").string();
  for (auto _ : state) SaveJpeg(Fixture().Photo, out, 100);
}

void BM_CjpegQuality100Reference(benchmark::State& state)
{
  RunTool(state, "cjpeg -quality 100 -outfile " + (Fixture().Dir / "cjpeg.jpg").string() + " " + Fixture().Ppm);
}

// Peak resident memory of a fresh process that decodes the photo and makes its thumbnail.
void BM_PeakMemoryDecodeAndThumbnail(benchmark::State& state)
{
  const std::string command = fs::read_symlink("/proc/self/exe").string() + " --peak-memory " + Fixture().Jpeg;
  double peakMiB = 0;
  for (auto _ : state) {
    std::FILE* p = popen(command.c_str(), "r");
    if (!p || std::fscanf(p, "%lf", &peakMiB) != 1) state.SkipWithError("measuring process failed");
    if (p) pclose(p);
  }
  state.counters["peak_MiB"] = peakMiB;
  state.counters["bitmap_MiB"] = double(PhotoWidth) * PhotoHeight * 4 / (1 << 20);
}

int MeasurePeakMemory(const char* file)
{
  TBitmap32 thumb;
  OrganizerThumbnailer().MakeThumbnail(LoadJpeg(file), thumb);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%.1f\n", double(usage.ru_maxrss) / 1024);
  return thumb.Empty() ? 1 : 0;
}

}  // namespace

BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_DecodeIntoReusedBitmap)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_DecodeScaledToFit1280x1024)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_DjpegReference)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_MakeThumbnail)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_RotateFine)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ApplyToneTable)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_EncodeQuality100)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_CjpegQuality100Reference)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_PeakMemoryDecodeAndThumbnail)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
  if (argc == 3 && std::strcmp(argv[1], "--peak-memory") == 0) return MeasurePeakMemory(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
