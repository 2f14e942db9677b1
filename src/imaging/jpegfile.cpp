#include "imaging/jpegfile.h"

#include "imaging/exif.h"
#include "imaging/imageerror.h"
#include "imaging/orientation.h"
#include "imaging/prefault.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include <unistd.h>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/files.h"
#include "platform/ospath.h"

namespace pv {

namespace {

// jpeg_write_marker takes no more.
constexpr std::size_t MaxSegmentPayload = 0xFFFF - 2;

// A hostile progressive file can make libjpeg spin through endless tiny scans.
constexpr int MaxScans = 500;

// libjpeg reports errors by calling error_exit, which must not return. We leave its frames
// with longjmp back into the one function that called setjmp; that function and the libjpeg
// frames hold no objects with destructors.
struct TErrorMgr {
  jpeg_error_mgr Pub;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
  bool SawEof = false;  // the data ran out before the end marker
};

[[noreturn]] void Fail(j_common_ptr cinfo, const char* cause)
{
  auto* err = reinterpret_cast<TErrorMgr*>(cinfo->err);
  std::snprintf(err->Message, sizeof err->Message, "%s", cause);
  std::longjmp(err->Jump, 1);
}

[[noreturn]] void ErrorExit(j_common_ptr cinfo)
{
  // Whatever fails after the data ran out early fails for that reason.
  if (reinterpret_cast<TErrorMgr*>(cinfo->err)->SawEof) cinfo->err->msg_code = JWRN_JPEG_EOF;
  char text[JMSG_LENGTH_MAX];
  cinfo->err->format_message(cinfo, text);
  Fail(cinfo, text);
}

// Warnings that mean picture data is missing or damaged end the decode; the rest (unknown
// markers, stray bytes between segments, which many cameras write) are ignored. An early end
// of the file is judged once the rows are read: many cameras and cut downloads lack only the
// end marker, and then every row is still there.
void EmitMessage(j_common_ptr cinfo, int level)
{
  if (level >= 0) return;
  switch (cinfo->err->msg_code) {
  case JWRN_JPEG_EOF:
    reinterpret_cast<TErrorMgr*>(cinfo->err)->SawEof = true;
    break;
  case JWRN_ARITH_BAD_CODE:
  case JWRN_BOGUS_PROGRESSION:
  case JWRN_HIT_MARKER:
  case JWRN_HUFF_BAD_CODE:
  case JWRN_MUST_RESYNC:
  case JWRN_NOT_SEQUENTIAL:
    ErrorExit(cinfo);
  default:
    break;
  }
}

void OutputMessage(j_common_ptr) {}

void ProgressMonitor(j_common_ptr cinfo)
{
  if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > MaxScans)
    Fail(cinfo, "too many progressive scans");
}

void InitErrors(TErrorMgr& err)
{
  jpeg_std_error(&err.Pub);
  err.Pub.error_exit = ErrorExit;
  err.Pub.emit_message = EmitMessage;
  err.Pub.output_message = OutputMessage;
  err.Message[0] = 0;
}

inline std::uint8_t Mul255(unsigned a, unsigned b)
{
  return std::uint8_t((a * b + 127) / 255);
}

// CMYK and YCCK come out of libjpeg as CMYK; Adobe writes the inks inverted.
void CmykRowToArgb(const JSAMPLE* in, TColor32* out, JDIMENSION width, bool inverted)
{
  for (JDIMENSION x = 0; x < width; ++x, in += 4) {
    unsigned c = in[0], m = in[1], y = in[2], k = in[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    out[x] = ARGB(255, Mul255(c, k), Mul255(m, k), Mul255(y, k));
  }
}

struct TDecompressor {
  jpeg_decompress_struct Info{};
  TErrorMgr Err;
  jpeg_progress_mgr Progress{};
  bool Cmyk = false;
  TOrientation Orientation = orUpright;

  TDecompressor()
  {
    InitErrors(Err);
    Info.err = &Err.Pub;
    Progress.progress_monitor = ProgressMonitor;
  }
  ~TDecompressor() { jpeg_destroy_decompress(&Info); }
  TDecompressor(const TDecompressor&) = delete;
  TDecompressor& operator=(const TDecompressor&) = delete;
};

TOrientation StoredOrientation(const jpeg_decompress_struct& cinfo)
{
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
    const std::string_view payload(reinterpret_cast<const char*>(m->data), m->data_length);
    if (IsExifPayload(payload)) return OrientationFromExif(ReadExif(payload).Orientation);
  }
  return orUpright;
}

// The picture's full size once turned upright.
TImageSize UprightSize(const jpeg_decompress_struct& cinfo, TOrientation orientation)
{
  const int width = int(cinfo.image_width), height = int(cinfo.image_height);
  return SwapsSides(orientation) ? TImageSize{height, width} : TImageSize{width, height};
}

// Reads the headers, up to the picture data. Returns false with the cause in d.Err.Message.
bool ReadHeader(TDecompressor& d, std::FILE* file, const unsigned char* data, std::size_t size)
{
  jpeg_decompress_struct& cinfo = d.Info;
  if (setjmp(d.Err.Jump)) return false;
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &d.Progress;
  if (file)
    jpeg_stdio_src(&cinfo, file);
  else
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);  // EXIF, for the orientation
  jpeg_read_header(&cinfo, TRUE);
  return true;
}

// Reads the headers and starts decoding at the scale fitBox asks for, refusing images over
// maxPixels before anything big is allocated. Returns false with the cause in d.Err.Message.
bool Start(TDecompressor& d, std::FILE* file, const unsigned char* data, std::size_t size, TImageSize fitBox,
           std::int64_t maxPixels)
{
  if (!ReadHeader(d, file, data, size)) return false;
  jpeg_decompress_struct& cinfo = d.Info;
  if (setjmp(d.Err.Jump)) return false;

  switch (cinfo.jpeg_color_space) {
  case JCS_GRAYSCALE:
  case JCS_YCbCr:
  case JCS_RGB:
    cinfo.out_color_space = JCS_EXT_BGRA;
    break;
  case JCS_CMYK:
  case JCS_YCCK:
    cinfo.out_color_space = JCS_CMYK;
    d.Cmyk = true;
    break;
  default:
    Fail(reinterpret_cast<j_common_ptr>(&cinfo), "unsupported colour space");
  }
  // A progressive file keeps the coefficients of the whole picture whatever the output scale.
  const std::int64_t pixels = std::int64_t(cinfo.image_width) * cinfo.image_height;
  if (pixels > maxPixels) {
    char cause[JMSG_LENGTH_MAX];
    std::snprintf(cause, sizeof cause, "image of %u x %u pixels is larger than the limit of %lld pixels",
                  cinfo.image_width, cinfo.image_height, static_cast<long long>(maxPixels));
    Fail(reinterpret_cast<j_common_ptr>(&cinfo), cause);
  }
  // The box holds the upright picture.
  d.Orientation = StoredOrientation(cinfo);
  cinfo.scale_num = unsigned(JpegScaleEighths(UprightSize(cinfo, d.Orientation), fitBox));
  cinfo.scale_denom = 8;
  jpeg_calc_output_dimensions(&cinfo);
  // Bounds libjpeg's own buffers.
  cinfo.mem->max_memory_to_use = static_cast<long>(std::min<std::int64_t>(pixels * 16 + (64 << 20), LONG_MAX));
  jpeg_start_decompress(&cinfo);
  return true;
}

// After the data ended early with no row short of bits (that stops the decode at once):
// whether every scan still arrived. A single sequential scan is then whole; a progressive
// image is whole when every coefficient was refined to its last bit.
bool EveryScanArrived(jpeg_decompress_struct& cinfo)
{
  if (!cinfo.progressive_mode) return !jpeg_has_multiple_scans(&cinfo);
  for (int c = 0; c < cinfo.num_components; ++c)
    for (int k = 0; k < DCTSIZE2; ++k)
      if (cinfo.coef_bits[c][k] != 0) return false;
  return true;
}

// Decodes every row into out, which has the output size.
bool ReadRows(TDecompressor& d, TBitmap32& out)
{
  jpeg_decompress_struct& cinfo = d.Info;
  if (setjmp(d.Err.Jump)) return false;
  const JDIMENSION width = cinfo.output_width, height = cinfo.output_height;
  auto common = reinterpret_cast<j_common_ptr>(&cinfo);
  if (!d.Cmyk) {
    auto** rows = static_cast<JSAMPROW*>(cinfo.mem->alloc_small(common, JPOOL_IMAGE, height * sizeof(JSAMPROW)));
    for (JDIMENSION y = 0; y < height; ++y) rows[y] = reinterpret_cast<JSAMPROW>(out.ScanLine(int(y)));
    while (cinfo.output_scanline < height)
      jpeg_read_scanlines(&cinfo, rows + cinfo.output_scanline, height - cinfo.output_scanline);
  } else {
    const bool inverted = cinfo.saw_Adobe_marker;
    JSAMPARRAY buffer = cinfo.mem->alloc_sarray(common, JPOOL_IMAGE, width * 4, JDIMENSION(cinfo.rec_outbuf_height));
    while (cinfo.output_scanline < height) {
      const JDIMENSION first = cinfo.output_scanline;
      const JDIMENSION got = jpeg_read_scanlines(&cinfo, buffer, JDIMENSION(cinfo.rec_outbuf_height));
      for (JDIMENSION i = 0; i < got; ++i) CmykRowToArgb(buffer[i], out.ScanLine(int(first + i)), width, inverted);
    }
  }
  if (d.Err.SawEof && !EveryScanArrived(cinfo)) ErrorExit(common);
  // Every pixel is in; a missing end marker after the last row does not matter, so the rest of
  // the file is not read.
  return true;
}

TImageSize Load(const std::string& name, std::FILE* file, const unsigned char* data, std::size_t size,
                TBitmap32& out, TImageSize fitBox, std::int64_t maxPixels)
{
  TDecompressor d;
  if (!Start(d, file, data, size, fitBox, maxPixels)) {
    out.Delete();
    throw EImageError(name, d.Err.Message);
  }
  const int width = int(d.Info.output_width), height = int(d.Info.output_height);
  const bool fresh = out.Empty() || out.PixelCount() != std::size_t(width) * std::size_t(height);
  try {
    out.SetSize(width, height);
  } catch (const std::exception&) {
    out.Delete();
    throw EImageError(name, "not enough memory for the picture");
  }
  bool ok;
  if (fresh) {
    TPrefault prefault(out.Bits(), out.PixelCount() * sizeof(TColor32));
    ok = ReadRows(d, out);
  } else {
    ok = ReadRows(d, out);
  }
  if (!ok) {
    out.Delete();
    throw EImageError(name, d.Err.Message);
  }
  ApplyOrientation(out, d.Orientation);
  return UprightSize(d.Info, d.Orientation);
}

struct TFileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using TFilePtr = std::unique_ptr<std::FILE, TFileCloser>;

// The compressed bytes go into the file through one small buffer as they come: no copy of the
// whole JPEG is made in memory, and no large buffer is mapped page by page.
struct TFileDestination {
  jpeg_destination_mgr Pub;
  int Fd;
  JOCTET* Buffer;
  std::size_t Size;
};

constexpr std::size_t DestinationBufferSize = std::size_t(1) << 20;

void WriteOut(j_compress_ptr cinfo, std::size_t bytes)
{
  auto* dest = reinterpret_cast<TFileDestination*>(cinfo->dest);
  const JOCTET* data = dest->Buffer;
  while (bytes > 0) {
    const ssize_t n = ::write(dest->Fd, data, bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(reinterpret_cast<j_common_ptr>(cinfo), std::strerror(n < 0 ? errno : ENOSPC));
    data += n;
    bytes -= std::size_t(n);
  }
  dest->Pub.next_output_byte = dest->Buffer;
  dest->Pub.free_in_buffer = dest->Size;
}

void InitDestination(j_compress_ptr cinfo)
{
  auto* dest = reinterpret_cast<TFileDestination*>(cinfo->dest);
  dest->Pub.next_output_byte = dest->Buffer;
  dest->Pub.free_in_buffer = dest->Size;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo)
{
  WriteOut(cinfo, reinterpret_cast<TFileDestination*>(cinfo->dest)->Size);
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo)
{
  auto* dest = reinterpret_cast<TFileDestination*>(cinfo->dest);
  WriteOut(cinfo, dest->Size - dest->Pub.free_in_buffer);
}

// Encodes bitmap into dest with the segments after the JFIF header.
bool Encode(jpeg_compress_struct& cinfo, TErrorMgr& err, TFileDestination& dest, const TBitmap32& bitmap, int quality,
            const TJpegSegments& segments)
{
  if (setjmp(err.Jump)) return false;
  jpeg_create_compress(&cinfo);
  dest.Pub.init_destination = InitDestination;
  dest.Pub.empty_output_buffer = EmptyOutputBuffer;
  dest.Pub.term_destination = TermDestination;
  cinfo.dest = &dest.Pub;
  cinfo.image_width = JDIMENSION(bitmap.Width());
  cinfo.image_height = JDIMENSION(bitmap.Height());
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_BGRX;  // the alpha byte is skipped: the file is 24-bit
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  for (const TJpegSegment& segment : segments)
    if (segment.Payload.size() <= MaxSegmentPayload)
      jpeg_write_marker(&cinfo, segment.Marker, reinterpret_cast<const JOCTET*>(segment.Payload.data()),
                        unsigned(segment.Payload.size()));
  const int height = bitmap.Height();
  auto** rows = static_cast<JSAMPROW*>(
      cinfo.mem->alloc_small(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, height * sizeof(JSAMPROW)));
  for (int y = 0; y < height; ++y)
    rows[y] = reinterpret_cast<JSAMPROW>(const_cast<TColor32*>(bitmap.ScanLine(y)));
  while (cinfo.next_scanline < cinfo.image_height)
    jpeg_write_scanlines(&cinfo, rows + cinfo.next_scanline, cinfo.image_height - cinfo.next_scanline);
  jpeg_finish_compress(&cinfo);
  return true;
}

// Renaming over a read-only file would succeed, so refuse it as writing into it would.
void RefuseReadOnly(const std::string& fileName)
{
  std::error_code ec;
  const auto perms = std::filesystem::status(NativePath(fileName), ec).permissions();
  if (!ec && (perms & std::filesystem::perms::owner_write) == std::filesystem::perms::none)
    throw EImageError(fileName, "the file is read-only");
}

bool Transcode(jpeg_decompress_struct& in, jpeg_compress_struct& out, TErrorMgr& err, std::string_view jpeg,
               unsigned char*& bytes, unsigned long& size)
{
  if (setjmp(err.Jump)) return false;
  jpeg_create_decompress(&in);
  jpeg_create_compress(&out);
  jpeg_mem_src(&in, reinterpret_cast<const unsigned char*>(jpeg.data()), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&in, TRUE);
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&in);
  jpeg_copy_critical_parameters(&in, &out);
  out.optimize_coding = TRUE;
  jpeg_mem_dest(&out, &bytes, &size);
  jpeg_write_coefficients(&out, coefficients);
  jpeg_finish_compress(&out);
  jpeg_finish_decompress(&in);
  return true;
}

}  // namespace

bool OptimizeHuffmanTables(std::string_view jpeg, std::string& out)
{
  jpeg_decompress_struct in{};
  jpeg_compress_struct compress{};
  TErrorMgr err;
  InitErrors(err);
  in.err = compress.err = &err.Pub;
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  const bool ok = Transcode(in, compress, err, jpeg, bytes, size);
  jpeg_destroy_compress(&compress);
  jpeg_destroy_decompress(&in);
  const std::unique_ptr<unsigned char, decltype(&std::free)> owned(bytes, &std::free);
  if (ok) out.assign(reinterpret_cast<const char*>(bytes), size);
  return ok;
}

int JpegScaleEighths(TImageSize fullSize, TImageSize fitBox)
{
  if (fullSize.Width <= 0 || fullSize.Height <= 0 || (fitBox.Width <= 0 && fitBox.Height <= 0)) return 8;
  // The fitted scale is the smaller of box / size over the limiting sides; n/8 covers it as
  // soon as one limiting side of the scaled picture reaches the box.
  for (const int n : {1, 2, 4})
    if ((fitBox.Width > 0 && std::int64_t(n) * fullSize.Width >= 8 * std::int64_t(fitBox.Width)) ||
        (fitBox.Height > 0 && std::int64_t(n) * fullSize.Height >= 8 * std::int64_t(fitBox.Height)))
      return n;
  return 8;
}

TImageSize LoadJpeg(const std::string& fileName, TBitmap32& out, TImageSize fitBox, std::int64_t maxPixels)
{
  TFilePtr file(OpenStreamForReading(fileName));
  if (!file) {
    out.Delete();
    throw EImageError(fileName, std::strerror(errno));
  }
  return Load(fileName, file.get(), nullptr, 0, out, fitBox, maxPixels);
}

TImageSize ReadJpegSize(const std::string& fileName)
{
  TFilePtr file(OpenStreamForReading(fileName));
  if (!file) throw EImageError(fileName, std::strerror(errno));
  TDecompressor d;
  if (!ReadHeader(d, file.get(), nullptr, 0)) throw EImageError(fileName, d.Err.Message);
  return UprightSize(d.Info, StoredOrientation(d.Info));
}

TImageSize LoadJpegFromMemory(const void* data, std::size_t size, const std::string& name, TBitmap32& out,
                              TImageSize fitBox, std::int64_t maxPixels)
{
  return Load(name, nullptr, static_cast<const unsigned char*>(data), size, out, fitBox, maxPixels);
}

TBitmap32 LoadJpeg(const std::string& fileName, std::int64_t maxPixels)
{
  TBitmap32 result;
  LoadJpeg(fileName, result, {}, maxPixels);
  return result;
}

TBitmap32 LoadJpegFromMemory(const void* data, std::size_t size, const std::string& name, std::int64_t maxPixels)
{
  TBitmap32 result;
  LoadJpegFromMemory(data, size, name, result, {}, maxPixels);
  return result;
}

void WriteJpegFile(const std::string& fileName, std::string_view bytes)
{
  RefuseReadOnly(fileName);
  // The photo on disk is either the old one or the new one, even after a crash.
  if (!WriteFileAtomically(fileName, bytes)) throw EImageError(fileName, std::strerror(errno));
}

void SaveJpeg(const TBitmap32& bitmap, const std::string& fileName, int quality, const TJpegSegments& keep)
{
  if (bitmap.Empty()) throw EImageError(fileName, "cannot write an empty image");
  RefuseReadOnly(fileName);
  TJpegSegments metadata = keep;
  SetPixelSize(metadata, bitmap.Width(), bitmap.Height());
  // Written beside the target and renamed over it: the photo on disk is either the old one or
  // the new one, even after a crash.
  const std::string temp = TemporaryNameBeside(fileName);
  const int fd = CreateNewFile(temp);
  if (fd < 0) throw EImageError(fileName, std::strerror(errno));
  const std::unique_ptr<JOCTET[]> buffer(new JOCTET[DestinationBufferSize]);
  TFileDestination dest{{}, fd, buffer.get(), DestinationBufferSize};
  jpeg_compress_struct cinfo{};
  TErrorMgr err;
  InitErrors(err);
  cinfo.err = &err.Pub;
  const bool encoded = Encode(cinfo, err, dest, bitmap, quality & 0xFF, metadata);
  jpeg_destroy_compress(&cinfo);
  const bool flushed = encoded && FlushToDisk(fd);
  const bool closed = ::close(fd) == 0;
  if (flushed && closed && RenameOver(temp, fileName)) return;
  // errno tells of the step that failed last; a successful close leaves it as it was.
  const std::string cause = encoded ? std::strerror(errno) : err.Message;
  UnlinkFile(temp);
  throw EImageError(fileName, cause);
}

} // namespace pv
