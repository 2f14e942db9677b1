#pragma once
// The recovery journal: the whole album tree as it stood while unsaved, kept beside the
// collection so that a crash between two saves loses nothing. The album files stay untouched
// until the user saves.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/album.h"

namespace pv {

struct TJournal {
  int64_t Time = 0;      // when written, seconds since the epoch
  std::string AlbumDir;  // the Albums folder of the collection it belongs to
  TAlbumList Albums;     // in tree order, each with its photos
};

// "PVRJ", version, a checksum of what follows it, the time, the folder, then every album
// record behind a 64-bit length.
std::string JournalBytes(const TJournal& journal);
// The same from the albums' records, each as TAlbum::ToBytes makes it.
std::string JournalBytes(int64_t time, const std::string& albumDir, const std::vector<std::string>& records);

// The journal, or nothing when bytes are not one whole, undamaged journal of this version.
std::optional<TJournal> ParseJournal(std::string_view bytes);

// FNV-1a over bytes: the checksum of the part after the checksum field.
uint32_t JournalChecksum(std::string_view bytes);

} // namespace pv
