// The photo editor of the organizer with a 24-megapixel photo (6000 x 4000).
// Budgets: a committed edit (flip, quarter turn) on screen within 150 ms, and with a full history
// no slower than with a short one (history:1 beside history:0); the tone dialog open
// with its preview within 150 ms; each slider step of the tone dialog within one 60 Hz frame
// (16 ms); undoing the last of twenty edits within 2 s while the history keeps one bitmap (the
// picture its steps start from) beside the two the editor shows anyway.
// Many photos at once: 300 JPEGs of 24 megapixels into one album, copied and with thumbnails,
// within 15 s, and the window never stalls for more than 100 ms meanwhile (max_stall_ms).
// albums:1000 does the same in a collection of 1,000 albums of 100 photos, whose journal of 13 MB
// the batch has written every second.
#include <QApplication>
#include <QElapsedTimer>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <random>

#include "imaging/jpegfile.h"
#include "organizer/albumtree.h"
#include "organizer/mainform.h"
#include "organizer/tonedialog.h"
#include "settings/prefs.h"
#include "widgets/imageview.h"
#include "collection.h"
#include "private_home.h"

namespace {

using namespace pv;

TBitmap32 Photo()
{
  TBitmap32 photo(6000, 4000);
  for (int y = 0; y < photo.Height(); ++y)
    for (int x = 0; x < photo.Width(); ++x) photo.SetPixel(x, y, ARGB(255, x, y, x ^ y));
  return photo;
}

// A scanner whose one picture is the photo.
class TPhotoScanner : public TScanner {
public:
  std::vector<TScanSource> Sources(bool) override { return {}; }
  bool Acquire(const std::string&, QWidget*, TBitmap32& image) override
  {
    image = Photo();
    return true;
  }
};

TMainForm& Form()
{
  static TMainForm* form = [] {
    auto* window = new TMainForm(std::make_unique<TPhotoScanner>());
    window->resize(1280, 900);
    window->show();
    QApplication::setActiveWindow(window);
    QApplication::processEvents();
    window->A_Scan->trigger();
    return window;
  }();
  return *form;
}

// A committed edit costs the same with a short history as with a full one, where the oldest
// step leaves the history for the picture it starts from (range(0) = 1).
void CommittedEdit(benchmark::State& state, const std::function<void(TMainForm&)>& edit)
{
  TMainForm& form = Form();
  const bool full = state.range(0) != 0;
  const auto fresh = [&] {
    form.tbDiscardClick();
    form.A_Scan->trigger();
    if (full)
      for (int i = 0; i < EditHistoryLimit; ++i) form.FlipVertical();
  };
  fresh();
  int steps = 0;
  for (auto _ : state) {
    edit(form);
    form.FImgView->viewport()->repaint();
    if (!full && ++steps % 10 == 0) {
      state.PauseTiming();
      fresh();
      state.ResumeTiming();
    }
  }
  state.counters["history"] = form.EditHistory().count();
  // No fold of these steps goes on into the next benchmark.
  form.tbDiscardClick();
}

void BM_CommittedFlip(benchmark::State& state)
{
  CommittedEdit(state, [](TMainForm& form) { form.FlipHorizontal(); });
}
BENCHMARK(BM_CommittedFlip)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_CommittedQuarterTurn(benchmark::State& state)
{
  CommittedEdit(state, [](TMainForm& form) { form.RotateImage(1); });
}
BENCHMARK(BM_CommittedQuarterTurn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_ToneDialogOpens(benchmark::State& state)
{
  const TBitmap32& shown = Form().FImgView->Bitmap();
  for (auto _ : state) TImgModifyForm dialog(nullptr, shown);
}
BENCHMARK(BM_ToneDialogOpens)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ToneDialogSliderStep(benchmark::State& state)
{
  TImgModifyForm dialog(nullptr, Form().FImgView->Bitmap());
  int position = 0;
  for (auto _ : state) {
    position = position < 100 ? position + 1 : -100;
    dialog.tbBright->setValue(position);
  }
}
BENCHMARK(BM_ToneDialogSliderStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// A camera's folder: 300 photos of 6000 x 4000 with the grain of a real picture (so each
// file has a camera's size, some megabytes), written once.
QString CameraFolder()
{
  static const QTemporaryDir folder;
  static const bool made = [] {
    TBitmap32 photo(6000, 4000);
    std::minstd_rand noise(7);
    for (int y = 0; y < photo.Height(); ++y)
      for (int x = 0; x < photo.Width(); ++x) {
        const int grain = int(noise() % 12);
        photo.SetPixel(x, y, ARGB(255, (x / 8 + grain) & 255, (y / 8 + grain) & 255, ((x + y) / 16 + grain) & 255));
      }
    const std::string first = folder.path().toStdString() + "/IMG_1000.JPG";
    SaveJpeg(photo, first, 92);
    for (int i = 1; i < 300; ++i)
      std::filesystem::copy_file(first, folder.path().toStdString() + "/IMG_" + std::to_string(1000 + i) + ".JPG");
    return true;
  }();
  (void)made;
  return folder.path();
}

// A collection of albums x photos, made once: the batch's duplicate check reads its albums.
std::string Collection(int albums, int photos)
{
  static const QTemporaryDir folder;
  const std::string base = folder.path().toStdString() + "/" + std::to_string(albums) + "x" + std::to_string(photos) + "/";
  if (!std::filesystem::exists(base)) WriteCollection(base, albums, photos);
  return base;
}

// range(0): albums of 100 photos already in the collection.
void BM_AddThreeHundredPhotos(benchmark::State& state)
{
  const QString camera = CameraFolder();
  TPrefs prefs;
  prefs.BaseDir = Collection(int(state.range(0)), 100);
  prefs.Save();
  TMainForm form;
  form.resize(1280, 900);
  form.show();
  QApplication::setActiveWindow(&form);
  while (!form.Activated()) QApplication::processEvents();
  double maxStall = 0;
  for (auto _ : state) {
    state.PauseTiming();
    form.A_NewAlbumExecute();
    TTreeNode* album = form.FAlbumTree->AlbumAt(form.FAlbumTree->AlbumCount() - 1);
    form.FAlbumTree->Select(album);
    // The window redraws for the new album before the clock starts: that stall is not the batch's.
    QApplication::processEvents();
    QElapsedTimer sinceTick;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
      maxStall = std::max(maxStall, double(sinceTick.restart()));
    });
    ticks.start(5);
    sinceTick.start();
    state.ResumeTiming();
    form.AddPhotoFiles({camera}, album, false);
    state.PauseTiming();
    maxStall = std::max(maxStall, double(sinceTick.elapsed()));
    if (album->PhotoCount() != 300) state.SkipWithError("not every photo came in");
    // The next run brings the same files again: these photos leave, or they would be duplicates.
    album->Populate();
    std::vector<TTreeNode*> photos;
    for (int i = 0; i < album->childCount(); ++i) photos.push_back(album->Child(i));
    form.RemovePhotos(photos, true);
    for (const std::string& dir : {form.ImageDir(), form.ThumbDir()})
      for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove(entry.path());
    state.ResumeTiming();
  }
  state.counters["max_stall_ms"] = maxStall;
}
BENCHMARK(BM_AddThreeHundredPhotos)->ArgName("albums")->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
// Twenty edits, the last a fine rotation: undoing it does the nineteen before it again from the
// start picture, the worst an undo costs; undoing a turn or flip just turns back.
void BM_UndoAfterTwentyEdits(benchmark::State& state)
{
  TMainForm& form = Form();
  form.tbDiscardClick();
  form.A_Scan->trigger();
  const std::vector<QAction*> turns{form.A_FlipH, form.A_RotateR, form.A_FlipV, form.A_RotateL};
  for (int i = 0; i < 20; ++i) {
    if (i % 5 < 4) {
      turns[i % 5]->trigger();
    } else {
      form.udRotate->setValue(150);
      form.A_ApplyRotation->trigger();
    }
  }
  for (auto _ : state) {
    form.A_Undo->trigger();
    form.FImgView->viewport()->repaint();
    state.PauseTiming();
    form.A_Redo->trigger();
    state.ResumeTiming();
  }
  state.counters["steps"] = form.EditHistory().count();
  state.counters["history_MB"] = double(form.WorkImage().PixelCount() * sizeof(TColor32)) / 1e6;
}
BENCHMARK(BM_UndoAfterTwentyEdits)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
  const pv::TPrivateHome home;
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
