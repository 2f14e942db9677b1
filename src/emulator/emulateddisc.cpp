/*
 * Models a recordable disc as a data file plus a small text file of track and session state.
 * Sequential media grow an open track at OpenStart, which CloseTrack and CloseSession turn into
 * closed entries, while random-access media track just the highest block written. WriteBlocks
 * changes the data file and the counters in memory; the caller has to call Save afterwards to make
 * the counters last. The constructor runs Load, which clears Readable when the state makes no
 * sense.
 */
#include "emulator/emulateddisc.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/ospath.h"

namespace pv {

namespace {

// On a CD, the lead-out of a closed session (6750 blocks after the first session, 2250 after
// later ones), the lead-in of the next (4500) and its first track's pre-gap (150).
constexpr uint32_t CDFirstSessionGap = 6750 + 4500 + 150;
// The sums are 11400 blocks after the first session and 6900 after each later one.
constexpr uint32_t CDLaterSessionGap = 2250 + 4500 + 150;

// Capacity counts 2048-byte blocks.
struct TMediaInfo {
  TEmulatedMedia Media;
  const char* Name;
  uint16_t Profile;
  uint32_t Capacity;
  uint16_t BaseSpeed, MaxReadSpeed, MaxWriteSpeed;
};

constexpr TMediaInfo MediaTable[] = {
    {TEmulatedMedia::CDR, "cd-r", 0x0009, 359849, 176, 8467, 7056},          // 48x read, 40x write
    {TEmulatedMedia::CDRW, "cd-rw", 0x000A, 359849, 176, 8467, 4234},        // 24x write
    {TEmulatedMedia::DVDR, "dvd-r", 0x0011, 2298496, 1385, 22160, 22160},    // 16x
    {TEmulatedMedia::DVDPlusRW, "dvd+rw", 0x001A, 2295104, 1385, 22160, 11080},  // 8x write
    {TEmulatedMedia::DVDRAM, "dvd-ram", 0x0012, 2236704, 1385, 6925, 6925},  // 5x
};

const TMediaInfo& InfoOf(TEmulatedMedia Media) {
  for (const TMediaInfo& info : MediaTable)
    if (info.Media == Media) return info;
  // A value without a row gets the first row, so the order of the table matters for that case.
  return MediaTable[0];
}

}  // namespace

bool IsCDMedia(TEmulatedMedia Media) { return Media == TEmulatedMedia::CDR || Media == TEmulatedMedia::CDRW; }

bool IsRandomAccessMedia(TEmulatedMedia Media) {
  return Media == TEmulatedMedia::DVDPlusRW || Media == TEmulatedMedia::DVDRAM;
}

uint16_t ProfileOf(TEmulatedMedia Media) { return InfoOf(Media).Profile; }
uint32_t CapacityOf(TEmulatedMedia Media) { return InfoOf(Media).Capacity; }
const char* MediaName(TEmulatedMedia Media) { return InfoOf(Media).Name; }
uint16_t BaseSpeedOf(TEmulatedMedia Media) { return InfoOf(Media).BaseSpeed; }
uint16_t MaxReadSpeedOf(TEmulatedMedia Media) { return InfoOf(Media).MaxReadSpeed; }
uint16_t MaxWriteSpeedOf(TEmulatedMedia Media) { return InfoOf(Media).MaxWriteSpeed; }

// The comparison is exact and case-sensitive, and Media keeps its value when no name matches.
bool ParseMediaName(const std::string& Name, TEmulatedMedia& Media) {
  for (const TMediaInfo& info : MediaTable) {
    if (Name == info.Name) {
      Media = info.Media;
      return true;
    }
  }
  return false;
}

TEmulatedDisc::TEmulatedDisc(TEmulatedMedia MediaKind, std::string File)
    : Media(MediaKind), DiscFile(std::move(File)) {
  // A media line in the state file replaces the kind passed in.
  Load();
}

// A blank CD-R has 359849 - 2 = 359847 free blocks. The comparison with end keeps the unsigned
// subtraction from wrapping.
uint32_t TEmulatedDisc::FreeBlocks() const {
  if (Finalized) return 0;
  if (IsRandomAccessMedia(Media)) return Capacity() - RandomEnd;
  // The track's run-out must fit before the last possible lead-out too.
  const uint32_t end = Capacity() - RunOutBlocks();
  return NextWritable() < end ? end - NextWritable() : 0;
}

bool TEmulatedDisc::SessionInProgress() const {
  // Sessions counts closed sessions, so a last track with a higher number belongs to one still
  // open.
  return OpenBlocks != 0 || Reserved != 0 || (!Tracks.empty() && Tracks.back().Session > Sessions);
}

bool TEmulatedDisc::WriteBlocks(uint32_t Lba, const uint8_t* Data, uint32_t Blocks) {
  std::fstream file(NativePath(DiscFile), std::ios::in | std::ios::out | std::ios::binary);
  if (!file.is_open()) file.open(DiscFile, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
  if (!file.is_open()) return false;
  // The offset needs 64 bits: a full DVD-R ends at 2298496 * 2048 = 4707319808 bytes.
  file.seekp(std::streamoff(Lba) * BlockSize);
  file.write(reinterpret_cast<const char*>(Data), std::streamsize(Blocks) * BlockSize);
  // Closing before the test brings errors of the final buffer flush into fail().
  file.close();
  if (file.fail()) return false;
  if (IsRandomAccessMedia(Media)) {
    RandomEnd = std::max(RandomEnd, Lba + Blocks);
  } else {
    // This assumes Lba was the next writable block, which TEmulatedDrive::Write checks beforehand.
    OpenBlocks += Blocks;
  }
  return true;
}

// The next track starts after the run-out: 1000 blocks written at 0 on a CD move OpenStart to
// 1002. An open track without data leaves no entry.
void TEmulatedDisc::CloseTrack() {
  if (OpenBlocks == 0) return;
  Tracks.push_back({OpenStart, OpenBlocks, uint16_t(Sessions + 1)});
  OpenStart += Length(Tracks.back());
  OpenBlocks = 0;
  Reserved = 0;
}

void TEmulatedDisc::CloseSession(bool Appendable) {
  CloseTrack();
  ++Sessions;
  // After that 1002-block first session, the next track on a CD starts at 1002 + 11400 = 12402.
  // DVDs get no gap.
  if (Appendable && IsCDMedia(Media)) OpenStart += Sessions == 1 ? CDFirstSessionGap : CDLaterSessionGap;
  // Without room for another session's lead-in the disc is closed.
  Finalized = !Appendable || OpenStart >= Capacity();
  // Load rejects an OpenStart beyond the capacity, so the value is clamped before it can be saved.
  OpenStart = std::min(OpenStart, Capacity());
}

// A quick erase forgets the tracks but leaves the old data in the disc file; a full one also
// truncates that file.
bool TEmulatedDisc::Erase(bool Full) {
  Tracks.clear();
  Sessions = 0;
  Finalized = false;
  OpenStart = OpenBlocks = RandomEnd = Reserved = 0;
  if (Full) {
    std::ofstream file(NativePath(DiscFile), std::ios::binary | std::ios::trunc);
    if (!file) return false;
  }
  return Save();
}

bool TEmulatedDisc::Save() const {
  std::ofstream out(NativePath(DiscFile + ".state"), std::ios::binary | std::ios::trunc);
  // The media line comes first because Load checks the track lines against a capacity that depends
  // on it.
  out << "media " << MediaName(Media) << "\n"
      << "sessions " << Sessions << "\n"
      << "finalized " << (Finalized ? 1 : 0) << "\n"
      << "open " << OpenStart << " " << OpenBlocks << "\n"
      << "random " << RandomEnd << "\n"
      << "reserved " << Reserved << "\n"
      << "format " << int(Format) << "\n";
  for (const TEmulatedTrack& track : Tracks)
    out << "track " << track.Start << " " << track.Blocks << " " << track.Session << "\n";
  return bool(out.flush());
}

void TEmulatedDisc::Load() {
  std::ifstream in(NativePath(DiscFile + ".state"), std::ios::binary);
  if (!in) return;  // a disc never written is blank
  std::string line;
  uint32_t previousEnd = 0;
  while (Readable && std::getline(in, line)) {
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    if (key.empty()) continue;
    if (key == "media") {
      std::string name;
      fields >> name;
      Readable = ParseMediaName(name, Media);
    } else if (key == "sessions") {
      fields >> Sessions;
    } else if (key == "finalized") {
      int value = 0;
      fields >> value;
      Finalized = value != 0;
    } else if (key == "open") {
      fields >> OpenStart >> OpenBlocks;
    } else if (key == "random") {
      fields >> RandomEnd;
    } else if (key == "reserved") {
      fields >> Reserved;
    } else if (key == "format") {
      int value = 0;
      fields >> value;
      // The range is tested before the number is cast to the enum.
      Readable = value >= 0 && value <= 3;
      // A format still running when its drive let go of the disc stopped there.
      Format = value == 2 ? TBackgroundFormat::Stopped : TBackgroundFormat(value);
    } else if (key == "formatted") {  // kept by earlier versions: 1 once formatted
      int value = 0;
      fields >> value;
      if (value != 0) Format = TBackgroundFormat::Complete;
    } else if (key == "track") {
      TEmulatedTrack track;
      fields >> track.Start >> track.Blocks >> track.Session;
      // Blocks is compared with the capacity first, so the subtraction that follows cannot wrap.
      // Tracks may not overlap or run backwards.
      Readable = bool(fields) && track.Start >= previousEnd && track.Blocks <= Capacity() &&
                 track.Start <= Capacity() - track.Blocks;
      previousEnd = track.Start + track.Blocks;
      Tracks.push_back(track);
      continue;
    } else {
      Readable = false;
    }
    Readable = Readable && !fields.fail();
  }
  // Discs written before formatting was kept were formatted by writing them.
  if (Format == TBackgroundFormat::None && RandomEnd > 0) Format = TBackgroundFormat::Complete;
  // Everything must lie on the disc, in order.
  Readable = Readable && OpenStart >= previousEnd && OpenStart <= Capacity() &&
             OpenBlocks <= Capacity() - OpenStart && RandomEnd <= Capacity() &&
             Reserved <= Capacity() - OpenStart;
}

} // namespace pv
