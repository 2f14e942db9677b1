#include "imaging/photoimport.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include <png.h>
// The Windows build reads PNG only: HEIC, WebP and TIFF need libraries it does not carry.
#ifdef PV_HEIF_WEBP_TIFF
#include <libheif/heif.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/demux.h>
#endif

#include "imaging/exif.h"
#include "imaging/imageerror.h"
#include "imaging/jpegfile.h"
#include "imaging/orientation.h"
#include "imaging/xmp.h"
#include "platform/files.h"
#include "platform/ospath.h"

namespace pv {

namespace {

constexpr std::uint8_t App1 = 0xE1, App2 = 0xE2;
constexpr std::size_t MaxSegmentPayload = 0xFFFF - 2;

std::uint8_t OverWhite(unsigned c, unsigned a)
{
  return std::uint8_t((c * a + 255 * (255 - a) + 127) / 255);
}

// Bitmap from rows of 8-bit colour with straight alpha; the byte order is given per channel.
TBitmap32 FromRows(const unsigned char* pixels, int width, int height, std::size_t stride, int r, int g, int b, int a)
{
  TBitmap32 bitmap(width, height);
  for (int y = 0; y < height; ++y) {
    const unsigned char* p = pixels + std::size_t(y) * stride;
    TColor32* out = bitmap.ScanLine(y);
    for (int x = 0; x < width; ++x, p += 4)
      out[x] = ARGB(255, OverWhite(p[r], p[a]), OverWhite(p[g], p[a]), OverWhite(p[b], p[a]));
  }
  return bitmap;
}

void CheckSize(const std::string& name, std::int64_t width, std::int64_t height, std::int64_t maxPixels)
{
  if (width <= 0 || height <= 0) throw EImageError(name, "the picture has no pixels");
  if (width * height > maxPixels)
    throw EImageError(name, "image of " + std::to_string(width) + " x " + std::to_string(height) +
                                " pixels is larger than the limit of " + std::to_string(maxPixels) + " pixels");
}

void AddSegment(TJpegSegments& out, std::uint8_t marker, std::string payload)
{
  if (payload.size() <= MaxSegmentPayload) out.push_back({marker, std::move(payload)});
}

// The APP1 payload of an EXIF block that may or may not start with the "Exif" header.
std::string ExifPayload(std::string_view block)
{
  if (IsExifPayload(block)) block.remove_prefix(6);
  return std::string("Exif\0\0", 6) + std::string(block);
}

// For pixels that already stand as the file says: its EXIF orientation must not turn them again.
void AddUprightExif(TJpegSegments& out, std::string_view block)
{
  std::string payload = ExifPayload(block);
  MakeExifUpright(payload);
  AddSegment(out, App1, std::move(payload));
}

// For pixels as stored: they are turned as the EXIF says, which then says upright.
void AddExifTurning(TImportedPhoto& photo, std::string_view block)
{
  std::string payload = ExifPayload(block);
  ApplyOrientation(photo.Bitmap, OrientationFromExif(ReadExif(payload).Orientation));
  MakeExifUpright(payload);
  AddSegment(photo.Metadata, App1, std::move(payload));
}

// Every picture read here stands upright, whatever the file stored.
void AddXmp(TJpegSegments& out, std::string_view xmp)
{
  std::string payload = std::string("http://ns.adobe.com/xap/1.0/\0", 29) + std::string(xmp);
  MakeXmpUpright(payload);
  AddSegment(out, App1, std::move(payload));
}

// A profile longer than one segment is split, as the ICC rules for JPEG say.
void AddIcc(TJpegSegments& out, std::string_view icc)
{
  constexpr std::size_t chunk = MaxSegmentPayload - 14;
  const std::size_t count = (icc.size() + chunk - 1) / chunk;
  if (count == 0 || count > 255) return;
  for (std::size_t i = 0; i < count; ++i)
    out.push_back({App2, std::string("ICC_PROFILE\0", 12) + char(i + 1) + char(count) +
                             std::string(icc.substr(i * chunk, chunk))});
}

#ifdef PV_HEIF_WEBP_TIFF
// --- HEIF -----------------------------------------------------------------------------------

struct THeifContextFree {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct THeifHandleRelease {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct THeifImageRelease {
  void operator()(heif_image* i) const { heif_image_release(i); }
};

void CheckHeif(const std::string& name, heif_error error)
{
  if (error.code != heif_error_Ok) throw EImageError(name, std::string("HEIC: ") + error.message);
}

// Reads the file's boxes into a context that refuses any image wider or taller than maxSide.
std::unique_ptr<heif_context, THeifContextFree> ReadHeifContext(std::string_view bytes, const std::string& name,
                                                                 int maxSide)
{
  std::unique_ptr<heif_context, THeifContextFree> context(heif_context_alloc());
  heif_context_set_maximum_image_size_limit(context.get(), maxSide);
  CheckHeif(name, heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr));
  return context;
}

TImportedPhoto ReadHeif(std::string_view bytes, const std::string& name, std::int64_t maxPixels)
{
  std::unique_ptr<heif_context, THeifContextFree> context = ReadHeifContext(bytes, name, 32768);
  heif_image_handle* rawHandle = nullptr;
  CheckHeif(name, heif_context_get_primary_image_handle(context.get(), &rawHandle));
  std::unique_ptr<heif_image_handle, THeifHandleRelease> handle(rawHandle);
  const int declaredWidth = heif_image_handle_get_width(handle.get());
  const int declaredHeight = heif_image_handle_get_height(handle.get());
  CheckSize(name, declaredWidth, declaredHeight, maxPixels);
  // The tiles and inputs of a grid or overlay, and the canvases of grids and overlays, state their
  // own sizes, and libheif allocates them as stated, checking each side only (up to 32768 pixels):
  // read the file once more with every side held to little more than the picture declared and to
  // a square of about the pixel limit.
  const int maxSide = int(std::min<std::int64_t>(2 * std::max(declaredWidth, declaredHeight),
                                                 2 * std::int64_t(std::sqrt(double(maxPixels)))));
  handle.reset();
  context = ReadHeifContext(bytes, name, std::max(1024, maxSide));
  rawHandle = nullptr;
  CheckHeif(name, heif_context_get_primary_image_handle(context.get(), &rawHandle));
  handle.reset(rawHandle);
  heif_image* rawImage = nullptr;
  // libheif turns and mirrors the picture as the file says.
  CheckHeif(name, heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr));
  const std::unique_ptr<heif_image, THeifImageRelease> image(rawImage);
  int stride = 0;
  const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
  if (!plane) throw EImageError(name, "HEIC: the picture could not be decoded");
  CheckSize(name, width, height, maxPixels);
  TImportedPhoto photo{FromRows(plane, width, height, std::size_t(stride), 0, 1, 2, 3), {}};

  heif_item_id ids[16];
  const int count = heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), nullptr, ids, 16);
  for (int i = 0; i < count; ++i) {
    const std::string type = heif_image_handle_get_metadata_type(handle.get(), ids[i]);
    const char* contentType = heif_image_handle_get_metadata_content_type(handle.get(), ids[i]);
    std::string data(heif_image_handle_get_metadata_size(handle.get(), ids[i]), '\0');
    if (data.empty() || heif_image_handle_get_metadata(handle.get(), ids[i], data.data()).code != heif_error_Ok) continue;
    if (type == "Exif" && data.size() >= 4) {
      // The block starts with the offset of the TIFF header behind the 4 bytes of the offset.
      const std::size_t offset = std::size_t(std::uint8_t(data[0])) << 24 | std::size_t(std::uint8_t(data[1])) << 16 |
                                 std::size_t(std::uint8_t(data[2])) << 8 | std::uint8_t(data[3]);
      if (offset > data.size() - 4) continue;
      // libheif has turned the pixels as the file's own rotation says.
      AddUprightExif(photo.Metadata, std::string_view(data).substr(4 + offset));
    } else if (type == "mime" && contentType && std::strcmp(contentType, "application/rdf+xml") == 0) {
      AddXmp(photo.Metadata, data);
    }
  }
  std::string icc(heif_image_handle_get_raw_color_profile_size(handle.get()), '\0');
  if (!icc.empty() && heif_image_handle_get_raw_color_profile(handle.get(), icc.data()).code == heif_error_Ok)
    AddIcc(photo.Metadata, icc);
  return photo;
}

#endif

// --- PNG ------------------------------------------------------------------------------------

// libpng's state while reading from memory. libpng reports errors by a long jump to PngStep, so
// the steps hold no C++ objects of their own: nothing is skipped that would need destroying.
struct TPngRead {
  std::string_view Bytes;
  std::size_t Position = 0;
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  png_bytepp Rows = nullptr;
  char Message[128] = "the file is damaged";

  ~TPngRead() { png_destroy_read_struct(&Png, &Info, nullptr); }

  static void Error(png_structp png, png_const_charp message)
  {
    auto* self = static_cast<TPngRead*>(png_get_error_ptr(png));
    std::snprintf(self->Message, sizeof self->Message, "%s", message);
    png_longjmp(png, 1);
  }
  static void Warning(png_structp, png_const_charp) {}
  static void Read(png_structp png, png_bytep out, std::size_t size)
  {
    auto* self = static_cast<TPngRead*>(png_get_io_ptr(png));
    if (size > self->Bytes.size() - self->Position) png_error(png, "the file is cut short");
    std::memcpy(out, self->Bytes.data() + self->Position, size);
    self->Position += size;
  }
};

// libpng allocates a chunk as long as its header says before reading it, so the bytes end with
// the last chunk that lies whole within them: no chunk claims more memory than the file has.
std::string_view WholePngChunks(std::string_view bytes)
{
  std::size_t end = 8;
  while (bytes.size() >= end + 12) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + end);
    const std::size_t length = std::size_t(p[0]) << 24 | std::size_t(p[1]) << 16 | std::size_t(p[2]) << 8 | p[3];
    if (length > bytes.size() - end - 12) break;
    end += 12 + length;
  }
  return bytes.substr(0, end);
}

bool PngStep(TPngRead& read, void (*step)(TPngRead&))
{
  if (setjmp(png_jmpbuf(read.Png))) return false;
  step(read);
  return true;
}

// Up to the picture data: 8-bit BGRA rows in sRGB from every kind of PNG, as a file without a
// colour space of its own is taken to be in sRGB, 16-bit ones too.
void ReadPngHead(TPngRead& read)
{
  png_structp png = read.Png;
  // Of the ancillary chunks only those that change the colours and the metadata kept are read.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  static const png_byte wanted[] = {'g', 'A', 'M', 'A', 0, 's', 'R', 'G', 'B', 0, 'i', 'C', 'C', 'P', 0,
                                    'e', 'X', 'I', 'f', 0, 'i', 'T', 'X', 't', 0};
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, wanted, int(sizeof wanted / 5));
  png_read_info(png, read.Info);
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  png_set_scale_16(png);
  png_set_alpha_mode(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
  png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, read.Info);
}

void ReadPngPicture(TPngRead& read)
{
  png_read_image(read.Png, read.Rows);
}

// EXIF and XMP may follow the picture data.
void ReadPngEnd(TPngRead& read)
{
  png_read_end(read.Png, read.Info);
}

TImportedPhoto ReadPng(std::string_view bytes, const std::string& name, std::int64_t maxPixels)
{
  TPngRead read;
  read.Bytes = WholePngChunks(bytes);
  read.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, TPngRead::Error, TPngRead::Warning);
  if (read.Png) read.Info = png_create_info_struct(read.Png);
  if (!read.Info) throw std::bad_alloc();
  png_set_read_fn(read.Png, &read, TPngRead::Read);
  // A compressed metadata chunk is refused past 8 MB unpacked, and few text chunks are kept.
  png_set_chunk_malloc_max(read.Png, 8 << 20);
  png_set_chunk_cache_max(read.Png, 16);
  if (!PngStep(read, ReadPngHead)) throw EImageError(name, std::string("PNG: ") + read.Message);
  const png_uint_32 width = png_get_image_width(read.Png, read.Info);
  const png_uint_32 height = png_get_image_height(read.Png, read.Info);
  CheckSize(name, width, height, maxPixels);
  const std::size_t stride = png_get_rowbytes(read.Png, read.Info);
  if (stride != std::size_t(width) * 4) throw EImageError(name, "PNG: the picture could not be decoded");
  std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[stride * height]);
  std::unique_ptr<png_bytep[]> rows(new (std::nothrow) png_bytep[height]);
  if (!pixels || !rows) throw EImageError(name, "not enough memory for the picture");
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.get() + stride * y;
  read.Rows = rows.get();
  if (!PngStep(read, ReadPngPicture)) throw EImageError(name, std::string("PNG: ") + read.Message);
  // A file cut short after the picture still gives the picture and the metadata before it.
  PngStep(read, ReadPngEnd);
  TImportedPhoto photo{FromRows(pixels.get(), int(width), int(height), stride, 2, 1, 0, 3), {}};
  pixels.reset();

  png_bytep exif = nullptr;
  png_uint_32 exifSize = 0;
  if (png_get_eXIf_1(read.Png, read.Info, &exifSize, &exif) && exif)
    AddExifTurning(photo, std::string_view(reinterpret_cast<const char*>(exif), exifSize));
  png_textp texts = nullptr;
  const int textCount = png_get_text(read.Png, read.Info, &texts, nullptr);
  for (int i = 0; i < textCount; ++i)
    if (std::strcmp(texts[i].key, "XML:com.adobe.xmp") == 0 && texts[i].text) {
      const bool international = texts[i].compression >= PNG_ITXT_COMPRESSION_NONE;
      AddXmp(photo.Metadata, std::string_view(texts[i].text, international ? texts[i].itxt_length : texts[i].text_length));
      break;
    }
  png_charp profileName = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 profileSize = 0;
  if (png_get_iCCP(read.Png, read.Info, &profileName, &compression, &profile, &profileSize) && profile)
    AddIcc(photo.Metadata, std::string_view(reinterpret_cast<const char*>(profile), profileSize));
  return photo;
}

#ifdef PV_HEIF_WEBP_TIFF
// --- WebP -----------------------------------------------------------------------------------

TImportedPhoto ReadWebp(std::string_view bytes, const std::string& name, std::int64_t maxPixels)
{
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  int width = 0, height = 0;
  if (!WebPGetInfo(data, bytes.size(), &width, &height)) throw EImageError(name, "WebP: the file is damaged");
  CheckSize(name, width, height, maxPixels);
  const std::unique_ptr<uint8_t, decltype(&WebPFree)> pixels(WebPDecodeBGRA(data, bytes.size(), &width, &height),
                                                             &WebPFree);
  if (!pixels) throw EImageError(name, "WebP: the picture could not be decoded");
  TImportedPhoto photo{FromRows(pixels.get(), width, height, std::size_t(width) * 4, 2, 1, 0, 3), {}};

  const WebPData whole{data, bytes.size()};
  const std::unique_ptr<WebPDemuxer, decltype(&WebPDemuxDelete)> demux(WebPDemux(&whole), &WebPDemuxDelete);
  if (!demux) return photo;
  const auto chunk = [&](const char* id) {
    WebPChunkIterator it;
    std::string content;
    if (WebPDemuxGetChunk(demux.get(), id, 1, &it))
      content.assign(reinterpret_cast<const char*>(it.chunk.bytes), it.chunk.size);
    WebPDemuxReleaseChunkIterator(&it);
    return content;
  };
  if (const std::string exif = chunk("EXIF"); !exif.empty()) AddExifTurning(photo, exif);
  if (const std::string xmp = chunk("XMP "); !xmp.empty()) AddXmp(photo.Metadata, xmp);
  if (const std::string icc = chunk("ICCP"); !icc.empty()) AddIcc(photo.Metadata, icc);
  return photo;
}

// --- TIFF -----------------------------------------------------------------------------------

struct TTiffClose {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TTiffHandle = std::unique_ptr<TIFF, TTiffClose>;

struct TTiffOptionsFree {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// The picture is checked against the pixel limit before it is decoded; libtiff's own buffers
// (strips, tiles, tag arrays) are bounded as well, by what a picture of that many pixels at 16
// bits per sample with alpha needs, so a file that claims absurd samples or strips is refused.
std::unique_ptr<TIFFOpenOptions, TTiffOptionsFree> TiffOptions(std::int64_t maxPixels)
{
  // libtiff reports through process-wide handlers; the errors below name the file instead.
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  std::unique_ptr<TIFFOpenOptions, TTiffOptionsFree> options(TIFFOpenOptionsAlloc());
  if (!options) throw std::bad_alloc();
  constexpr std::int64_t least = std::int64_t(64) * 1024 * 1024;
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(std::max(least, std::min(maxPixels, INT64_MAX / 8) * 8)));
  return options;
}

// Bytes in memory as a read-only TIFF file.
struct TTiffMemory {
  std::string_view Bytes;
  std::uint64_t Position = 0;

  static tmsize_t Read(thandle_t handle, void* buffer, tmsize_t size)
  {
    auto* self = static_cast<TTiffMemory*>(handle);
    if (size < 0 || self->Position >= self->Bytes.size()) return 0;
    const std::size_t n = std::min<std::uint64_t>(std::uint64_t(size), self->Bytes.size() - self->Position);
    std::memcpy(buffer, self->Bytes.data() + self->Position, n);
    self->Position += n;
    return tmsize_t(n);
  }
  static tmsize_t Write(thandle_t, void*, tmsize_t) { return -1; }
  static toff_t Seek(thandle_t handle, toff_t offset, int whence)
  {
    auto* self = static_cast<TTiffMemory*>(handle);
    const std::uint64_t base = whence == SEEK_CUR ? self->Position : whence == SEEK_END ? self->Bytes.size() : 0;
    // Offsets past the end are allowed, as in a file; reads there find nothing.
    if (offset > UINT64_MAX - base) return toff_t(-1);
    self->Position = base + offset;
    return self->Position;
  }
  static int Close(thandle_t) { return 0; }
  static toff_t Size(thandle_t handle) { return static_cast<TTiffMemory*>(handle)->Bytes.size(); }
  static int Map(thandle_t, void**, toff_t*) { return 0; }
  static void Unmap(thandle_t, void*, toff_t) {}
};

// The value at index of count values as libtiff holds them for a tag of type.
double TiffNumber(const void* values, std::size_t index, TIFFDataType type, int size)
{
  const auto* at = static_cast<const unsigned char*>(values) + index * std::size_t(size);
  const auto read = [at](auto number) {
    std::memcpy(&number, at, sizeof number);
    return double(number);
  };
  const bool real = type == TIFF_RATIONAL || type == TIFF_SRATIONAL;
  const bool sign = type == TIFF_SSHORT || type == TIFF_SLONG;
  switch (size) {
  case 2: return sign ? read(std::int16_t()) : read(std::uint16_t());
  case 4: return real ? read(float()) : sign ? read(std::int32_t()) : read(std::uint32_t());
  case 8: return real ? read(double()) : sign ? read(std::int64_t()) : read(std::uint64_t());
  default: return sign ? read(std::int8_t()) : read(std::uint8_t());
  }
}

// Every tag of the directory libtiff has just read (the EXIF or the GPS one), for that IFD of
// the EXIF block. Pointers to further directories would point nowhere there.
void TiffDirectoryTags(TIFF* tif, TExifIfd ifd, std::vector<TExifValue>& out)
{
  constexpr std::uint32_t interoperabilityPointer = 0xA005;
  const int count = TIFFGetTagListCount(tif);
  for (int i = 0; i < count; ++i) {
    const std::uint32_t tag = TIFFGetTagListEntry(tif, i);
    const TIFFField* field = TIFFFieldWithTag(tif, tag);
    if (!field || tag > 0xFFFF || tag == interoperabilityPointer) continue;
    const TIFFDataType type = TIFFFieldDataType(field);
    const int size = TIFFFieldSetGetSize(field);
    const int readCount = TIFFFieldReadCount(field);
    std::uint32_t n = 1;
    const void* values = nullptr;
    alignas(8) unsigned char single[8] = {};
    if (TIFFFieldPassCount(field)) {
      std::uint16_t shortCount = 0;
      const bool got = readCount == TIFF_VARIABLE2 ? TIFFGetField(tif, tag, &n, &values)
                                                   : TIFFGetField(tif, tag, &shortCount, &values);
      if (!got) continue;
      if (readCount != TIFF_VARIABLE2) n = shortCount;
    } else if (type == TIFF_ASCII) {
      const char* text = nullptr;
      if (!TIFFGetField(tif, tag, &text) || !text) continue;
      values = text;
      n = std::uint32_t(std::strlen(text) + 1);
    } else if (readCount > 1) {
      if (!TIFFGetField(tif, tag, &values)) continue;
      n = std::uint32_t(readCount);
    } else if (readCount == 1 && size <= 8) {
      if (!TIFFGetField(tif, tag, single)) continue;
      values = single;
    }
    if (!values || n == 0 || n > MaxSegmentPayload) continue;
    TExifValue value{ifd, std::uint16_t(tag), std::uint16_t(type), {}, {}};
    switch (type) {
    case TIFF_BYTE:
    case TIFF_SBYTE:
    case TIFF_UNDEFINED:
    case TIFF_ASCII: value.Bytes.assign(static_cast<const char*>(values), n); break;
    case TIFF_SHORT:
    case TIFF_SSHORT:
    case TIFF_LONG:
    case TIFF_SLONG:
    case TIFF_RATIONAL:
    case TIFF_SRATIONAL:
      for (std::uint32_t k = 0; k < n; ++k) value.Numbers.push_back(TiffNumber(values, k, type, size));
      break;
    default: continue;
    }
    out.push_back(std::move(value));
  }
}

// The camera's tags of a TIFF as the JPEG's EXIF: make, model and date from IFD0, and the EXIF
// and GPS directories. Reading those takes libtiff off the picture's directory.
std::string TiffExif(TIFF* tif)
{
  std::vector<TExifValue> values;
  for (const std::uint32_t tag : {TIFFTAG_MAKE, TIFFTAG_MODEL, TIFFTAG_DATETIME}) {
    const char* text = nullptr;
    if (TIFFGetField(tif, tag, &text) && text)
      values.push_back({eiImage, std::uint16_t(tag), TIFF_ASCII, std::string(text, std::strlen(text) + 1), {}});
  }
  toff_t exifOffset = 0, gpsOffset = 0;
  const bool exif = TIFFGetField(tif, TIFFTAG_EXIFIFD, &exifOffset);
  const bool gps = TIFFGetField(tif, TIFFTAG_GPSIFD, &gpsOffset);
  if (exif && TIFFReadEXIFDirectory(tif, exifOffset)) TiffDirectoryTags(tif, eiExif, values);
  if (gps && TIFFReadGPSDirectory(tif, gpsOffset)) TiffDirectoryTags(tif, eiGps, values);
  if (values.empty()) return {};
  // The picture has been turned as the TIFF's orientation says.
  values.push_back({eiImage, TIFFTAG_ORIENTATION, TIFF_SHORT, {}, {1}});
  return MakeExif(values, TIFFIsBigEndian(tif));
}

TImportedPhoto DecodeTiff(TIFF* tif, const std::string& name, std::int64_t maxPixels)
{
  if (!tif) throw EImageError(name, "TIFF: the file is damaged");
  uint32_t width = 0, height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  CheckSize(name, width, height, maxPixels);
  std::unique_ptr<uint32_t[]> raster(new (std::nothrow) uint32_t[std::size_t(width) * height]);
  if (!raster) throw EImageError(name, "not enough memory for the picture");
  // Asked for in the file's own orientation, libtiff leaves the rows as stored; it would only
  // flip, never turn, a picture lying on its side. The orientation is the one EXIF has.
  uint16_t stored = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &stored);
  const TOrientation orientation = OrientationFromExif(stored);
  if (!TIFFReadRGBAImageOriented(tif, width, height, raster.get(), orientation, 0))
    throw EImageError(name, "TIFF: the picture could not be decoded");
  TImportedPhoto photo{FromRows(reinterpret_cast<const unsigned char*>(raster.get()), int(width), int(height),
                                std::size_t(width) * 4, 0, 1, 2, 3),
                       {}};
  raster.reset();
  ApplyOrientation(photo.Bitmap, orientation);
  uint32_t iccSize = 0, xmpSize = 0;
  void* icc = nullptr;
  void* xmp = nullptr;
  TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccSize, &icc);
  TIFFGetField(tif, TIFFTAG_XMLPACKET, &xmpSize, &xmp);
  // Copied: reading the EXIF leaves the picture's directory, and libtiff frees its tags.
  const std::string iccBytes(icc ? static_cast<const char*>(icc) : "", icc ? iccSize : 0);
  const std::string xmpBytes(xmp ? static_cast<const char*>(xmp) : "", xmp ? xmpSize : 0);
  std::string exif = TiffExif(tif);
  if (!exif.empty()) AddSegment(photo.Metadata, App1, std::move(exif));
  if (!xmpBytes.empty()) AddXmp(photo.Metadata, xmpBytes);
  AddIcc(photo.Metadata, iccBytes);
  return photo;
}

TImportedPhoto ReadTiffFile(const std::string& fileName, std::int64_t maxPixels)
{
  const TTiffHandle tif(TIFFOpenExt(fileName.c_str(), "r", TiffOptions(maxPixels).get()));
  return DecodeTiff(tif.get(), fileName, maxPixels);
}

TImportedPhoto ReadTiff(std::string_view bytes, const std::string& name, std::int64_t maxPixels)
{
  TTiffMemory memory{bytes};
  // "m": no memory mapping, the bytes are read through the functions above.
  const TTiffHandle tif(TIFFClientOpenExt(name.c_str(), "rm", &memory, TTiffMemory::Read, TTiffMemory::Write,
                                          TTiffMemory::Seek, TTiffMemory::Close, TTiffMemory::Size, TTiffMemory::Map,
                                          TTiffMemory::Unmap, TiffOptions(maxPixels).get()));
  return DecodeTiff(tif.get(), name, maxPixels);
}
#endif

} // namespace

TImageKind ImageKindOfBytes(std::string_view head)
{
  const auto starts = [&](std::string_view magic) { return head.substr(0, magic.size()) == magic; };
  if (starts("\xFF\xD8\xFF")) return ikJpeg;
  if (starts("\x89PNG\r\n\x1A\n")) return ikPng;
  if (starts("RIFF") && head.size() >= 12 && head.substr(8, 4) == "WEBP") return ikWebp;
  if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4))) return ikTiff;
  if (starts("GIF8")) return ikGif;
  if (starts("BM")) return ikBmp;
#ifdef PV_HEIF_WEBP_TIFF
  if (head.size() >= 12 && heif_check_filetype(reinterpret_cast<const uint8_t*>(head.data()), int(head.size())) ==
                               heif_filetype_yes_supported)
    return ikHeif;
#else
  if (head.size() >= 12 && head.substr(4, 4) == "ftyp") {
    const std::string_view brand = head.substr(8, 4);
    if (brand == "heic" || brand == "heix" || brand == "mif1" || brand == "msf1" || brand == "heim" || brand == "heis")
      return ikHeif;
  }
#endif
  return ikUnknown;
}

TImageKind ImageKindOf(const std::string& fileName)
{
  std::ifstream in(NativePath(fileName), std::ios::binary);
  char head[64];
  in.read(head, sizeof head);
  return ImageKindOfBytes(std::string_view(head, std::size_t(in.gcount())));
}

bool IsImportable(TImageKind kind)
{
#ifdef PV_HEIF_WEBP_TIFF
  return kind == ikHeif || kind == ikPng || kind == ikWebp || kind == ikTiff;
#else
  return kind == ikPng;
#endif
}

std::string ImageKindName(TImageKind kind, const std::string& fileName)
{
  switch (kind) {
  case ikJpeg: return "JPEG";
  case ikHeif: return "HEIC";
  case ikPng: return "PNG";
  case ikWebp: return "WebP";
  case ikTiff: return "TIFF";
  case ikGif: return "GIF";
  case ikBmp: return "BMP";
  case ikUnknown: break;
  }
  const std::string name = BareName(fileName);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot + 1 == name.size()) return "unknown";
  std::string extension = name.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return extension;
}

TImportedPhoto ImportPhotoFromMemory(std::string_view bytes, const std::string& name, std::int64_t maxPixels)
{
  const TImageKind kind = ImageKindOfBytes(bytes.substr(0, 64));
  switch (kind) {
#ifdef PV_HEIF_WEBP_TIFF
  case ikHeif: return ReadHeif(bytes, name, maxPixels);
  case ikWebp: return ReadWebp(bytes, name, maxPixels);
  case ikTiff: return ReadTiff(bytes, name, maxPixels);
#endif
  case ikPng: return ReadPng(bytes, name, maxPixels);
  default: break;
  }
#ifdef PV_HEIF_WEBP_TIFF
  throw EImageError(name, "Pictorvale cannot read " + ImageKindName(kind, name) +
                              " files; it takes JPEG, HEIC, PNG, WebP and TIFF photos");
#else
  throw EImageError(name, "This Windows build of Pictorvale cannot read " + ImageKindName(kind, name) +
                              " files; it takes JPEG and PNG photos");
#endif
}

TImportedPhoto ImportPhoto(const std::string& fileName, std::int64_t maxPixels)
{
#ifdef PV_HEIF_WEBP_TIFF
  // A TIFF is read where it lies: scans can be far larger than the picture kept of them.
  if (ImageKindOf(fileName) == ikTiff) return ReadTiffFile(fileName, maxPixels);
#endif
  std::string bytes;
  if (!ReadWholeFile(fileName, bytes)) throw EImageError(fileName, std::strerror(errno));
  return ImportPhotoFromMemory(bytes, fileName, maxPixels);
}

void ConvertToJpeg(const std::string& fileName, const std::string& jpegFile, int quality)
{
  const TImportedPhoto photo = ImportPhoto(fileName);
  SaveJpeg(photo.Bitmap, jpegFile, quality, photo.Metadata);
}

} // namespace pv
