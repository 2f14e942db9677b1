// Reading an album whose photo has a 20 MB notes field, and the heap it takes at its peak.
// Budget: parsing stays within a small constant factor of the input (at most 3 x its size).
#include "model/album.h"
#include "model/bytes.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include <malloc.h>

namespace {

std::atomic<size_t> Live{0}, Peak{0};

void* Counted(size_t size)
{
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  const size_t now = Live += malloc_usable_size(p);
  for (size_t peak = Peak; now > peak && !Peak.compare_exchange_weak(peak, now);) {}
  return p;
}

void Uncounted(void* p)
{
  if (!p) return;
  Live -= malloc_usable_size(p);
  std::free(p);
}

// An album record with one photo whose notes are short lines, the worst case for a reader that
// keeps a string per line.
std::string AlbumWithNotes(size_t bytes)
{
  std::string notes;
  notes.reserve(bytes);
  while (notes.size() + 3 <= bytes) notes += "x\r\n";
  pv::TAlbum album;
  album.Title = "Notes";
  auto photo = std::make_unique<pv::TPhoto>();
  photo->ImageFile = "a.jpg";
  album.AddPhoto(std::move(photo));
  std::string record = album.ToBytes();
  // The notes length and text are the record's last field.
  record.resize(record.size() - 8);
  pv::TByteWriter tail;
  tail.WriteI64(static_cast<int64_t>(notes.size()));
  return record + tail.Bytes() + notes;
}

void BM_ParseAlbumWith20MBNotes(benchmark::State& state)
{
  const std::string record = AlbumWithNotes(20 << 20);
  double factor = 0;
  for (auto _ : state) {
    const size_t before = Live;
    Peak = before;
    {
      pv::TAlbum album;
      album.LoadFromBytes(record);
      benchmark::DoNotOptimize(album.Project.Photo(0));
    }
    factor = double(Peak - before) / double(record.size());
  }
  state.counters["peak_heap_per_input_byte"] = factor;
}
BENCHMARK(BM_ParseAlbumWith20MBNotes)->Unit(benchmark::kMillisecond);

} // namespace

void* operator new(size_t size) { return Counted(size); }
void* operator new[](size_t size) { return Counted(size); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, size_t) noexcept { Uncounted(p); }

BENCHMARK_MAIN();
