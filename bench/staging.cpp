// Staging a disc of a large collection: the names, the album list, the album script and the
// image header, without the photos' bytes (the files are tiny, so what is measured is the CPU
// beyond reading them).
// Budget: a disc of 25,000 photos staged and its header built in at most 2 s of CPU
// (BM_StageDisc/25000); a disc of a few photos chosen from a folder of 20,000, whose names share
// their first letters as the organizer's date names do, in time that grows with the photos
// chosen, not with the folder (BM_StageChosen); 8.3 aliases of 20,000 such names in linear
// time (BM_ShortNames).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cdcreate/staging.h"
#include "iso/isoimage.h"
#include "platform/shortname.h"

using namespace pv;

namespace fs = std::filesystem;

namespace {

constexpr int FolderPhotos = 25000;

// "2026121800042.jpg": the organizer's own names, which share their first eight letters.
std::string DateName(int i)
{
  std::string number = std::to_string(i);
  return "20261218" + std::string(5 - std::min<size_t>(5, number.size()), '0') + number + ".jpg";
}

// A base folder made once per run under the temporary folder, removed when the run ends.
struct TCollection {
  fs::path Path = fs::temp_directory_path() / "pvbench-staging";
  std::string Images, Thumbs, Viewer;

  TCollection()
  {
    fs::remove_all(Path);
    fs::create_directories(Path / "Images");
    fs::create_directories(Path / "Thumbs");
    fs::create_directories(Path / "Resources" / "web" / "viewer");
    Images = (Path / "Images").string() + "/";
    Thumbs = (Path / "Thumbs").string() + "/";
    Viewer = (Path / "Resources" / "Albumscope").string();
    for (int i = 0; i < FolderPhotos; ++i) {
      std::ofstream(Images + DateName(i)) << "image";
      std::ofstream(Thumbs + DateName(i)) << "thumb";
    }
    for (const char* file : {"Albumscope", "web/index.html", "web/viewer/viewer.js", "web/viewer/viewer.css"})
      std::ofstream(Path / "Resources" / file) << "x";
  }
  ~TCollection() { fs::remove_all(Path); }
};

const TCollection& Collection()
{
  static const TCollection collection;
  return collection;
}

// Albums of 100 photos each, photos 0 to count - 1 of the folder, with a line of notes each.
std::vector<std::unique_ptr<TAlbum>> Albums(int count)
{
  std::vector<std::unique_ptr<TAlbum>> albums;
  for (int i = 0; i < count; ++i) {
    if (i % 100 == 0) {
      albums.push_back(std::make_unique<TAlbum>());
      albums.back()->Title = "Album " + std::to_string(i / 100);
    }
    auto photo = std::make_unique<TPhoto>();
    photo->ImageFile = DateName(i);
    photo->Caption = "Photo " + std::to_string(i);
    photo->SetNotes({"Taken on the way home."});
    albums.back()->AddPhoto(std::move(photo));
  }
  return albums;
}

void Stage(benchmark::State& state, int photos)
{
  const TCollection& collection = Collection();
  const auto albums = Albums(photos);
  std::vector<const TAlbum*> chosen;
  for (const auto& album : albums) chosen.push_back(album.get());
  for (auto _ : state) {
    TIsoImage image;
    TStagingFolder folder;
    StageCDContents(image, folder, {"Holiday", collection.Viewer, collection.Images, collection.Thumbs, chosen});
    image.BuildHeader(0);
    benchmark::DoNotOptimize(image.TotalSectors());
  }
  state.SetComplexityN(photos);
}

void BM_StageDisc(benchmark::State& state) { Stage(state, static_cast<int>(state.range(0))); }
BENCHMARK(BM_StageDisc)->Arg(25000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StageChosen(benchmark::State& state) { Stage(state, static_cast<int>(state.range(0))); }
BENCHMARK(BM_StageChosen)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_ShortNames(benchmark::State& state)
{
  std::vector<std::string> names;
  for (int i = 0; i < state.range(0); ++i) names.push_back(DateName(i));
  for (auto _ : state) benchmark::DoNotOptimize(MakeShortNames(names));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ShortNames)->RangeMultiplier(4)->Range(1250, 20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

} // namespace

BENCHMARK_MAIN();
