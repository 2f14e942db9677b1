// The web viewer's album script for a photo with many long lines of notes (500 to 2,000 lines
// of 1,000 characters). Budget: time linear in the notes, so each doubling at most about
// doubles the time (the complexity fit below reports O(N)).
#include "webviewer/albumscript.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

void BM_AlbumScriptWithLongNotes(benchmark::State& state)
{
  pv::TAlbum album;
  album.Title = "Notes";
  auto photo = std::make_unique<pv::TPhoto>();
  photo->ImageFile = "a.jpg";
  photo->SetNotes(std::vector<std::string>(static_cast<size_t>(state.range(0)), std::string(1000, 'x')));
  album.AddPhoto(std::move(photo));
  for (auto _ : state) benchmark::DoNotOptimize(pv::AlbumScripts("Disc", {&album}));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AlbumScriptWithLongNotes)->Arg(500)->Arg(1000)->Arg(2000)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
