// Albumscope with 24-megapixel photos (6000 x 4000): the next photo on screen when it was
// decoded ahead, and a photo decoded and shown to fit a 1280 x 1024 view; a disc of 2,000
// photos in 20 albums opened to its first album, thumbnails drawn; and an album list of
// 1,000,000 photos (49 MB) opened to its album of them, scrolled to its end.
// Budgets: the next photo within 20 ms when prefetched; a photo shown to fit within 80 ms; the
// first album of the large disc within 0.5 s; the million photos within 1 s, the window holding
// at most 20 MB for them (rss_MB) and the whole program below 150 MB at its peak (peak_MB, run
// alone: --benchmark_filter=Million).
// Memory bound for any album list: the viewer keeps 4 bytes per photo and 8 per album of the
// list, and the list view 4 bytes per photo of the album shown; texts are read as rows are
// drawn. A list is at most 256 MB and a photo record at least 36 bytes, so no list makes the
// viewer hold more than about 60 MB for it.
#include <sys/resource.h>

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "imaging/jpegfile.h"
#include "model/albumlist.h"
#include "model/bytes.h"
#include "viewer/mainform.h"
#include "widgets/imageview.h"

namespace {

using namespace pv;
namespace fs = std::filesystem;

constexpr int PhotoCount = 4;

// A photo-like picture (shading, edges, grain) so the JPEG costs what a camera's does.
TBitmap32 Photo()
{
  TBitmap32 b(6000, 4000);
  std::uint32_t noise = 12345;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      noise = noise * 1664525u + 1013904223u;
      const int shade = 110 + int(60 * std::sin(x / 310.0) + 45 * std::cos(y / 190.0)) +
                        (((x / 400) + (y / 300)) % 2 ? 25 : -25) + int(noise >> 28) - 8;
      const auto v = std::uint8_t(std::clamp(shade, 0, 255));
      b.SetPixel(x, y, ARGB(255, v, std::uint8_t(255 - v), std::uint8_t(v / 2)));
    }
  return b;
}

struct TDisc {
  QTemporaryDir Dir;
  std::string Root;

  TDisc() : Root(Dir.path().toStdString() + "/")
  {
    fs::create_directories(Root + "Images");
    fs::create_directories(Root + "Thumbs");
    SaveJpeg(Photo(), Root + "Images/photo0.jpg", 90);
    TAlbum album;
    album.Title = "Harbour";
    for (int i = 0; i < PhotoCount; ++i) {
      const std::string name = "photo" + std::to_string(i) + ".jpg";
      if (i > 0) fs::copy_file(Root + "Images/photo0.jpg", Root + "Images/" + name);
      SaveJpeg(TBitmap32(120, 80), Root + "Thumbs/" + name, ThumbnailQuality);
      auto photo = std::make_unique<TPhoto>();
      photo->ImageFile = name;
      photo->Caption = "Photo " + std::to_string(i + 1);
      album.AddPhoto(std::move(photo));
    }
    std::ofstream(Root + "Albums.dat", std::ios::binary) << AlbumListBytes({&album});
    std::ofstream(Root + "title.txt") << "Harbour\n";
  }
};

TDisc& Disc()
{
  static TDisc disc;
  return disc;
}

void BM_NextPhotoPrefetched(benchmark::State& state)
{
  viewer::TMainForm form(Disc().Root);
  form.resize(1280, 1024);
  form.show();
  QApplication::processEvents();
  for (auto _ : state) {
    state.PauseTiming();
    // The last photo has no next one to decode ahead: the album starts again untimed.
    if (form.CurrentRow() + 1 == PhotoCount) form.SetCurrentRow(0);
    // Time enough for the decode ahead to finish, even on a busy machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const int next = form.CurrentRow() + 1;
    state.ResumeTiming();
    form.SetCurrentRow(next);
    form.FImgView->viewport()->repaint();
  }
}
BENCHMARK(BM_NextPhotoPrefetched)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

void BM_PhotoShownToFit1280x1024(benchmark::State& state)
{
  const std::string file = Disc().Root + "Images/photo0.jpg";
  TImageView view;
  view.resize(1280 + 2 * view.frameWidth(), 1024 + 2 * view.frameWidth());
  view.SetImageFit(ifFitWidth);
  view.show();
  TBitmap32 decoded;
  for (auto _ : state) {
    LoadJpeg(file, decoded, {1280, 1024});
    view.SetBitmap(std::move(decoded));
    view.viewport()->repaint();
    decoded = std::move(view.Bitmap());
    view.BitmapChanged();
  }
}
BENCHMARK(BM_PhotoShownToFit1280x1024)->Unit(benchmark::kMillisecond)->UseRealTime();

// 20 albums of 100 photos, each with a thumbnail file of its own; no picture is opened.
struct TLargeDisc {
  QTemporaryDir Dir;
  std::string Root;

  TLargeDisc() : Root(Dir.path().toStdString() + "/")
  {
    fs::create_directories(Root + "Images");
    fs::create_directories(Root + "Thumbs");
    SaveJpeg(Photo(), Root + "Images/big.jpg", 90);
    std::vector<std::unique_ptr<TAlbum>> albums;
    std::vector<const TAlbum*> list;
    TBitmap32 thumb(120, 90);
    for (int a = 0; a < 20; ++a) {
      auto album = std::make_unique<TAlbum>();
      album->Title = "Album " + std::to_string(a + 1);
      for (int i = 0; i < 100; ++i) {
        const std::string name = "p" + std::to_string(a * 100 + i) + ".jpg";
        thumb.Clear(ARGB(255, std::uint8_t(a * 12), std::uint8_t(i * 2), 90));
        SaveJpeg(thumb, Root + "Thumbs/" + name, ThumbnailQuality);
        auto photo = std::make_unique<TPhoto>();
        photo->ImageFile = i == 0 ? "big.jpg" : name;
        photo->Caption = "Photo " + std::to_string(i + 1);
        album->AddPhoto(std::move(photo));
      }
      list.push_back(album.get());
      albums.push_back(std::move(album));
    }
    std::ofstream(Root + "Albums.dat", std::ios::binary) << AlbumListBytes(list);
    std::ofstream(Root + "title.txt") << "Large\n";
  }
};

void BM_OpenDiscFirstAlbumOf2000Photos(benchmark::State& state)
{
  static TLargeDisc disc;
  for (auto _ : state) {
    viewer::TMainForm form(disc.Root);
    form.resize(1280, 1024);
    form.show();
    QApplication::processEvents();
    form.repaint();
  }
}
BENCHMARK(BM_OpenDiscFirstAlbumOf2000Photos)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// One album of a million photos with short names, written a record at a time. Only the first
// two have a picture (the one shown and the one decoded ahead) and none a thumbnail, so what is
// measured is the list itself.
struct TMillionDisc {
  static constexpr int Photos = 1000000;
  QTemporaryDir Dir;
  std::string Root;

  TMillionDisc() : Root(Dir.path().toStdString() + "/")
  {
    fs::create_directories(Root + "Images");
    fs::create_directories(Root + "Thumbs");
    const auto photo = [](int i) {
      TPhoto record;
      record.ImageFile = std::to_string(1000000 + i) + ".jpg";
      record.Caption = "P" + std::to_string(i % 10);
      TByteWriter out;
      record.SaveToStream(out);
      return out.Bytes();
    };
    TAlbum album;
    album.Title = "Everything";
    std::string head = album.ToBytes();
    head.resize(head.size() - 4);  // the photo count follows below
    TByteWriter count;
    count.WriteI32(Photos);
    const std::uint64_t record = head.size() + 4 + std::uint64_t(Photos) * photo(0).size();
    TByteWriter start;
    start.WriteI32(1);
    start.WriteI64(std::int64_t(record));
    for (int i = 0; i < 2; ++i) SaveJpeg(TBitmap32(64, 48), Root + "Images/" + std::to_string(1000000 + i) + ".jpg", 90);
    std::ofstream out(Root + "Albums.dat", std::ios::binary);
    out << start.Bytes() << head << count.Bytes();
    for (int i = 0; i < Photos; ++i) out << photo(i);
  }
};

long long ResidentBytes()
{
  long long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * 4096;
}

void BM_OpenMillionPhotos(benchmark::State& state)
{
  static TMillionDisc disc;
  long long held = 0;
  for (auto _ : state) {
    const long long before = ResidentBytes();
    viewer::TMainForm form(disc.Root);
    form.resize(1280, 1024);
    form.show();
    QApplication::processEvents();
    QScrollBar* bar = form.FThumbList->verticalScrollBar();
    bar->setValue(bar->maximum());
    form.FThumbList->viewport()->repaint();
    held = ResidentBytes() - before;
    if (form.ThumbCount() != TMillionDisc::Photos) state.SkipWithError("the album is not shown whole");
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["rss_MB"] = double(held) / (1 << 20);
  state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_OpenMillionPhotos)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
