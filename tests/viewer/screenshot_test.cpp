// The viewer over a small disc of generated photos. With PV_SCREENSHOT set to a file name the
// window's picture is saved there (that is how the README's screenshot is made).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QImage>
#include <QListView>
#include <QPixmap>

#include "imaging/thumbfile.h"
#include "viewer_fixture.h"
#include "widgets/imageview.h"

namespace pv::viewer {
namespace {

// The test paints its own photos, lays them out as a disc and checks the window that opens on it.
// Scene computes each picture from its size and shade alone, so every run draws the same one.
// Photo stores it with its thumbnail under a name that must match the album list, and all files
// are written before CreateForm.
uint8_t Channel(double value) { return uint8_t(std::clamp(value, 0.0, 255.0)); }

// Evening sky over layered ridges; shade moves the light and the colours from photo to photo.
TBitmap32 Scene(int width, int height, double shade)
{
  TBitmap32 bitmap(width, height);
  const double moonX = width * (0.2 + 0.6 * shade), moonY = height * 0.25, moonR = height * 0.07;
  for (int y = 0; y < height; ++y) {
    const double t = double(y) / height;
    for (int x = 0; x < width; ++x) {
      // At shade 1 blue nears 260 at the bottom; Channel cuts it to 255.
      double r = 250 - 120 * t - 60 * shade, g = 170 - 60 * t + 30 * shade, b = 120 + 100 * t + 40 * shade;
      if (std::hypot(x - moonX, y - moonY) < moonR) r = 255, g = 245, b = 210;
      for (int ridge = 0; ridge < 3; ++ridge) {
        // At height 800 the ridges lie around 400, 496 and 592, each swinging 48 pixels. Later
        // ones paint over earlier ones.
        const double top = height * (0.5 + 0.12 * ridge) + height * 0.06 * std::sin(x * (0.004 + 0.002 * ridge) + shade * 5 + ridge);
        if (y > top) r = 40 + 30 * ridge, g = 50 + 25 * ridge + 40 * shade, b = 80 - 15 * ridge;
      }
      bitmap.SetPixel(x, y, ARGB(255, Channel(r), Channel(g), Channel(b)));
    }
  }
  return bitmap;
}

class ScreenshotTest : public ViewerTest {
protected:
  void Photo(const std::string& name, int width, int height, double shade)
  {
    const TBitmap32 picture = Scene(width, height, shade);
    SaveJpeg(picture, Root() + "Images/" + name, 85);
    MakeThumbnailFile(picture, name, Root() + "Images/", Root() + "Thumbs/");
  }
};

TEST_F(ScreenshotTest, ViewerShowsAnAlbumOfADisc)
{
  // The zeros only fill the size fields before the notes; the Photo calls set the real sizes.
  const std::vector<TDiscAlbum> albums = {
      {"Autumn in the hills",
       {{"ridge.jpg", "Ridges at dusk", 0, 0, {"Taken from the old fire tower,", " a few minutes after sunset."}},
        {"valley.jpg", "The valley"},
        {"pass.jpg", "Crossing the pass"}}},
      {"Coast", {{"cliffs.jpg", "Cliffs"}}}};
  Photo("ridge.jpg", 1200, 800, 0.1);
  Photo("valley.jpg", 1200, 800, 0.5);
  Photo("pass.jpg", 600, 800, 0.8);
  Photo("cliffs.jpg", 1200, 800, 0.3);
  WriteFile("Albums.dat", ListBytes(albums));
  WriteFile("title.txt", "Holiday 2004\r\n");
  CreateForm();
  Form->resize(1000, 680);
  QApplication::processEvents();

  EXPECT_EQ(Form->windowTitle(), "Holiday 2004");
  EXPECT_EQ(Form->ThumbCount(), 3);
  EXPECT_EQ(Form->FImgView->Bitmap().Width(), 1200);
  const QImage shot = Form->grab().toImage();
  // A grab is in device pixels: at a ratio of 2, 1000x680 gives 2000x1360.
  ASSERT_EQ(shot.size(), Form->size() * Form->devicePixelRatio());
  if (const char* path = std::getenv("PV_SCREENSHOT")) {
    EXPECT_TRUE(shot.save(path));
  }
}

} // namespace
} // namespace pv::viewer
