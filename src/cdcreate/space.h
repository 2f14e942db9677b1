#pragma once
// Disc space as the CD window accounts it: counts of 2048-byte sectors, shown in megabytes.
#include <cstdint>
#include <string>
#include <vector>

#include "model/album.h"

namespace pv {

// The capacity taken when the disc cannot be measured: a 650 MB CD-R.
constexpr uint32_t AssumedCapacity = 333000;

// Sectors of a disc of the given size in megabytes (1048576 bytes each).
constexpr uint32_t CapacityForMegabytes(uint32_t megabytes) { return megabytes * 512; }

// What every disc needs before any album: the viewer in whole sectors, plus one.
uint32_t BaseSectorsFor(int64_t viewerBytes);

// The base, the web viewer's album script and every album's sectors.
int64_t LayoutSectors(uint32_t baseSectors, const std::vector<const TAlbum*>& albums);

// "%3.2f" of the sectors in megabytes; negative counts show as negative figures.
std::string MegabytesText(int64_t sectors);

std::string UsedText(int64_t usedSectors);
std::string AvailableText(int64_t capacitySectors, int64_t usedSectors);

} // namespace pv
