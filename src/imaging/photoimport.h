// Photos of other kinds than JPEG: phones save HEIC, and people have PNG, WebP and TIFF files.
// The album, the disc and the viewer hold JPEG only, so such a photo is read here (turned
// upright, transparency laid over white) with its metadata, and written as a JPEG.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "imaging/bitmap32.h"
#include "imaging/jpegsegments.h"

namespace pv {

enum TImageKind { ikUnknown, ikJpeg, ikHeif, ikPng, ikWebp, ikTiff, ikGif, ikBmp };

// The kind by the first bytes of the file; ikUnknown when it cannot be read.
TImageKind ImageKindOf(const std::string& fileName);
TImageKind ImageKindOfBytes(std::string_view head);

// True for the kinds ImportPhoto reads.
bool IsImportable(TImageKind kind);

// The kind as users know it ("HEIC", "GIF"), for messages. An unknown kind is named by the
// file's extension.
std::string ImageKindName(TImageKind kind, const std::string& fileName);

struct TImportedPhoto {
  TBitmap32 Bitmap;
  TJpegSegments Metadata;  // to write into the JPEG: EXIF, XMP and ICC where the file has them
};

// Reads a HEIC, PNG, WebP or TIFF file. Throws EImageError naming the file, and its kind when
// it is one that cannot be read.
TImportedPhoto ImportPhoto(const std::string& fileName, std::int64_t maxPixels = MaxBitmapPixels);
// Same for bytes already in memory; name only labels the errors.
TImportedPhoto ImportPhotoFromMemory(std::string_view bytes, const std::string& name,
                                     std::int64_t maxPixels = MaxBitmapPixels);

// ImportPhoto, then the photo written to jpegFile at quality. The original stays as it is.
void ConvertToJpeg(const std::string& fileName, const std::string& jpegFile, int quality);

} // namespace pv
