// The main window with a few albums and a photo shown. With PV_SCREENSHOT set to a file name
// the picture is saved there (that is how the README's screenshot is made).
#include <cmath>
#include <cstdlib>

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QStackedWidget>

#include "organizer/batchprogress.h"
#include "organizer/gridmodel.h"
#include "organizer/photogrid.h"

#include "organizer_fixture.h"

namespace pv {
namespace {

// A small landscape: sky, sun, hills and water, tinted per photo.
TBitmap32 Landscape(int width, int height, int tint)
{
  TBitmap32 bitmap(width, height);
  // The sun moves right with the tint, from a quarter of the width at tint 0 to 0.85 of it at tint
  // 4, so the pictures can be told apart even as thumbnails.
  const double sunX = width * (0.25 + 0.15 * tint), sunY = height * 0.3, sunR = height * 0.09;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double t = double(y) / height;
      const double hill = height * (0.55 + 0.08 * std::sin(x * 0.01 + tint));
      int r, g, b;
      // Water is tested before the hills because the hill line never lies lower than 0.63 of the
      // height: a pixel at 0.8 passes both tests and would otherwise come out green.
      if (y > height * 0.78) {
        r = 30 + tint * 10, g = 90 + int(40 * t), b = 150;
      } else if (y > hill) {
        r = 60 + tint * 25, g = 120 - tint * 10, b = 50;
      } else if (std::hypot(x - sunX, y - sunY) < sunR) {
        r = 255, g = 220, b = 120;
      } else {
        r = 120 + int(100 * t) + tint * 12, g = 160 + int(60 * t), b = 230 - tint * 15;
      }
      // The cap works only at the upper end. Tints up to 12 keep the subtracted channels from
      // going below zero; the tests here pass 0 to 4.
      bitmap.SetPixel(x, y, ARGB(255, uint8_t(std::min(r, 255)), uint8_t(std::min(g, 255)), uint8_t(std::min(b, 255))));
    }
  }
  return bitmap;
}

class ScreenshotTest : public OrganizerTest {
protected:
  // The thumbnail is drawn anew, not scaled down from the photo. The hill wave counts in pixels,
  // so it spans about 8 radians across 800 pixels but only 1.2 across 120, and the two hill lines
  // differ in shape.
  void WritePhotoFiles(const std::string& name, int tint)
  {
    SaveJpeg(Landscape(800, 600, tint), ImageDir() + name, 85);
    SaveJpeg(Landscape(120, 90, tint), ThumbDir() + name, ThumbnailQuality);
  }
};

TEST_F(ScreenshotTest, MainWindowShowsAlbumsAndAPhoto)
{
  UseBase();
  int tint = 0;
  for (const char* name : {"beach.jpg", "harbour.jpg", "dunes.jpg", "ridge.jpg", "lake.jpg"})
    WritePhotoFiles(name, tint++);
  WriteAlbum("20260601120000.alb", "Summer by the sea", 0,
             {{"beach.jpg", "Beach at noon"}, {"harbour.jpg", "Harbour"}, {"dunes.jpg", "Dunes"}});
  WriteAlbum("20260601120001.alb", "Mountain walk", 1, {{"ridge.jpg", "The ridge"}, {"lake.jpg", "Lake"}});
  WriteAlbum("20260601120002.alb", "Family", 2, {});
  CreateForm();
  Form->resize(900, 600);
  Tree().expandAll();
  // Indexes count from zero: the second photo of the first album, harbour.jpg, whose name the
  // status panel must show below.
  Click(Photo(0, 1));
  Form->ShowFullImage();
  Form->A_FitHeight->trigger();
  QApplication::processEvents();

  const QImage shot = Form->grab().toImage();
  // A grab is measured in device pixels: at a ratio of 2 the 900 by 600 window gives 1800 by 1200.
  ASSERT_EQ(shot.size(), Form->size() * Form->devicePixelRatio());
  EXPECT_EQ(Form->FStatusPanels[2]->text(), "harbour.jpg");
  // The tests of this fixture save to the same path, so the last one run leaves its picture there;
  // run a single test to choose which.
  if (const char* path = std::getenv("PV_SCREENSHOT")) {
    EXPECT_TRUE(shot.save(path));
  }
}

// The grid of an album: its thumbnails with their captions, two of them selected.
TEST_F(ScreenshotTest, GridShowsTheAlbumsThumbnails)
{
  UseBase();
  std::vector<TPhotoSpec> photos;
  const char* captions[] = {"Beach at noon", "Harbour", "Dunes", "", "Sunset", "The pier", "Boats", "Lighthouse",
                            "Low tide", "Shells", "Rock pools", "Evening"};
  // The count must match the captions above. The fourth photo has an empty caption, so the grid is
  // also drawn with one missing.
  for (int i = 0; i < 12; ++i) {
    const std::string name = "IMG_" + std::to_string(3100 + i) + ".jpg";
    WritePhotoFiles(name, i % 5);
    photos.push_back({name, captions[i]});
  }
  WriteAlbum("20260601120000.alb", "Summer by the sea", 0, photos);
  WriteAlbum("20260601120001.alb", "Mountain walk", 1, {});
  WriteAlbum("20260601120002.alb", "Family", 2, {});
  CreateForm();
  Form->resize(900, 600);
  Click(Album(0));
  TPhotoGridModel& model = *Form->FGridModel;
  Form->FPhotoGrid->selectionModel()->select(QItemSelection(model.index(4), model.index(5)), QItemSelectionModel::Select);
  // Every thumbnail in sight has arrived from the worker.
  do {
    // Painting comes first, and at least once, because a count of zero before the grid was ever
    // drawn would prove nothing. Handling events then lets results from the worker come in.
    Form->FPhotoGrid->viewport()->repaint();
    QApplication::processEvents();
  } while (model.ThumbnailsWaiting() > 0);

  const QImage shot = Form->grab().toImage();
  EXPECT_EQ(Form->FRightPane->currentWidget(), Form->FPhotoGrid);
  EXPECT_EQ(model.rowCount(), 12);
  if (const char* path = std::getenv("PV_SCREENSHOT")) {
    EXPECT_TRUE(shot.save(path));
  }
}

// The progress window of many photos dropped on an album, caught while it works.
TEST_F(ScreenshotTest, BatchProgressShowsTheCountTheFileInHandAndCancel)
{
  UseBase();
  WriteAlbum("20260601120000.alb", "Summer by the sea", 0, {});
  TTempFolder camera;
  std::vector<std::string> files;
  for (int i = 0; i < 24; ++i) {
    files.push_back(camera.Path() + "/IMG_" + std::to_string(2040 + i) + ".JPG");
    SaveJpeg(Landscape(1200, 900, i % 4), files.back(), 85);
  }
  CreateForm();
  Form->resize(900, 600);
  QImage shot;
  QString count;
  // Set up before the drop, since DragFiles returns only when the import is over. A failed check
  // in here leaves just this function; the empty shot then fails the test further down.
  AnswerNext([&](QWidget* dialog) {
    auto* progress = qobject_cast<TBatchProgress*>(dialog);
    ASSERT_NE(progress, nullptr);
    auto* watch = new QTimer(progress);
    // The dialog and the timer are captured by value because these locals are gone when the timer
    // fires, while shot and count belong to the test and outlive both. As a child of the dialog,
    // the timer ends with it.
    QObject::connect(watch, &QTimer::timeout, progress, [&, progress, watch] {
      if (progress->pbProgress->value() < 6 || progress->lblName->text().isEmpty()) return;
      watch->stop();
      count = progress->lblCount->text();
      shot = progress->grab().toImage();
    });
    watch->start(1);
  });
  Tree().Select(Album(0));
  DragFiles(Tree().viewport(), files, Tree().visualItemRect(Album(0)).center());
  ASSERT_FALSE(shot.isNull());
  // Only the end of the text is fixed: how many files are done at the moment of the grab, six or
  // more, depends on timing.
  EXPECT_TRUE(count.endsWith(" of 24 done")) << count.toStdString();
  EXPECT_EQ(Album(0)->PhotoCount(), 24);
  if (const char* path = std::getenv("PV_SCREENSHOT")) {
    EXPECT_TRUE(shot.save(path));
  }
}

} // namespace
} // namespace pv
