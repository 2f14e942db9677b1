// Albumscope with 24-megapixel photos (6000 x 4000): the next photo on screen when it was
// decoded ahead, and a photo decoded and shown to fit a 1280 x 1024 view; and a disc of 2,000
// photos in 20 albums opened to its first album, thumbnails drawn.
// Budgets: the next photo within 20 ms when prefetched; a photo shown to fit within 80 ms; the
// first album of the large disc within 0.5 s.
#include <QApplication>
#include <QListWidget>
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
  QListWidget& list = *form.FThumbList;
  for (auto _ : state) {
    state.PauseTiming();
    // The last photo has no next one to decode ahead: the album starts again untimed.
    if (list.currentRow() + 1 == PhotoCount) list.setCurrentRow(0);
    // Time enough for the decode ahead to finish, even on a busy machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const int next = list.currentRow() + 1;
    state.ResumeTiming();
    list.setCurrentRow(next);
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

} // namespace

int main(int argc, char** argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Disc();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
