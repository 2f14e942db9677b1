// Painting the photo view with a 24-megapixel photo (6000 x 4000) in a 1280 x 800 view.
// Budgets: a repaint at any scale, also while the crop frame is dragged, within one 60 Hz frame
// (16 ms); a new photo on screen, including its first paint, and a dialog's fitted picture each
// within 150 ms.
#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include "widgets/imageview.h"
#include "widgets/picturebox.h"

namespace {

using namespace pv;

struct TViewFixture {
  TViewFixture() : Target(1280, 800, QImage::Format_ARGB32_Premultiplied)
  {
    View.resize(1280 + 2 * View.frameWidth(), 800 + 2 * View.frameWidth());
    View.show();
    TBitmap32 photo(6000, 4000);
    for (int y = 0; y < photo.Height(); ++y)
      for (int x = 0; x < photo.Width(); ++x) photo.SetPixel(x, y, ARGB(255, x, y, x ^ y));
    View.SetBitmap(std::move(photo));
  }
  void Paint() { View.viewport()->render(&Target); }

  TImageView View;
  QImage Target;
};

TViewFixture& Fixture()
{
  static TViewFixture fixture;
  return fixture;
}

void BM_RepaintAtFit(benchmark::State& state)
{
  TViewFixture& f = Fixture();
  f.View.SetImageFit(TImageFit(state.range(0)));
  f.Paint();
  for (auto _ : state) f.Paint();
  state.SetLabel("scale " + std::to_string(f.View.Scale()));
}
BENCHMARK(BM_RepaintAtFit)
    ->Arg(ifFitWidth)
    ->Arg(ifFitHeight)
    ->Arg(ifOriginalSize)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_RepaintZoomedIn(benchmark::State& state)
{
  TViewFixture& f = Fixture();
  f.View.SetImageFit(TImageFit(255));
  f.View.SetScale(4.0f);
  for (auto _ : state) f.Paint();
}
BENCHMARK(BM_RepaintZoomedIn)->Unit(benchmark::kMillisecond)->UseRealTime();

// The crop frame is drawn over the photo while it is dragged: one paint per mouse move.
void BM_RepaintDraggingCropFrame(benchmark::State& state)
{
  TViewFixture& f = Fixture();
  f.View.SetImageFit(ifFitWidth);
  f.View.SetCropVisible(true);
  double right = 1000;
  for (auto _ : state) {
    right = right < 5000 ? right + 7 : 1000;
    f.View.SetCropFrame({500, 400, right, 3000});
    f.Paint();
  }
  f.View.SetCropVisible(false);
}
BENCHMARK(BM_RepaintDraggingCropFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// A changed photo drops the cached halvings; its first paint builds them again.
void BM_NewPhotoFirstPaint(benchmark::State& state)
{
  TViewFixture& f = Fixture();
  f.View.SetImageFit(ifFitWidth);
  for (auto _ : state) {
    f.View.BitmapChanged();
    f.Paint();
  }
}
BENCHMARK(BM_NewPhotoFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

// The photo properties dialog shows the whole photo in its 137 x 121 picture box.
void BM_PictureBoxScaleToFit(benchmark::State& state)
{
  const TBitmap32& photo = Fixture().View.Bitmap();
  TPictureBox box(QSize(137, 121), TPictureMode::ScaleToFit);
  for (auto _ : state) box.SetBitmap(photo);
}
BENCHMARK(BM_PictureBoxScaleToFit)->Unit(benchmark::kMillisecond)->UseRealTime();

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
