// Makes the disc that the browser test opens: a collection of three albums made with the
// organizer's own code (photos, organizer thumbnails, album records), staged and written into
// an ISO image by the disc engine, as "&Write CD" does with "Create ISO File" ticked.
//
// Usage: make_disc VIEWER_FILE OUT_FOLDER   (writes OUT_FOLDER/collection and OUT_FOLDER/disc.iso)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "burner/dispatcherqueue.h"
#include "cdcreate/discwriter.h"
#include "imaging/thumbfile.h"

using namespace pv;
namespace fs = std::filesystem;

namespace {

struct TShot {
  const char* Name;
  int Width, Height;
  TColor32 Sky, Ground;
  const char* Caption;
  std::vector<std::string> Notes;
};

// A horizon with a sun, so the screenshot shows photos rather than flat colours.
TBitmap32 Scene(const TShot& shot)
{
  TBitmap32 bitmap(shot.Width, shot.Height);
  const int horizon = shot.Height * 3 / 5;
  const double sunX = shot.Width * 0.7, sunY = horizon * 0.6, sunR = shot.Height / 9.0;
  for (int y = 0; y < shot.Height; ++y) {
    const bool sky = y < horizon;
    const double t = sky ? double(y) / horizon : double(y - horizon) / (shot.Height - horizon);
    const TColor32 base = sky ? shot.Sky : shot.Ground;
    const auto channel = [&](int shift) {
      const double c = ((base >> shift) & 0xFF) * (sky ? 0.55 + 0.45 * t : 1.0 - 0.5 * t);
      return static_cast<TColor32>(std::lround(std::fmin(255.0, c))) << shift;
    };
    const TColor32 row = 0xFF000000 | channel(16) | channel(8) | channel(0);
    for (int x = 0; x < shot.Width; ++x) {
      const bool sun = sky && std::hypot(x - sunX, y - sunY) < sunR;
      bitmap.SetPixel(x, y, sun ? 0xFFFFF2B0 : row);
    }
  }
  return bitmap;
}

std::unique_ptr<TAlbum> MakeAlbum(const std::string& title, const std::vector<TShot>& shots, const std::string& images,
                                  const std::string& thumbs)
{
  auto album = std::make_unique<TAlbum>();
  album->Title = title;
  for (const TShot& shot : shots) {
    const TBitmap32 image = Scene(shot);
    SaveJpeg(image, images + shot.Name, 85);
    const TThumbSizes sizes = MakeThumbnailFile(image, shot.Name, images, thumbs);
    auto photo = std::make_unique<TPhoto>();
    photo->ImageFile = shot.Name;
    photo->Caption = shot.Caption;
    photo->SetNotes(shot.Notes);
    photo->ImageSize = static_cast<uint32_t>(sizes.ImageSize);
    photo->ThumbSize = static_cast<uint32_t>(sizes.ThumbSize);
    album->AddPhoto(std::move(photo));
  }
  return album;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 3) {
    std::fprintf(stderr, "Usage: make_disc VIEWER_FILE OUT_FOLDER\n");
    return 2;
  }
  try {
    const fs::path out = argv[2];
    fs::remove_all(out);
    const std::string images = (out / "collection" / "Images").string() + "/";
    const std::string thumbs = (out / "collection" / "Albums" / "Thumbs").string() + "/";
    fs::create_directories(images);
    fs::create_directories(thumbs);

    const auto seaside = MakeAlbum("Seaside",
                                   {{"sunrise.jpg", 1600, 1067, 0xFFFF9A50, 0xFF1D5FA0, "<img src=x onerror=alert(1)>",
                                     {"First line", "Second line"}},
                                    {"Bl\xC3\xA5 hav 2.jpg", 900, 1200, 0xFF7FB8F0, 0xFF0E4A7A, "Blue water", {}},
                                    {"dunes.jpg", 1600, 900, 0xFFF0D090, 0xFFC09050, "Dunes", {"Windy."}}},
                                   images, thumbs);
    const auto empty = MakeAlbum("Nothing yet", {}, images, thumbs);
    const auto autumn =
        MakeAlbum("Autumn", {{"leaves.jpg", 1200, 900, 0xFFB0C8E0, 0xFF8A4A10, "Leaves", {}}}, images, thumbs);

    TDiscBurner burner;
    TQueueDispatcher dispatcher;
    TDiscWriter writer(burner, dispatcher);
    std::string result;
    bool done = false, failed = false;
    writer.OnDone = [&](const std::string& text, bool writeFailed) {
      result = text;
      failed = writeFailed;
      done = true;
    };
    writer.Prepare({"Summer & <Friends>", argv[1], images, thumbs, {seaside.get(), empty.get(), autumn.get()}}, true,
                   false);
    writer.StartImageFile((out / "disc.iso").string());
    while (!done) dispatcher.RunPending(std::chrono::milliseconds(200));
    if (failed) throw std::runtime_error(result);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_disc: %s\n", error.what());
    return 1;
  }
}
