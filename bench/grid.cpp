// The grid of an album of 5,000 photos. Budgets: after the click on the album, its first screen
// (every thumbnail in sight drawn) within 300 ms; scrolling through the whole album a few rows
// at a time never stalls more than 50 ms at a step (max_step_ms).
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "imaging/jpegfile.h"
#include "model/album.h"
#include "organizer/albumtree.h"
#include "organizer/gridmodel.h"
#include "organizer/mainform.h"
#include "organizer/photogrid.h"
#include "settings/prefs.h"
#include "private_home.h"

namespace {

using namespace pv;
namespace fs = std::filesystem;

constexpr int PhotoCount = 5000;

// A small album first (the one selected at start) and the album of 5,000 photos, each with a
// thumbnail of its own; the pictures themselves are never opened.
void WriteCollection(const std::string& base)
{
  fs::create_directories(base + "Albums/Thumbs");
  fs::create_directories(base + "Images");
  TBitmap32 thumb(120, 90);
  for (int y = 0; y < thumb.Height(); ++y)
    for (int x = 0; x < thumb.Width(); ++x) thumb.SetPixel(x, y, ARGB(255, x * 2, y * 2, (x + y) & 255));
  const std::string first = base + "Albums/Thumbs/first.jpg";
  SaveJpeg(thumb, first, ThumbnailQuality);
  TAlbum small;
  small.Title = "Small";
  small.Position = 0;
  if (!small.SaveToFile(base + "Albums/20250101000000.alb")) std::abort();
  TAlbum large;
  large.Title = "Five thousand";
  large.Position = 1;
  for (int p = 0; p < PhotoCount; ++p) {
    auto photo = std::make_unique<TPhoto>();
    photo->ImageFile = "2025-" + std::to_string(100000 + p) + ".jpg";
    photo->Caption = "Photo " + std::to_string(p + 1);
    fs::copy_file(first, base + "Albums/Thumbs/" + photo->ImageFile);
    large.AddPhoto(std::move(photo));
  }
  if (!large.SaveToFile(base + "Albums/20250101000001.alb")) std::abort();
}

std::unique_ptr<TMainForm> OpenWindow()
{
  auto form = std::make_unique<TMainForm>();
  form->resize(1280, 900);
  form->show();
  QApplication::setActiveWindow(form.get());
  while (!form->Activated()) QApplication::processEvents();
  return form;
}

// Paints the grid until every thumbnail in sight has arrived.
void DrawScreen(TMainForm& form)
{
  do {
    QApplication::processEvents();
    form.FPhotoGrid->viewport()->repaint();
  } while (form.FGridModel->ThumbnailsWaiting() > 0);
}

void ClickLargeAlbum(TMainForm& form)
{
  form.FAlbumTree->Select(form.FAlbumTree->AlbumAt(1));
  form.FAlbumTreeClick();
  DrawScreen(form);
}

void BM_GridFirstScreen(benchmark::State& state)
{
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<TMainForm> form = OpenWindow();
    state.ResumeTiming();
    ClickLargeAlbum(*form);
    state.PauseTiming();
    if (form->FGridModel->rowCount() != PhotoCount) state.SkipWithError("the grid does not show the album");
    form.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GridFirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_GridScroll(benchmark::State& state)
{
  std::unique_ptr<TMainForm> form = OpenWindow();
  ClickLargeAlbum(*form);
  QScrollBar* bar = form->FPhotoGrid->verticalScrollBar();
  double maxStep = 0;
  int steps = 0;
  for (auto _ : state) {
    bar->setValue(0);
    DrawScreen(*form);
    // A few rows at a time, as a wheel turns, with the thumbnails drawn as they arrive.
    while (bar->value() < bar->maximum()) {
      QElapsedTimer step;
      step.start();
      bar->setValue(bar->value() + bar->pageStep() / 3);
      form->FPhotoGrid->viewport()->repaint();
      QApplication::processEvents();
      maxStep = std::max(maxStep, double(step.nsecsElapsed()) / 1e6);
      ++steps;
    }
  }
  state.counters["max_step_ms"] = maxStep;
  state.counters["steps"] = benchmark::Counter(steps, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GridScroll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
  const pv::TPrivateHome home;
  QApplication app(argc, argv);
  const std::string base = home.Path().toStdString() + "/collection/";
  WriteCollection(base);
  TPrefs prefs;
  prefs.BaseDir = base;
  prefs.Save();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
