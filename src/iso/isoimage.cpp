/*
 * Turns a filled layout into the bytes that stand before the file data of an ISO 9660 image, with
 * an optional second tree of Joliet names. The build runs in a fixed order: names become final,
 * directories get numbers, sectors are assigned, and only then are bytes written, because sizes
 * depend on names and descriptors on sizes. Allocation stores positions relative to a tree or to
 * the file area, and the writers add the bases. Sizing and writing must agree to the byte, so they
 * share the identifier and placement helpers. Two-element arrays are indexed by the joliet flag.
 */
#include "iso/isoimage.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "iso/isonames.h"

namespace pv {

namespace {

void PutLE16(uint8_t* p, uint32_t v) { p[0] = v & 0xFF, p[1] = v >> 8 & 0xFF; }
void PutBE16(uint8_t* p, uint32_t v) { p[0] = v >> 8 & 0xFF, p[1] = v & 0xFF; }
void PutLE32(uint8_t* p, uint32_t v) { PutLE16(p, v & 0xFFFF), PutLE16(p + 2, v >> 16); }
void PutBE32(uint8_t* p, uint32_t v) { PutBE16(p, v >> 16), PutBE16(p + 2, v & 0xFFFF); }
// ISO 9660 keeps many numbers in both byte orders, little-endian first: 2048 becomes 00 08 08 00.
void PutBoth16(uint8_t* p, uint32_t v) { PutLE16(p, v), PutBE16(p + 2, v); }
void PutBoth32(uint8_t* p, uint32_t v) { PutLE32(p, v), PutBE32(p + 4, v); }

// A text setting as it is, padded with spaces and cut at the field's width.
void PutPadded(uint8_t* p, const std::string& text, size_t width)
{
  std::memset(p, ' ', width);
  std::memcpy(p, text.data(), std::min(width, text.size()));
}

// A text setting as big-endian UCS-2, padded with 00h 20h and cut at the field's width.
void PutUcs2(uint8_t* p, const std::string& text, size_t width)
{
  const std::u16string chars = JolietChars(text);
  for (size_t k = 0; k < width / 2; ++k) PutBE16(p + 2 * k, k < chars.size() ? chars[k] : u' ');
}

std::string Ucs2Bytes(const std::u16string& chars)
{
  std::string bytes;
  for (const char16_t c : chars) bytes += static_cast<char>(c >> 8), bytes += static_cast<char>(c & 0xFF);
  return bytes;
}

// The identifier an entry has in one tree.
std::string Identifier(const TFEntry& entry, bool joliet)
{
  const std::string version = entry.Directory ? "" : ";1";
  if (!joliet) return entry.ShortName + version;
  // The version is added after the conversion, since JolietChars would turn its ";" into "_".
  return Ucs2Bytes(JolietChars(entry.LongName) + std::u16string(version.begin(), version.end()));
}

// The path table's counterpart of Identifier. MakeIdentifiersUnique writes a new name to the entry
// and its directory alike, so a renaming reaches both places.
std::string DirIdentifier(const TDEntry& dir, bool joliet)
{
  return joliet ? Ucs2Bytes(JolietChars(dir.LongName)) : dir.ShortName;
}

// 33 fixed bytes and the identifier, padded to an even total: 1 byte gives 34, 12 bytes give 46.
// The result must fit the record's one length byte. The longest Joliet file name, 103 characters
// and ";1", takes 210 bytes and makes a record of 244.
int RecordLength(size_t n) { return static_cast<int>(33 + n + (n % 2 == 0 ? 1 : 0)); }

// Where a record of length bytes goes when the records before it end at pos: records never
// cross a sector end, so one that does not fit in the rest of the sector starts the next.
// The area's size and the record writer both place records with this.
int64_t RecordPosition(int64_t pos, int length)
{
  // With 2048-byte sectors, a record of 60 bytes at 2000 moves to 2048, while one of 48 bytes ends
  // exactly at the sector's end and stays.
  return pos % SectorSize + length > SectorSize ? (pos / SectorSize + 1) * SectorSize : pos;
}

// Byte size of a directory's record area.
int64_t AreaSize(const TDEntry& dir, bool joliet)
{
  int64_t pos = 68;  // "." and ".."
  for (const TFEntry* entry : dir.Entries) {
    const int length = RecordLength(Identifier(*entry, joliet).size());
    pos = RecordPosition(pos, length) + length;
  }
  return SectorsFor(pos) * SectorSize;
}

// One directory record before encoding. Extent is an absolute sector and Id holds the final bytes,
// so the encoder needs no knowledge of the tree.
struct TRecord {
  uint32_t Extent = 0;
  uint32_t Length = 0;
  const TIsoDateTime* Date = nullptr;  // none: all zero
  uint8_t Flags = 0;
  bool VolumeSequence = true;
  std::string Id;
};

// Expects zeroed memory: the padding byte, a missing date and the other bytes not set here keep
// what the buffer holds.
void PutRecord(uint8_t* p, const TRecord& r)
{
  p[0] = static_cast<uint8_t>(RecordLength(r.Id.size()));
  PutBoth32(p + 2, r.Extent);
  PutBoth32(p + 10, r.Length);
  if (r.Date) {
    // One byte counts from 1900, so 2024 is stored as 124; years outside 1900 to 2155 are held at
    // the nearest end.
    p[18] = static_cast<uint8_t>(std::clamp(r.Date->Year - 1900, 0, 255));
    p[19] = static_cast<uint8_t>(r.Date->Month);
    p[20] = static_cast<uint8_t>(r.Date->Day);
    p[21] = static_cast<uint8_t>(r.Date->Hour);
    p[22] = static_cast<uint8_t>(r.Date->Minute);
    p[23] = static_cast<uint8_t>(r.Date->Second);
    // A signed count of quarter hours: five hours west of UTC is -20, stored as ECh.
    p[24] = static_cast<uint8_t>(static_cast<int8_t>(r.Date->Offset));
  }
  p[25] = r.Flags;
  if (r.VolumeSequence) PutBoth16(p + 28, 1);
  p[32] = static_cast<uint8_t>(r.Id.size());
  std::memcpy(p + 33, r.Id.data(), r.Id.size());
}

} // namespace

void TIsoImage::ResetLayout(int MaxFiles, int MaxDirs)
{
  // FPathOrder holds plain pointers to the layout's directories, so it is emptied before the
  // layout is reset.
  HeaderStream.clear();
  FPathOrder.clear();
  FMadeAt = FileDateOf(std::time(nullptr));
  TDiscLayout::ResetLayout(MaxFiles, MaxDirs);
}

int64_t TIsoImage::TotalSectors() const
{
  const int64_t sectors = EndSector - StartSector;
  return WritePostGap && sectors < MinimumImageSectors ? MinimumImageSectors : sectors;
}

void TIsoImage::BuildHeader(uint32_t Start)
{
  StartSector = Start;
  // Renaming comes first: the path check measures the Joliet names, the ordering sorts by
  // ShortName and the allocation counts the bytes of both. A name changed after this would no
  // longer fit its reserved space.
  MakeIdentifiersUnique(*this, [this](const std::string& text, uint8_t level) { Log(text, level); });
  RefuseUnreadablePaths(*this);
  OrderDirectories();
  Allocate();

  // Byte 0 stands for StartSector, so offsets below use relative sectors. The zero fill supplies
  // the 16 blank system sectors and all the padding that the writers skip.
  HeaderStream.assign(static_cast<size_t>((FirstFileSector - StartSector) * SectorSize), 0);
  uint8_t* h = HeaderStream.data();
  int64_t sector = 16;
  WriteDescriptor(h + sector++ * SectorSize, false);
  // A second copy of the primary descriptor. The terminator therefore lands in sector 19 with
  // Joliet and 18 without, and Allocate starts the path tables right behind it; a descriptor more
  // or less here must change its numbers too.
  WriteDescriptor(h + sector++ * SectorSize, false);
  if (JolietFileSystem) WriteDescriptor(h + sector++ * SectorSize, true);
  uint8_t* terminator = h + sector * SectorSize;
  terminator[0] = 0xFF;
  std::memcpy(terminator + 1, "CD001", 5);
  terminator[6] = 1;

  for (const bool joliet : {false, true}) {
    if (joliet && !JolietFileSystem) continue;
    const int64_t tableSectors = SectorsFor(FPathTableSize[joliet]);
    WritePathTable(h + FPathTableSector[joliet] * SectorSize, joliet, false);
    // The big-endian table starts on the next whole sector after the little-endian one. Allocate
    // reserves the pair and WriteDescriptor computes the same distance.
    WritePathTable(h + (FPathTableSector[joliet] + tableSectors) * SectorSize, joliet, true);
    for (const auto& dir : Directories()) {
      const int64_t area = FDirSector[joliet] + (joliet ? dir->JolietDirSector : dir->ISODirSector);
      WriteRecordArea(h + area * SectorSize, *dir, joliet);
    }
  }
}

void TIsoImage::OrderDirectories()
{
  const auto& dirs = Directories();
  // The root must be first in Directories(): it takes number 1 and stays out of the sort. Creation
  // order only serves as a starting point for the others.
  for (size_t i = 0; i < dirs.size(); ++i) dirs[i]->PathNumber = static_cast<int32_t>(i + 1);
  FPathOrder.clear();
  for (size_t i = 1; i < dirs.size(); ++i) FPathOrder.push_back(dirs[i].get());
  // Sorting by the parent's number changes the numbers, so sort and renumber until the
  // parents' numbers never decrease along the order: that is level order.
  for (;;) {
    // Example: B, B\X, A, A\Y are created in this order and get 2 to 5. The first pass gives A, B,
    // X, Y, whose parents are now 1, 1, 3, 2, so a second pass is needed; it gives A, B, Y, X with
    // parents 1, 1, 2, 3. The numbers change only after a sort has finished, since the comparison
    // reads them.
    std::stable_sort(FPathOrder.begin(), FPathOrder.end(), [](const TDEntry* a, const TDEntry* b) {
      if (a->Parent->PathNumber != b->Parent->PathNumber) return a->Parent->PathNumber < b->Parent->PathNumber;
      return a->ShortName < b->ShortName;
    });
    for (size_t i = 0; i < FPathOrder.size(); ++i) FPathOrder[i]->PathNumber = static_cast<int32_t>(i + 2);
    bool ordered = true;
    for (size_t i = 1; i < FPathOrder.size(); ++i)
      ordered = ordered && FPathOrder[i - 1]->Parent->PathNumber <= FPathOrder[i]->Parent->PathNumber;
    if (ordered) break;
  }
  FPathOrder.insert(FPathOrder.begin(), &Root());
}

void TIsoImage::Allocate()
{
  for (const bool joliet : {false, true}) {
    // The root's record: 8 fixed bytes, its one-byte identifier and a padding byte.
    int64_t size = 10;
    for (size_t i = 1; i < FPathOrder.size(); ++i) {
      const size_t n = DirIdentifier(*FPathOrder[i], joliet).size();
      // An odd identifier gets a padding byte: 5 bytes make a record of 14. WritePathTable must
      // advance by the same amount.
      size += 8 + n + n % 2;
    }
    FPathTableSize[joliet] = size;
  }
  int64_t sector = JolietFileSystem ? 20 : 19;
  FPathTableSector[0] = sector;
  sector += 2 * SectorsFor(FPathTableSize[0]);
  if (JolietFileSystem) {
    FPathTableSector[1] = sector;
    sector += 2 * SectorsFor(FPathTableSize[1]);
  }

  int64_t isoArea = 0, jolietArea = 0;
  for (const auto& dir : Directories()) {
    // Counted from the start of its own tree, because the Joliet tree starts only where the
    // complete primary one ends.
    dir->ISODirSector = static_cast<int32_t>(isoArea);
    dir->ISODirSize = AreaSize(*dir, false);
    isoArea += dir->ISODirSize / SectorSize;
    if (JolietFileSystem) {
      dir->JolietDirSector = static_cast<int32_t>(jolietArea);
      dir->JolietDirSize = AreaSize(*dir, true);
      jolietArea += dir->JolietDirSize / SectorSize;
    }
  }
  FDirSector[0] = sector;
  FDirSector[1] = sector + isoArea;
  FirstFileSector = StartSector + sector + isoArea + jolietArea;

  int64_t fileSectors = 0;
  for (const auto& dir : Directories()) {
    for (TFEntry* entry : dir->Entries) {
      // A directory can be listed in its parent before its own turn in Directories(), so the loop
      // above must have sized them all before these values are copied.
      if (const TDEntry* sub = entry->Directory) {
        entry->ISOExtent = sub->ISODirSector;
        entry->JolietExtent = sub->JolietDirSector;
        entry->ISOLength = sub->ISODirSize;
        entry->JolietLength = sub->JolietDirSize;
      } else if (entry->ISOLength == 0) {
        // An empty file takes no sector, and its record gets extent 0 rather than a place in the
        // file area.
        entry->ISOExtent = entry->JolietExtent = 0;
      } else {
        // Both trees point at the same data, counted from FirstFileSector. With 2048-byte sectors,
        // files of 5000, 0 and 100 bytes get 0, 0 and 3, and the area is 4 sectors long.
        entry->ISOExtent = entry->JolietExtent = static_cast<int32_t>(fileSectors);
        fileSectors += SectorsFor(entry->ISOLength);
      }
    }
  }
  EndSector = FirstFileSector + fileSectors;
}

void TIsoImage::WriteDescriptor(uint8_t* d, bool joliet) const
{
  const auto text = [&](size_t offset, const std::string& value, size_t width) {
    if (joliet)
      PutUcs2(d + offset, value, width);
    else
      PutPadded(d + offset, value, width);
  };
  d[0] = joliet ? 2 : 1;
  std::memcpy(d + 1, "CD001", 5);
  d[6] = 1;
  text(8, IdSystem, 32);
  text(40, IdVolume, 32);
  PutBoth32(d + 80, static_cast<uint32_t>(EndSector));  // records point at absolute sectors
  if (joliet) d[88] = 0x25, d[89] = 0x2F, d[90] = 0x40;  // UCS-2 level 1
  PutBoth16(d + 120, 1);
  PutBoth16(d + 124, 1);
  PutBoth16(d + 128, SectorSize);
  PutBoth32(d + 132, static_cast<uint32_t>(FPathTableSize[joliet]));
  const uint32_t table = StartSector + static_cast<uint32_t>(FPathTableSector[joliet]);
  // Each table's location is stored only in that table's own byte order. The fields for optional
  // extra copies, at 144 and 152, stay zero.
  PutLE32(d + 140, table);
  PutBE32(d + 148, table + static_cast<uint32_t>(SectorsFor(FPathTableSize[joliet])));
  const TDEntry& root = Root();
  TRecord rootRecord;
  rootRecord.Extent = StartSector + static_cast<uint32_t>(FDirSector[joliet]);
  rootRecord.Length = static_cast<uint32_t>(joliet ? root.JolietDirSize : root.ISODirSize);
  rootRecord.Flags = 0x02;
  // The root's identifier is a single zero byte, which makes the record 34 bytes long: it fills
  // 156 to 189 and ends right before the next text field.
  rootRecord.Id = std::string(1, '\0');
  PutRecord(d + 156, rootRecord);
  text(190, IdVolumeSet, 128);
  text(318, IdPublisher, 128);
  text(446, IdPreparer, 128);
  text(574, IdApplication, 128);
  // Joliet characters take two bytes, so 18 of them use 36 bytes of the 37-byte field and the last
  // byte stays zero.
  text(702, FileCopyright, joliet ? 36 : 37);
  text(739, FileAbstract, joliet ? 36 : 37);
  text(776, FileBibliographic, joliet ? 36 : 37);
  // Readers show these as the disc's date (and derive the volume's UUID from them): never
  // set, they are the time the image was made.
  std::memcpy(d + 813, DescriptorDate(DateCreation.Set() ? DateCreation : FMadeAt).data(), 17);
  std::memcpy(d + 830, DescriptorDate(DateModification.Set() ? DateModification : FMadeAt).data(), 17);
  // Sixteen "0" digits and a zero offset byte are how ISO 9660 writes a date that is not given.
  std::memset(d + 847, '0', 16);
  std::memset(d + 864, '0', 16);
  d[881] = 1;
}

void TIsoImage::WritePathTable(uint8_t* p, bool joliet, bool bigEndian) const
{
  const auto put16 = bigEndian ? PutBE16 : PutLE16;
  const auto put32 = bigEndian ? PutBE32 : PutLE32;
  for (const TDEntry* dir : FPathOrder) {
    const bool root = dir == &Root();
    const std::string id = root ? std::string(1, '\0') : DirIdentifier(*dir, joliet);
    p[0] = static_cast<uint8_t>(id.size());
    put32(p + 2, StartSector + static_cast<uint32_t>(FDirSector[joliet] + (joliet ? dir->JolietDirSector : dir->ISODirSector)));
    // This is read for the root as well, so the root needs a Parent that is not null. The numbers
    // are those of OrderDirectories, which must have run on the current set of directories.
    put16(p + 6, static_cast<uint32_t>(dir->Parent->PathNumber));
    std::memcpy(p + 8, id.data(), id.size());
    p += 8 + id.size() + id.size() % 2;
  }
}

void TIsoImage::WriteRecordArea(uint8_t* a, const TDEntry& dir, bool joliet) const
{
  const uint32_t firstDir = StartSector + static_cast<uint32_t>(FDirSector[joliet]);
  const auto self = [&](const TDEntry& d, char id) {
    TRecord r;
    r.Extent = firstDir + static_cast<uint32_t>(joliet ? d.JolietDirSector : d.ISODirSector);
    r.Length = static_cast<uint32_t>(joliet ? d.JolietDirSize : d.ISODirSize);
    r.Flags = 0x02;
    r.VolumeSequence = false;
    r.Id = std::string(1, id);
    return r;
  };
  // The identifiers 0 and 1 stand for the directory itself and its parent. Each of these records
  // is 34 bytes long, hence the start at 68 below and in AreaSize.
  PutRecord(a, self(dir, '\0'));
  PutRecord(a + 34, self(*dir.Parent, '\1'));
  int64_t pos = 68;
  for (const TFEntry* entry : dir.Entries) {
    TRecord r;
    r.Id = Identifier(*entry, joliet);
    r.Date = &entry->FileDate;
    r.Flags = static_cast<uint8_t>((entry->Directory ? 0x02 : 0x00) | (entry->Attributes & faHidden ? 0x01 : 0x00));
    const int32_t extent = joliet ? entry->JolietExtent : entry->ISOExtent;
    r.Length = static_cast<uint32_t>(joliet ? entry->JolietLength : entry->ISOLength);
    // The two kinds of extent have different bases: a directory's counts from the first directory
    // of its tree, a file's from FirstFileSector.
    if (entry->Directory)
      r.Extent = firstDir + static_cast<uint32_t>(extent);
    else
      r.Extent = entry->ISOLength == 0 ? 0 : static_cast<uint32_t>(FirstFileSector + extent);
    const int length = RecordLength(r.Id.size());
    // These steps repeat those of AreaSize, which reserved the room. A gap left at a sector's end
    // stays zero, and a zero length byte tells readers to go on in the next sector.
    pos = RecordPosition(pos, length);
    PutRecord(a + pos, r);
    pos += length;
  }
}

} // namespace pv
