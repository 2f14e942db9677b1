#pragma once
// An ISO 9660 image with a Joliet tree, built from a TDiscLayout: every sector number is
// assigned first, then the header (system area, volume descriptors, path tables and the
// directory records) is written into HeaderStream. File data follows the header.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "iso/isotime.h"
#include "iso/layout.h"
#include "platform/sector.h"

namespace pv {

// An image shorter than this many sectors is written, and counted, as this many.
constexpr int64_t MinimumImageSectors = 300;

class TIsoImage : public TDiscLayout {
 public:
  std::string IdVolume, IdSystem, IdVolumeSet, IdPublisher, IdPreparer, IdApplication;
  std::string FileCopyright, FileAbstract, FileBibliographic;
  TIsoDateTime DateCreation, DateModification, DateEffective, DateExpiration;
  bool JolietFileSystem = true;
  bool WritePostGap = true;

  // Everything before FirstFileSector, once built; the write consumes it.
  std::vector<uint8_t> HeaderStream;
  // Absolute disc sectors.
  uint32_t StartSector = 0;
  int64_t FirstFileSector = 0;
  int64_t EndSector = 0;

  void ResetLayout(int MaxFiles, int MaxDirs);
  // Names, orders, allocates and writes the header of an image starting at disc sector Start.
  void BuildHeader(uint32_t Start);
  // Size in sectors, at least MinimumImageSectors when WritePostGap is set.
  int64_t TotalSectors() const;
  // The directories in path-table order (level order, siblings by ShortName).
  const std::vector<TDEntry*>& PathTableOrder() const { return FPathOrder; }

 private:
  void OrderDirectories();
  void Allocate();
  void WriteDescriptor(uint8_t* d, bool joliet) const;
  void WritePathTable(uint8_t* p, bool joliet, bool bigEndian) const;
  void WriteRecordArea(uint8_t* a, const TDEntry& dir, bool joliet) const;

  std::vector<TDEntry*> FPathOrder;
  // When the layout was begun: the image's date, the same however often it is built.
  TIsoDateTime FMadeAt = FileDateOf(std::time(nullptr));
  int64_t FPathTableSize[2] = {};     // bytes: primary, Joliet
  int64_t FPathTableSector[2] = {};   // relative sector of the type L table
  int64_t FDirSector[2] = {};         // relative first directory sector of each tree
};

} // namespace pv
