/*
 * Adds up the sectors a disc needs and words used and remaining space for display.
 */
#include "cdcreate/space.h"

#include <cstdio>

#include "webviewer/albumscript.h"

namespace pv {

uint32_t BaseSectorsFor(int64_t viewerBytes)
{
  return static_cast<uint32_t>(SectorsFor(viewerBytes) + 1);
}

int64_t LayoutSectors(uint32_t baseSectors, const std::vector<const TAlbum*>& albums)
{
  int64_t used = baseSectors + AlbumScriptSectors(albums);
  for (const TAlbum* album : albums) used += album->Sectors();
  return used;
}

std::string MegabytesText(int64_t sectors)
{
  char text[64];
  // Multiplied out to bytes before dividing: 333000 sectors are 681984000 bytes, shown as
  // "650.39".
  std::snprintf(text, sizeof text, "%3.2f", static_cast<double>(sectors * SectorSize) / 1024 / 1024);
  return text;
}

std::string UsedText(int64_t usedSectors)
{
  return "Used: " + MegabytesText(usedSectors) + " MB";
}

std::string AvailableText(int64_t capacitySectors, int64_t usedSectors)
{
  // Goes negative once the albums outgrow the disc, showing by how much.
  return "Available: " + MegabytesText(capacitySectors - usedSectors) + " MB";
}

} // namespace pv
