/*
 * Follows photo metadata through reading, editing and saving, and checks the orientation
 * arithmetic beneath it. Most photo tests write a phone photo, read its source and pixels, change
 * both in step, save, and inspect the result. The source must be read before a save to the same
 * path, and told of the edit through PixelsEdited or Turned before SavePhoto. The jpegtran and
 * exiftool programs act as independent references, so they must be on the path of the machine
 * running the tests.
 */
#include "imaging/edits.h"
#include "imaging/exif.h"
#include "imaging/jpegfile.h"
#include "imaging/jpegsegments.h"
#include "imaging/orientation.h"
#include "imaging/photofile.h"
#include "imaging/xmp.h"
#include "exiftool.h"
#include "phonephoto.h"
#include "testimages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "../temp_folder.h"
#include "platform/files.h"

namespace pv {

namespace {

// Takes its bitmap by value, so the caller's picture stays as it was and can serve several cases.
TBitmap32 Oriented(TBitmap32 b, TOrientation o)
{
  ApplyOrientation(b, o);
  return b;
}

// Returns the first segment whose payload starts with prefix, or null. The pointer leads into
// segments, so the list has to outlive it. A prefix made from a C string ends before its first
// zero byte, and a payload shorter than the prefix simply fails to match.
const TJpegSegment* Find(const TJpegSegments& segments, std::string_view prefix)
{
  for (const TJpegSegment& s : segments)
    if (std::string_view(s.Payload).substr(0, prefix.size()) == prefix) return &s;
  return nullptr;
}

}  // namespace

TEST(Orientation, EachValueTurnsTheStoredCornersWhereExifPutsThem)
{
  // Where stored pixels (0, 0) and (W - 1, 0) land on screen: 0 top left, 1 top right,
  // 2 bottom right, 3 bottom left.
  struct TCase {
    TOrientation O;
    int First, Second;
  };
  // For example, orRotate90 takes the stored top left to the top right (1) and the stored top
  // right to the bottom right (2). Two corners are enough to tell all eight values apart.
  const TCase cases[] = {{orUpright, 0, 1},   {orFlipHorizontal, 1, 0}, {orRotate180, 2, 3},
                         {orFlipVertical, 3, 2}, {orTranspose, 0, 3}, {orRotate90, 1, 2},
                         {orTransverse, 2, 1},   {orRotate270, 3, 0}};
  const TBitmap32 stored = NumberedImage(5, 3);
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.O));
    const TBitmap32 shown = Oriented(stored, c.O);
    ASSERT_EQ(shown.Width(), SwapsSides(c.O) ? 3 : 5);
    const int r = shown.Width() - 1, b = shown.Height() - 1;
    const TColor32 corners[4] = {shown.Pixel(0, 0), shown.Pixel(r, 0), shown.Pixel(r, b), shown.Pixel(0, b)};
    EXPECT_EQ(corners[c.First], stored.Pixel(0, 0));
    EXPECT_EQ(corners[c.Second], stored.Pixel(4, 0));
  }
}

TEST(Orientation, ComposingMatchesApplyingOneAfterTheOther)
{
  // Unequal sides make a wrongly composed quarter turn show up in the size as well as in the
  // pixels.
  const TBitmap32 stored = NumberedImage(4, 3);
  for (int a = 1; a <= 8; ++a)
    for (int b = 1; b <= 8; ++b) {
      SCOPED_TRACE(testing::Message() << a << " then " << b);
      EXPECT_EQ(Oriented(Oriented(stored, TOrientation(a)), TOrientation(b)),
                Oriented(stored, ComposeOrientation(TOrientation(a), TOrientation(b))));
    }
  // Values outside 1 to 8 are not orientations and fall back to upright.
  EXPECT_EQ(OrientationFromExif(0), orUpright);
  EXPECT_EQ(OrientationFromExif(9), orUpright);
}

TEST(Metadata, PhonePhotoIsShownUprightWithItsDateAndCamera)
{
  TTempFolder folder;
  const std::string file = folder.File("phone.jpg");
  WritePhonePhoto(file);
  EXPECT_LT(Difference(LoadJpeg(file), PhoneUpright()).Mean, 3.0);
  EXPECT_EQ(ReadJpegSize(file), (TImageSize{48, 64})) << "the headers give the upright size";

  const TPhotoSource source = ReadPhotoSource(file);
  // Exif.Orientation is the number as the file has it, while Stored is the turn that makes the
  // stored pixels upright.
  EXPECT_EQ(source.Exif.Orientation, 6);
  EXPECT_EQ(source.Stored, orRotate90);
  // EXIF itself holds the date with colons, "2024:05:01"; the reader changes those to dashes.
  EXPECT_EQ(source.Exif.DateTaken, "2024-05-01 12:34:56");
  // The model already begins with the make, "Pixelfone", which must not appear twice.
  EXPECT_EQ(source.Exif.Camera, "Pixelfone P7");
  EXPECT_TRUE(source.Exif.HasThumbnail);
  EXPECT_EQ(source.Metadata.size(), 5u);
}

// After an edit, every metadata segment is back byte for byte, except that EXIF and XMP say
// upright with the upright size, and EXIF has lost its stale thumbnail.
TEST(Metadata, EditedPhotoKeepsItsMetadataUprightWithoutThumbnail)
{
  TTempFolder folder;
  const std::string file = folder.File("phone.jpg");
  WritePhonePhoto(file);
  // Has to be read now, because SavePhoto below overwrites this same file.
  const TJpegSegments before = ReadMetadataSegmentsFromFile(file);

  TPhotoSource source = ReadPhotoSource(file);
  TBitmap32 picture = LoadJpeg(file);
  source.PixelsEdited();
  SavePhoto(picture, file, 95, source);

  const TJpegSegments after = ReadMetadataSegmentsFromFile(file);
  ASSERT_EQ(after.size(), before.size());
  for (const char* kept : {"ICC_PROFILE", "Photoshop 3.0", PhoneComment.c_str()}) {
    SCOPED_TRACE(kept);
    ASSERT_TRUE(Find(after, kept));
    EXPECT_EQ(Find(after, kept)->Payload, Find(before, kept)->Payload);
  }
  const std::string& oldExif = FindExif(before)->Payload;
  const std::string& newExif = FindExif(after)->Payload;
  const TExifInfo exif = ReadExif(newExif);
  EXPECT_EQ(exif.Orientation, 1);
  EXPECT_FALSE(exif.HasThumbnail);
  EXPECT_EQ(exif.DateTaken, "2024-05-01 12:34:56");
  EXPECT_EQ(exif.Camera, "Pixelfone P7");
  // The thumbnail ended the block and is cut off; before it only the orientation value, the
  // two sizes and the link to the thumbnail's directory changed.
  ASSERT_LT(newExif.size(), oldExif.size());
  int changed = 0;
  for (std::size_t i = 0; i < newExif.size(); ++i) changed += newExif[i] != oldExif[i];
  // Orientation 6 to 1, width 64 to 48 and height 48 to 64 each change one byte. Clearing the
  // four-byte link changes as many bytes as were not zero, one to four, which gives 4 to 7 in all.
  EXPECT_GE(changed, 4);
  EXPECT_LE(changed, 7);
  // The length 29 counts the zero byte that ends the XMP header; without it the string would stop
  // at 28 characters.
  EXPECT_EQ(Find(after, "http://ns.adobe.com/xap/1.0/")->Payload,
            std::string("http://ns.adobe.com/xap/1.0/\0", 29) + PhoneXmp(1, 48, 64));
  EXPECT_NE(newExif.find("N"), std::string::npos);  // GPS stays
  EXPECT_LT(Difference(LoadJpeg(file), PhoneUpright()).Mean, 4.0);
}

TEST(Metadata, TurnOnlyEditIsLosslessWhereTheSizeAllows)
{
  TTempFolder folder;
  const std::string file = folder.File("phone.jpg");
  WritePhonePhoto(file);  // 64 x 48: whole 16 x 16 blocks
  std::string original;
  ASSERT_TRUE(ReadWholeFile(file, original));

  TPhotoSource source = ReadPhotoSource(file);
  TBitmap32 picture = LoadJpeg(file);
  RotateQuarter(picture, picture, qtRight);
  // The source has to hear of the same turn that the bitmap got, since a lossless save turns the
  // file's stored data instead of encoding these pixels.
  source.Turned(orRotate90);
  // A quality of 1 would show: the turn must not re-encode.
  SavePhoto(picture, folder.File("turned.jpg"), 1, source);

  // jpegtran's turn of the same file: the same pixels, and no smaller a file.
  const std::string reference = folder.File("jpegtran.jpg");
  // The stored picture needs 90 degrees to stand upright and the edit adds 90, hence 180. With
  // -perfect, jpegtran fails rather than leave partial edge blocks unturned.
  ASSERT_EQ(std::system(("jpegtran -copy none -optimize -perfect -rotate 180 -outfile '" + reference + "' '" +
                         file + "'").c_str()),
            0);
  std::string turned, expected;
  ASSERT_TRUE(TurnJpegLosslessly(original, orRotate180, turned));
  ASSERT_TRUE(ReadWholeFile(reference, expected));
  // Equality with the output of -copy none means that TurnJpegLosslessly returns the picture
  // without the source's metadata segments.
  EXPECT_EQ(turned, expected);
  EXPECT_EQ(LoadJpeg(folder.File("turned.jpg")), LoadJpeg(reference));
  EXPECT_LT(Difference(LoadJpeg(folder.File("turned.jpg")), Oriented(PhoneUpright(), orRotate90)).Mean, 3.0);
  EXPECT_EQ(ReadPhotoSource(folder.File("turned.jpg")).Exif.Orientation, 1);
}

// A turn of a large flat photo: the source's tables fit the turned data badly, jpegtran's
// optimised ones well.
TEST(Metadata, LosslessTurnWritesHuffmanTablesMadeForItsData)
{
  TTempFolder folder;
  const std::string file = folder.File("flat.jpg");
  // Both sides are multiples of 16, so the turn can be perfect.
  TBitmap32 flat(512, 384);
  flat.Clear(0xFF8090A0);
  SaveJpeg(flat, file, 90);
  std::string original, turned, reference;
  ASSERT_TRUE(ReadWholeFile(file, original));
  ASSERT_TRUE(TurnJpegLosslessly(original, orRotate90, turned));
  const std::string referenceFile = folder.File("jpegtran.jpg");
  ASSERT_EQ(std::system(("jpegtran -copy none -optimize -perfect -rotate 90 -outfile '" + referenceFile + "' '" +
                         file + "'").c_str()),
            0);
  ASSERT_TRUE(ReadWholeFile(referenceFile, reference));
  EXPECT_EQ(turned.size(), reference.size());
  // The turn must also pay off: better fitting tables make the file smaller than its source.
  EXPECT_LT(turned.size(), original.size());
}

// Whatever road a save takes, a reader of its own (exiftool) finds the photo upright in EXIF
// and XMP, the size of the picture in both, and the comment.
TEST(Metadata, EverySaveStatesOrientationSizeAndCommentForOtherReaders)
{
  struct TCase {
    const char* Name;
    TBitmap32 Upright;                                       // the photo as taken
    std::function<void(TBitmap32&, TPhotoSource&)> Edit;
    int Width, Height;                                       // after the edit
  };
  // Each edit changes bitmap and source together, as a caller must. The 45 x 61 photo is stored as
  // 61 x 45, where neither side is a multiple of 16, so its turn has to be encoded anew. The crop
  // runs from 5 to 35 and from 7 to 47, with the far edges excluded, which leaves 30 x 40.
  const TCase cases[] = {
      {"brightness", PhoneUpright(), [](TBitmap32&, TPhotoSource& s) { s.PixelsEdited(); }, 48, 64},
      {"turned losslessly", PhoneUpright(),
       [](TBitmap32& b, TPhotoSource& s) {
         RotateQuarter(b, b, qtRight);
         s.Turned(orRotate90);
       },
       64, 48},
      {"turned and re-encoded", SmoothImage(45, 61),
       [](TBitmap32& b, TPhotoSource& s) {
         RotateQuarter(b, b, qtRight);
         s.Turned(orRotate90);
       },
       61, 45},
      {"cropped", PhoneUpright(),
       [](TBitmap32& b, TPhotoSource& s) {
         TBitmap32 part;
         Crop(b, TRect{5, 7, 35, 47}, part);
         b = part;
         s.PixelsEdited();
       },
       30, 40},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempFolder folder;
    const std::string file = folder.File("phone.jpg");
    WritePhonePhoto(file, c.Upright);
    TPhotoSource source = ReadPhotoSource(file);
    TBitmap32 picture = LoadJpeg(file);
    c.Edit(picture, source);
    SavePhoto(picture, file, 95, source);
    const std::string w = std::to_string(c.Width), h = std::to_string(c.Height);
    // The values come back in the order of the tags asked for. A tag that the save dropped would
    // appear as "-" and fail the comparison.
    EXPECT_EQ(ExifTool(file, {"File:ImageWidth", "File:ImageHeight", "EXIF:Orientation", "XMP-tiff:Orientation",
                              "EXIF:ExifImageWidth", "EXIF:ExifImageHeight", "XMP-exif:ExifImageWidth",
                              "XMP-exif:ExifImageHeight", "File:Comment"}),
              (std::vector<std::string>{w, h, "1", "1", w, h, w, h, PhoneComment}));
  }
}

TEST(Metadata, TurnOfAPartialBlockSizeIsReencoded)
{
  TTempFolder folder;
  const std::string file = folder.File("odd.jpg");
  const TBitmap32 stored = SmoothImage(61, 45);
  SaveJpeg(stored, file, 95, PhoneSegments(1));
  std::string original, turned;
  ASSERT_TRUE(ReadWholeFile(file, original));
  // 61 is 3 * 16 + 13 and 45 is 2 * 16 + 13. A turn would move a partial block from the far edge
  // to the near one, where JPEG cannot hold it. The upright case below moves no blocks, so it
  // succeeds at any size.
  EXPECT_FALSE(TurnJpegLosslessly(original, orRotate90, turned));
  EXPECT_TRUE(TurnJpegLosslessly(original, orUpright, turned));

  TPhotoSource source = ReadPhotoSource(file);
  TBitmap32 picture = LoadJpeg(file);
  RotateQuarter(picture, picture, qtRight);
  source.Turned(orRotate90);
  SavePhoto(picture, file, 95, source);
  EXPECT_LT(Difference(LoadJpeg(file), Oriented(stored, orRotate90)).Mean, 3.0);
  // Encoding anew must carry over all five segments, just as the lossless way does.
  EXPECT_EQ(ReadMetadataSegmentsFromFile(file).size(), 5u);
}

TEST(Metadata, XmpOrientationIsSetUprightInEveryFormWritersUse)
{
  const std::string tiff = "xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\"";
  // Each pair is a packet before and after. The replacement is one digit for another, with quotes,
  // spaces and length untouched. The last case never closes its quote, so it has to come back
  // unchanged.
  const std::pair<std::string, std::string> cases[] = {
      {"<d " + tiff + " tiff:Orientation=\"6\"/>", "<d " + tiff + " tiff:Orientation=\"1\"/>"},
      {"<d " + tiff + "\n tiff:Orientation = '8'/>", "<d " + tiff + "\n tiff:Orientation = '1'/>"},
      {"<d " + tiff + "><tiff:Orientation>6</tiff:Orientation></d>",
       "<d " + tiff + "><tiff:Orientation>1</tiff:Orientation></d>"},
      // The prefix is whatever the packet binds to the namespace.
      {"<d xmlns:t=\"http://ns.adobe.com/tiff/1.0/\" t:Orientation=\"3\"/>",
       "<d xmlns:t=\"http://ns.adobe.com/tiff/1.0/\" t:Orientation=\"1\"/>"},
      // Not the orientation, or not of that namespace: left alone.
      {"<d " + tiff + " tiff:OrientationX=\"6\" mytiff:Orientation=\"6\"/>",
       "<d " + tiff + " tiff:OrientationX=\"6\" mytiff:Orientation=\"6\"/>"},
      {"<d tiff:Orientation=\"6\"/>", "<d tiff:Orientation=\"6\"/>"},
      {"<d " + tiff + " tiff:Orientation=\"6", "<d " + tiff + " tiff:Orientation=\"6"},
  };
  const std::string header("http://ns.adobe.com/xap/1.0/\0", 29);
  for (const auto& [before, after] : cases) {
    SCOPED_TRACE(before);
    std::string payload = header + before;
    MakeXmpUpright(payload);
    EXPECT_EQ(payload, header + after);
  }
  // The same text without the XMP header is not taken for XMP, even though it holds a matching
  // attribute.
  std::string notXmp = "<d " + tiff + " tiff:Orientation=\"6\"/>";
  MakeXmpUpright(notXmp);
  EXPECT_EQ(notXmp, "<d " + tiff + " tiff:Orientation=\"6\"/>");
}

TEST(Metadata, DamagedOrForeignMetadataReadsAsNone)
{
  // Orientation 6 makes the check below tell something: a damaged block that was read after all
  // would give 6, whereas no EXIF gives 1.
  const std::string exif = PhoneExif(6, "thumb");
  struct TCase {
    const char* Name;
    std::string Bytes;
  };
  // Cutting 6 bytes removes "Exif" and its two zeros. Keeping 20 leaves that header, the 8 bytes
  // of the TIFF header and 6 more, which ends inside the first directory entry.
  const TCase cases[] = {
      {"empty", ""},
      {"no header", exif.substr(6)},
      {"truncated", exif.substr(0, 20)},
      {"bad byte order", std::string("Exif\0\0XX", 8) + exif.substr(8)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string bytes = c.Bytes;
    EXPECT_EQ(ReadExif(bytes).Orientation, 1);
    // Nothing is asked of the bytes afterwards; the call only has to cope with damaged input.
    MakeExifUpright(bytes);
    EXPECT_EQ(ReadMetadataSegments(bytes).size(), 0u);
  }
  // A segment whose length runs past the end is dropped, the ones before it stay.
  std::string jpeg("\xFF\xD8\xFF\xE1\x00\x08" "Exif\0\0\xFF\xED\x40\x00short", 21);
  // A segment's length counts its own two bytes, so 0x0008 means the 6 bytes "Exif\0\0". The
  // second segment claims 0x4000, or 16384, with only the five bytes of "short" behind it.
  const TJpegSegments segments = ReadMetadataSegments(jpeg);
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0].Payload, std::string("Exif\0\0", 6));
}

} // namespace pv
