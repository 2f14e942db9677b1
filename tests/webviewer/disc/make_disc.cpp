// Makes the discs that the browser test and its benchmark open: a collection made with the
// organizer's own code (photos, organizer thumbnails, album records), staged and written into
// an ISO image by the disc engine, as "&Write CD" does with "Create ISO File" ticked.
//
// Usage: make_disc VIEWER_FILE OUT_FOLDER [--big ALBUMS [THUMB_EDGE]]
// writes OUT_FOLDER/collection and OUT_FOLDER/disc.iso. Without --big: four small albums with
// awkward texts and names. With it: albums of the sizes in ALBUMS ("100,5000,80x248": one of
// 100 photos, one of 5,000, 248 of 80), every photo the same small picture under its own name;
// THUMB_EDGE gives the collection square thumbnails of that many pixels instead of the
// organizer's own (the staging shrinks them for the disc).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "burner/dispatcherqueue.h"
#include "cdcreate/discwriter.h"
#include "imaging/exif.h"
#include "imaging/jpegfile.h"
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
  const char* Taken = nullptr;  // EXIF date, "YYYY:MM:DD HH:MM:SS"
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
    TJpegSegments exif;
    if (shot.Taken) exif.push_back({0xE1, MakeExif({{eiExif, 0x9003, 2, std::string(shot.Taken, 20), {}}}, false)});
    SaveJpeg(image, images + shot.Name, 85, exif);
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

using TAlbums = std::vector<std::unique_ptr<TAlbum>>;

// Three albums and one more sharing a photo: markup in texts, a title stored in the Windows code
// page, one with a right-to-left override, names with a space, a non-ASCII letter and "#%&".
TAlbums SmallAlbums(const std::string& images, const std::string& thumbs)
{
  TAlbums albums;
  albums.push_back(MakeAlbum("Seaside",
                             {{"sunrise.jpg", 1600, 1067, 0xFFFF9A50, 0xFF1D5FA0, "<img src=x onerror=alert(1)>",
                               {"First line", "Second line"}, "2004:07:14 18:30:00"},
                              {"Bl\xC3\xA5 hav 2.jpg", 900, 1200, 0xFF7FB8F0, 0xFF0E4A7A, "Blue water", {}},
                              {"dunes.jpg", 1600, 900, 0xFFF0D090, 0xFFC09050, "Dunes", {"Windy."}}},
                             images, thumbs));
  albums.push_back(MakeAlbum("Nothing yet", {}, images, thumbs));
  albums.push_back(MakeAlbum("Caf\xE9 M\xFCller \x96 Sommer",
                             {{"leaves.jpg", 1200, 900, 0xFFB0C8E0, 0xFF8A4A10, "Leaves", {}},
                              {"100% & more #1.jpg", 800, 600, 0xFFA0A0F0, 0xFF305030, "</p><b>bold</b>",
                               {"<script>alert(2)</script>"}}},
                             images, thumbs));
  albums.push_back(std::make_unique<TAlbum>());
  albums.back()->Title = "\xE2\x80\xAEReversed";
  albums.back()->AddPhoto(std::make_unique<TPhoto>(*albums[2]->Project.Photo(0)));
  return albums;
}

// Albums of the sizes given, every photo a link to the same two files.
TAlbums BigAlbums(const std::string& sizes, int thumbEdge, const std::string& images, const std::string& thumbs)
{
  const TBitmap32 picture = Scene({"", 320, 240, 0xFF7FB8F0, 0xFF0E4A7A, "", {}});
  SaveJpeg(picture, images + "picture.jpg", 85);
  TThumbSizes bytes = MakeThumbnailFile(picture, "picture.jpg", images, thumbs);
  if (thumbEdge > 0) {
    SaveJpeg(Scene({"", thumbEdge, thumbEdge, 0xFFFF9A50, 0xFF1D5FA0, "", {}}), thumbs + "picture.jpg", 85);
    bytes.ThumbSize = static_cast<int32_t>(fs::file_size(thumbs + "picture.jpg"));
  }
  TAlbums albums;
  int photo = 0;
  for (size_t at = 0; at < sizes.size();) {
    size_t end = sizes.find(',', at);
    if (end == std::string::npos) end = sizes.size();
    const std::string part = sizes.substr(at, end - at);
    const size_t times = part.find('x');
    const int count = std::stoi(part.substr(0, times));
    const int repeat = times == std::string::npos ? 1 : std::stoi(part.substr(times + 1));
    for (int r = 0; r < repeat; ++r) {
      auto album = std::make_unique<TAlbum>();
      album->Title = "Album " + std::to_string(albums.size() + 1);
      for (int i = 0; i < count; ++i) {
        const std::string name = "p" + std::to_string(++photo) + ".jpg";
        fs::create_hard_link(images + "picture.jpg", images + name);
        fs::create_hard_link(thumbs + "picture.jpg", thumbs + name);
        auto entry = std::make_unique<TPhoto>();
        entry->ImageFile = name;
        entry->Caption = "Photo " + std::to_string(i + 1);
        entry->ImageSize = static_cast<uint32_t>(bytes.ImageSize);
        entry->ThumbSize = static_cast<uint32_t>(bytes.ThumbSize);
        album->AddPhoto(std::move(entry));
      }
      albums.push_back(std::move(album));
    }
    at = end + 1;
  }
  return albums;
}

} // namespace

int main(int argc, char** argv)
{
  const bool big = argc >= 5 && std::string(argv[3]) == "--big";
  if (argc != 3 && !(big && argc <= 6)) {
    std::fprintf(stderr, "Usage: make_disc VIEWER_FILE OUT_FOLDER [--big ALBUMS [THUMB_EDGE]]\n");
    return 2;
  }
  try {
    const fs::path out = argv[2];
    fs::remove_all(out);
    const std::string images = (out / "collection" / "Images").string() + "/";
    const std::string thumbs = (out / "collection" / "Albums" / "Thumbs").string() + "/";
    fs::create_directories(images);
    fs::create_directories(thumbs);
    const TAlbums albums = big ? BigAlbums(argv[4], argc == 6 ? std::atoi(argv[5]) : 0, images, thumbs)
                               : SmallAlbums(images, thumbs);
    std::vector<const TAlbum*> list;
    for (const auto& album : albums) list.push_back(album.get());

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
    writer.Prepare({"Summer & <Friends>", argv[1], images, thumbs, list}, true, false);
    writer.StartImageFile((out / "disc.iso").string());
    while (!done) dispatcher.RunPending(std::chrono::milliseconds(200));
    if (failed) throw std::runtime_error(result);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_disc: %s\n", error.what());
    return 1;
  }
}
