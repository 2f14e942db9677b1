#pragma once
// The disc in an emulated recorder: its media, the tracks and sessions recorded on it and
// the blocks written so far. The user data of block n sits at offset n * 2048 of the disc
// file, so a closed single-session disc file is the ISO image itself; the rest of the state
// lives in "<disc file>.state".

#include <cstdint>
#include <string>
#include <vector>

namespace pv {

enum class TEmulatedMedia { CDR, CDRW, DVDR, DVDPlusRW, DVDRAM };

bool IsCDMedia(TEmulatedMedia Media);
// Rewritable media written at any address instead of at a next writable address.
bool IsRandomAccessMedia(TEmulatedMedia Media);
uint16_t ProfileOf(TEmulatedMedia Media);
uint32_t CapacityOf(TEmulatedMedia Media);
// Speeds in kB/s: 1x of the medium, and the fastest a drive reads and writes it.
uint16_t BaseSpeedOf(TEmulatedMedia Media);
uint16_t MaxReadSpeedOf(TEmulatedMedia Media);
uint16_t MaxWriteSpeedOf(TEmulatedMedia Media);
// "cd-r", "cd-rw", "dvd-r", "dvd+rw", "dvd-ram"; false for anything else.
bool ParseMediaName(const std::string& Name, TEmulatedMedia& Media);
const char* MediaName(TEmulatedMedia Media);

// Background format of a DVD+RW, as READ DISC INFORMATION reports it.
enum class TBackgroundFormat : uint8_t { None = 0, Stopped = 1, Running = 2, Complete = 3 };

struct TEmulatedTrack {
  uint32_t Start = 0;
  uint32_t Blocks = 0;  // recorded blocks, without the run-out
  uint16_t Session = 0;
};

class TEmulatedDisc {
 public:
  static constexpr uint32_t BlockSize = 2048;

  TEmulatedDisc(TEmulatedMedia Media, std::string DiscFile);

  TEmulatedMedia Media;
  std::string DiscFile;
  std::vector<TEmulatedTrack> Tracks;  // closed tracks, in order
  uint16_t Sessions = 0;               // closed sessions
  bool Finalized = false;              // no further session may be added
  uint32_t OpenStart = 0;              // start of the open (invisible) track
  uint32_t OpenBlocks = 0;             // blocks written into the open track
  uint32_t RandomEnd = 0;              // random-access media: end of the highest write
  uint32_t Reserved = 0;               // blocks reserved for the open track (RESERVE TRACK), 0: none
  bool Readable = true;                // false when the state file could not be understood
  TBackgroundFormat Format = TBackgroundFormat::None;  // DVD+RW

  // DVD-RAM always is; a DVD+RW once FORMAT UNIT has begun its format.
  bool Formatted() const { return Media == TEmulatedMedia::DVDRAM || Format != TBackgroundFormat::None; }

  uint32_t Capacity() const { return CapacityOf(Media); }
  // A CD track written at once ends in 2 run-out blocks: counted in its length, never readable.
  uint32_t RunOutBlocks() const { return IsCDMedia(Media) ? 2 : 0; }
  uint32_t Length(const TEmulatedTrack& Track) const { return Track.Blocks + RunOutBlocks(); }
  uint32_t NextWritable() const { return OpenStart + OpenBlocks; }
  uint32_t FreeBlocks() const;
  bool Blank() const { return Tracks.empty() && OpenBlocks == 0 && RandomEnd == 0 && Reserved == 0; }
  // Tracks of the session not yet closed (closed tracks plus written or reserved open track).
  bool SessionInProgress() const;

  // Writes whole blocks at Lba into the disc file; false when the file cannot be written.
  bool WriteBlocks(uint32_t Lba, const uint8_t* Data, uint32_t Blocks);
  void CloseTrack();
  // Closes the session in progress; Appendable leaves room for another.
  void CloseSession(bool Appendable);
  // Blanks a rewritable disc; a full blank also clears every block it held.
  bool Erase(bool Full);

  bool Save() const;

 private:
  void Load();
};

} // namespace pv
