/*
 * Reads, builds and patches Exif payloads, byte strings that begin with the Exif header followed
 * by a TIFF block. ReadExif and MakeExif go through libexif objects; MakeExifUpright and
 * SetExifPixelSize instead edit the caller's string in place through TTiff, which leaves the other
 * entries at their offsets. Both editors take the same path: check the header, the byte order and
 * the number 42, find IFD0, and let EntryCount prove that a table fits before its entries are
 * read. Offsets in the block count from the byte after the Exif header.
 */
#include "imaging/exif.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <utility>

#include <libexif/exif-data.h>

namespace pv {

namespace {

// The length is given because the text holds zero bytes, at which a plain C string would end.
constexpr std::string_view ExifHeader("Exif\0\0", 6);

struct TExifDataUnref {
  void operator()(ExifData* data) const { exif_data_unref(data); }
};

std::string EntryText(ExifData* data, ExifIfd ifd, ExifTag tag)
{
  ExifEntry* entry = exif_content_get_entry(data->ifd[ifd], tag);
  if (!entry) return {};
  char text[256];
  if (!exif_entry_get_value(entry, text, sizeof text)) return {};
  std::string value(text);
  // For a text of spaces only, find_last_not_of gives npos, and npos + 1 wraps to 0, so everything
  // is erased.
  value.erase(value.find_last_not_of(' ') + 1);
  return value;
}

// Offsets inside the TIFF block, in its own byte order.
class TTiff {
public:
  // bytes is edited in place and must outlive this object; start must not lie past its end, or the
  // subtraction wraps. The 8 bytes asked for are the TIFF header, so the fields at offsets 2 and 4
  // can be read once Valid() holds.
  explicit TTiff(std::string& bytes, std::size_t start) : FBytes(bytes), FStart(start)
  {
    const std::size_t size = bytes.size() - start;
    if (size >= 8 && bytes.compare(start, 2, "II") == 0) FValid = true, FIntel = true;
    else if (size >= 8 && bytes.compare(start, 2, "MM") == 0) FValid = true;
  }
  bool Valid() const { return FValid; }
  std::size_t Size() const { return FBytes.size() - FStart; }
  // Subtracting after the first test avoids an overflowing sum. In a block of 100 bytes, offset 90
  // with length 10 fits and length 11 does not.
  bool Fits(std::uint64_t offset, std::uint64_t length) const { return offset <= Size() && length <= Size() - offset; }

  // Does no range check; callers establish the range with Valid or EntryCount. Bytes are taken
  // most significant first, so the stored pair 01 02 reads as 0x0201 in Intel order and 0x0102
  // otherwise.
  std::uint32_t Get(std::size_t offset, int bytes) const
  {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
      const std::uint8_t b = std::uint8_t(FBytes[FStart + offset + (FIntel ? bytes - 1 - i : i)]);
      value = value << 8 | b;
    }
    return value;
  }
  void Put(std::size_t offset, int bytes, std::uint32_t value)
  {
    for (int i = 0; i < bytes; ++i) {
      const int shift = 8 * (FIntel ? i : bytes - 1 - i);
      FBytes[FStart + offset + i] = char(value >> shift & 0xFF);
    }
  }
  void Blank(std::size_t offset, std::size_t length) { std::fill_n(FBytes.begin() + long(FStart + offset), length, '\0'); }
  void Cut(std::size_t offset) { FBytes.resize(FStart + offset); }

private:
  std::string& FBytes;
  std::size_t FStart;
  bool FValid = false;
  bool FIntel = false;
};

constexpr std::uint16_t TagOrientation = 0x0112;
constexpr std::uint16_t TagThumbOffset = 0x0201;
constexpr std::uint16_t TagThumbLength = 0x0202;
constexpr std::uint16_t TagImageWidth = 0x0100;
constexpr std::uint16_t TagImageLength = 0x0101;
constexpr std::uint16_t TagExifIfd = 0x8769;
constexpr std::uint16_t TagPixelXDimension = 0xA002;
constexpr std::uint16_t TagPixelYDimension = 0xA003;
constexpr std::uint16_t TypeShort = 3;
constexpr std::uint16_t TypeLong = 4;

// The entry table of the IFD at offset: its entry count, or 0 when it does not fit.
std::uint32_t EntryCount(const TTiff& tiff, std::uint32_t offset)
{
  if (!tiff.Fits(offset, 2)) return 0;
  const std::uint32_t count = tiff.Get(offset, 2);
  // The 4 extra bytes are the link to the next IFD, so a caller with a nonzero count may read that
  // too. Ten entries at offset 8 need a block of at least 8 + 2 + 120 + 4 = 134 bytes.
  return tiff.Fits(offset + 2, std::uint64_t(count) * 12 + 4) ? count : 0;
}

// Sets the single SHORT or LONG value of each entry of the IFD at offset whose tag is listed.
// A SHORT too small for its value becomes a LONG: both lie within the entry.
void SetIfdNumbers(TTiff& tiff, std::uint32_t offset, std::initializer_list<std::pair<std::uint16_t, std::uint32_t>> values)
{
  const std::uint32_t count = EntryCount(tiff, offset);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t entry = offset + 2 + std::size_t(i) * 12;
    const std::uint32_t tag = tiff.Get(entry, 2), type = tiff.Get(entry + 2, 2);
    if ((type != TypeShort && type != TypeLong) || tiff.Get(entry + 4, 4) != 1) continue;
    for (const auto& [wanted, value] : values) {
      if (tag != wanted) continue;
      // A SHORT fills the first two bytes of the 4-byte value field in either byte order. An entry
      // that is already LONG takes the other branch and stays LONG.
      if (type == TypeShort && value <= 0xFFFF) {
        tiff.Put(entry + 8, 2, value);
      } else {
        tiff.Put(entry + 2, 2, TypeLong);
        tiff.Put(entry + 8, 4, value);
      }
    }
  }
}

// The fraction nearest to value by continued fractions, its terms at most limit: 1/60 for
// the float that libtiff hands over for an exposure of 1/60 s.
std::pair<std::int64_t, std::int64_t> NearestFraction(double value, std::int64_t limit)
{
  if (!std::isfinite(value)) return {0, 1};
  const bool negative = value < 0;
  const double target = std::fabs(value);
  // h1/k1 is the current convergent and h0/k0 the one before. For the float nearest 1/60 the whole
  // parts are 0, 59 and 1, giving 0/1, 1/59 and 1/60; the last is within the relative tolerance of
  // 1e-7 and ends the loop.
  std::int64_t h0 = 0, h1 = 1, k0 = 1, k1 = 0;
  double x = target;
  for (int i = 0; i < 64; ++i) {
    const double a = std::floor(x);
    if (a > double(limit)) break;
    const auto whole = std::int64_t(a);
    const std::int64_t h2 = whole * h1 + h0, k2 = whole * k1 + k0;
    if (h2 > limit || k2 > limit) break;
    h0 = h1, h1 = h2, k0 = k1, k1 = k2;
    if (std::fabs(target - double(h1) / double(k1)) <= target * 1e-7 || x - a < 1e-12) break;
    x = 1 / (x - a);
  }
  if (k1 == 0) h1 = limit, k1 = 1;  // larger than a fraction holds
  return {negative ? -h1 : h1, k1};
}

} // namespace

bool IsExifPayload(std::string_view payload)
{
  // substr shortens to what is there, so a payload under 6 bytes simply compares unequal.
  return payload.substr(0, ExifHeader.size()) == ExifHeader;
}

TExifInfo ReadExif(std::string_view payload)
{
  TExifInfo info;
  if (!IsExifPayload(payload)) return info;
  std::unique_ptr<ExifData, TExifDataUnref> data(exif_data_new());
  if (!data) return info;
  // Read the tags as they stand; by default libexif adds and corrects tags while loading.
  exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_load_data(data.get(), reinterpret_cast<const unsigned char*>(payload.data()),
                      unsigned(std::min<std::size_t>(payload.size(), 0xFFFF)));
  if (ExifEntry* e = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
      e && e->format == EXIF_FORMAT_SHORT && e->components >= 1 && e->size >= 2)
    info.Orientation = exif_get_short(e->data, exif_data_get_byte_order(data.get()));
  info.DateTaken = EntryText(data.get(), EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL);
  // Only the two colons within the date change; those of the time stay.
  if (info.DateTaken.size() >= 10 && info.DateTaken[4] == ':' && info.DateTaken[7] == ':')
    info.DateTaken[4] = info.DateTaken[7] = '-';
  const std::string make = EntryText(data.get(), EXIF_IFD_0, EXIF_TAG_MAKE);
  const std::string model = EntryText(data.get(), EXIF_IFD_0, EXIF_TAG_MODEL);
  // Many cameras repeat the make in the model.
  info.Camera = make.empty() || model.rfind(make, 0) == 0 ? model : model.empty() ? make : make + " " + model;
  info.HasThumbnail = data->data && data->size > 0;
  return info;
}

void MakeExifUpright(std::string& payload)
{
  if (!IsExifPayload(payload)) return;
  TTiff tiff(payload, ExifHeader.size());
  if (!tiff.Valid() || tiff.Get(2, 2) != 42) return;
  const std::uint32_t ifd0 = tiff.Get(4, 4);
  const std::uint32_t count0 = EntryCount(tiff, ifd0);
  if (count0 == 0) return;
  for (std::uint32_t i = 0; i < count0; ++i) {
    const std::size_t entry = ifd0 + 2 + std::size_t(i) * 12;
    if (tiff.Get(entry, 2) == TagOrientation && tiff.Get(entry + 2, 2) == TypeShort) tiff.Put(entry + 8, 2, 1);
  }
  // IFD1, linked from the end of IFD0, describes the thumbnail and nothing else.
  const std::size_t link = ifd0 + 2 + std::size_t(count0) * 12;
  const std::uint32_t ifd1 = tiff.Get(link, 4);
  if (ifd1 == 0) return;
  // Unlinked first, so the thumbnail's table leaves the chain even when its data cannot be located
  // below.
  tiff.Put(link, 4, 0);
  std::uint32_t thumbOffset = 0, thumbLength = 0;
  const std::uint32_t count1 = EntryCount(tiff, ifd1);
  for (std::uint32_t i = 0; i < count1; ++i) {
    const std::size_t entry = ifd1 + 2 + std::size_t(i) * 12;
    const std::uint32_t tag = tiff.Get(entry, 2);
    // The type decides the width: in big-endian order a SHORT 5 is stored as 00 05 00 00, which
    // read as 4 bytes would give 327680.
    const std::uint32_t value = tiff.Get(entry + 2, 2) == TypeShort ? tiff.Get(entry + 8, 2) : tiff.Get(entry + 8, 4);
    if (tag == TagThumbOffset) thumbOffset = value;
    else if (tag == TagThumbLength) thumbLength = value;
  }
  if (thumbLength == 0 || !tiff.Fits(thumbOffset, thumbLength)) return;
  // Thumbnail data at the very end is cut off: offset 1000 and length 500 in a block of 1500 leave
  // 1000 bytes. Elsewhere it is only zeroed, because removing it would shift later data that other
  // entries reach by offset.
  if (std::uint64_t(thumbOffset) + thumbLength == tiff.Size()) tiff.Cut(thumbOffset);
  else tiff.Blank(thumbOffset, thumbLength);
}

// Updates size entries that exist in IFD0 and in the Exif IFD it points to, and adds none. A
// pointer leading outside the block does nothing, since EntryCount then gives 0.
void SetExifPixelSize(std::string& payload, int width, int height)
{
  if (!IsExifPayload(payload) || width <= 0 || height <= 0) return;
  TTiff tiff(payload, ExifHeader.size());
  if (!tiff.Valid() || tiff.Get(2, 2) != 42) return;
  const std::uint32_t ifd0 = tiff.Get(4, 4);
  const auto w = std::uint32_t(width), h = std::uint32_t(height);
  SetIfdNumbers(tiff, ifd0, {{TagImageWidth, w}, {TagImageLength, h}});
  const std::uint32_t count0 = EntryCount(tiff, ifd0);
  for (std::uint32_t i = 0; i < count0; ++i) {
    const std::size_t entry = ifd0 + 2 + std::size_t(i) * 12;
    if (tiff.Get(entry, 2) == TagExifIfd)
      SetIfdNumbers(tiff, tiff.Get(entry + 8, 4), {{TagPixelXDimension, w}, {TagPixelYDimension, h}});
  }
}

std::string MakeExif(const std::vector<TExifValue>& values, bool bigEndian)
{
  if (values.empty()) return {};
  const std::unique_ptr<ExifData, TExifDataUnref> data(exif_data_new());
  if (!data) throw std::bad_alloc();
  // Written as given: by default libexif adds the tags the standard asks for.
  exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  const ExifByteOrder order = bigEndian ? EXIF_BYTE_ORDER_MOTOROLA : EXIF_BYTE_ORDER_INTEL;
  // Must match the order the values below are encoded in, as they are written into the entries as
  // raw bytes.
  exif_data_set_byte_order(data.get(), order);
  constexpr ExifIfd ifds[] = {EXIF_IFD_0, EXIF_IFD_EXIF, EXIF_IFD_GPS};
  for (const TExifValue& value : values) {
    const auto format = ExifFormat(value.Type);
    const unsigned size = value.Type <= EXIF_FORMAT_SRATIONAL ? exif_format_get_size(format) : 0;
    const std::size_t count = size == 1 ? value.Bytes.size() : value.Numbers.size();
    // Values with an unsupported type, no content or more than 65535 bytes are skipped. Dividing
    // keeps the test free of overflow: with 8-byte rationals the limit is 8191 numbers.
    if (size == 0 || count == 0 || count > 0xFFFF / size) continue;
    const std::unique_ptr<ExifEntry, decltype(&exif_entry_unref)> entry(exif_entry_new(), &exif_entry_unref);
    if (!entry) throw std::bad_alloc();
    // Allocated with malloc because the entry takes ownership and libexif's default allocator
    // releases it with free.
    entry->data = static_cast<unsigned char*>(std::malloc(size * count));
    if (!entry->data) throw std::bad_alloc();
    entry->tag = ExifTag(value.Tag);
    entry->format = format;
    entry->components = count;
    entry->size = unsigned(size * count);
    if (size == 1) std::memcpy(entry->data, value.Bytes.data(), count);
    for (std::size_t i = 0; size > 1 && i < count; ++i) {
      unsigned char* at = entry->data + i * size;
      const double number = value.Numbers[i];
      switch (format) {
      case EXIF_FORMAT_SHORT: exif_set_short(at, order, ExifShort(number)); break;
      case EXIF_FORMAT_SSHORT: exif_set_sshort(at, order, ExifSShort(number)); break;
      case EXIF_FORMAT_LONG: exif_set_long(at, order, ExifLong(number)); break;
      case EXIF_FORMAT_SLONG: exif_set_slong(at, order, ExifSLong(number)); break;
      case EXIF_FORMAT_RATIONAL: {
        // An unsigned fraction cannot be negative, so numbers below 0 are stored as 0/1.
        const auto [n, d] = NearestFraction(std::max(number, 0.0), UINT32_MAX);
        exif_set_rational(at, order, {ExifLong(n), ExifLong(d)});
        break;
      }
      // Only signed rationals get here: the size test above leaves no other type wider than one
      // byte.
      default: {
        const auto [n, d] = NearestFraction(number, INT32_MAX);
        exif_set_srational(at, order, {ExifSLong(n), ExifSLong(d)});
      }
      }
    }
    // The content takes its own reference, so the entry lives on when the local pointer drops its
    // one. value.Ifd is an index into ifds and must be 0, 1 or 2.
    exif_content_add_entry(data->ifd[ifds[value.Ifd]], entry.get());
  }
  unsigned char* bytes = nullptr;
  unsigned size = 0;
  exif_data_save_data(data.get(), &bytes, &size);
  if (!bytes) throw std::bad_alloc();
  // The saved bytes already start with the Exif header, so the result passes IsExifPayload.
  std::string payload(reinterpret_cast<const char*>(bytes), size);
  std::free(bytes);
  return payload;
}

} // namespace pv
