/*
 * Finds photo files and takes them in as JPEGs with thumbnails on worker threads.
 * CollectPhotoFiles orders the files by time taken and marks those to convert; TIntakeRun then
 * works through a list of items. Workers draw the next index from a shared counter and may finish
 * in any order. Each stores its result under FLock and calls Notify, which queues Progress, and
 * TakeReady hands the results out in item order.
 */
#include "organizer/batchintake.h"

#include <algorithm>
#include <exception>
#include <tuple>
#include <utility>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "imaging/exif.h"
#include "imaging/imageerror.h"
#include "imaging/jpegfile.h"
#include "imaging/jpegsegments.h"
#include "imaging/photoimport.h"
#include "imaging/thumbfile.h"
#include "organizer/imagematch.h"
#include "organizer/quietfiles.h"
#include "platform/files.h"

namespace pv {

namespace {

QString QPath(const std::string& path)
{
  return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string LocalPath(const QString& path)
{
  return QFile::encodeName(path).toStdString();
}

// When the photo was taken, as text that sorts in time: the EXIF date of a JPEG, else the
// file's time in the same local form.
std::string TakenTime(const std::string& path, bool convert)
{
  // A file to be converted goes by its file time, as does a JPEG without an EXIF date.
  if (!convert) {
    const TJpegSegments segments = ReadMetadataSegmentsFromFile(path);
    if (const TJpegSegment* exif = FindExif(segments)) {
      std::string date = ReadExif(exif->Payload).DateTaken;
      if (!date.empty()) return date;
    }
  }
  return QFileInfo(QPath(path)).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

// The picture just big enough for the thumbnail: a camera's JPEG is decoded at an eighth of
// its size, which is most of the speed of a batch.
constexpr TImageSize ThumbnailBox{120, 90};

// Leaves a JPEG at item.Target and returns its photo record. Failures leave as exceptions, which
// Work turns into the item's error.
TPhoto TakeIn(const TIntakeItem& item, const std::string& imageDir, const std::string& thumbDir, int quality)
{
  TBitmap32 picture;
  if (item.Convert) {
    ConvertToJpeg(item.Source, item.Target, quality);
    LoadJpeg(item.Target, picture, ThumbnailBox);
  } else {
    // Decoded before anything is written: a damaged file leaves no copy behind.
    std::string bytes;
    if (!ReadWholeFile(item.Source, bytes)) throw EImageError(item.Source, "cannot be read");
    LoadJpegFromMemory(bytes.data(), bytes.size(), item.Source, picture, ThumbnailBox);
    if (!WriteFileAtomically(item.Target, bytes)) throw EImageError(item.Target, "cannot be written");
  }
  TPhoto photo;
  photo.ImageFile = BareName(item.Target);
  photo.Caption = DefaultCaption(item.Source);
  const TThumbSizes sizes = MakeThumbnailFile(picture, photo.ImageFile, imageDir, thumbDir);
  photo.ImageSize = static_cast<uint32_t>(sizes.ImageSize);
  photo.ThumbSize = static_cast<uint32_t>(sizes.ThumbSize);
  return photo;
}

} // namespace

bool IsPhotoName(const std::string& path)
{
  if (IsJpegName(path)) return true;
  const QString suffix = QFileInfo(QPath(path)).suffix().toLower();
  for (const char* kind : {"heic", "heif", "png", "webp", "tif", "tiff"})
    if (suffix == QLatin1String(kind)) return true;
  return false;
}

bool NeedsConversion(const std::string& path)
{
  const TImageKind kind = ImageKindOf(path);
  // A recognised kind other than JPEG is converted even when the file is named a.jpg; an
  // unrecognised one with such a name is treated as a JPEG.
  return kind != ikJpeg && !(kind == ikUnknown && IsJpegName(path));
}

std::string DefaultCaption(const std::string& path)
{
  const std::string name = BareName(path);
  const std::size_t dot = name.rfind('.');
  // Cuts at the last dot, so "lake.dawn.jpg" gives "lake.dawn"; ".jpg" stays whole, as cutting
  // would leave no caption.
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::vector<TFoundPhoto> CollectPhotoFiles(const std::vector<std::string>& paths, bool subfolders,
                                           std::vector<TRefusedFile>& refused)
{
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    const QFileInfo info(QPath(path));
    if (info.isDir()) {
      QDirIterator found(info.filePath(), QDir::Files | QDir::Readable | QDir::NoDotAndDotDot,
                         subfolders ? QDirIterator::Subdirectories | QDirIterator::FollowSymlinks
                                    : QDirIterator::NoIteratorFlags);
      while (found.hasNext()) {
        const std::string file = LocalPath(found.next());
        // Other files in a folder are passed over silently, while a path given directly is refused
        // with a reason.
        if (IsPhotoName(file)) files.push_back(file);
      }
    } else if (!info.exists()) {
      refused.push_back({path, "the file is not there"});
    } else if (!IsPhotoName(path)) {
      refused.push_back({path, "not a kind of photo Pictorvale takes (JPEG, HEIC, PNG, WebP, TIFF)"});
    } else {
      files.push_back(path);
    }
  }
  // A folder met twice (a link, or named with its subfolder) gives each file once.
  std::sort(files.begin(), files.end());
  // unique drops equal neighbours only, which is why the sort comes first.
  files.erase(std::unique(files.begin(), files.end()), files.end());
  std::vector<std::pair<std::string, TFoundPhoto>> taken;
  taken.reserve(files.size());
  for (std::string& file : files) {
    const bool convert = NeedsConversion(file);
    // Read once per file here, since the sort would otherwise open files at each comparison, and
    // before the path is moved away below.
    std::string time = TakenTime(file, convert);
    taken.emplace_back(std::move(time), TFoundPhoto{std::move(file), convert});
  }
  // Equal times fall back to the path, so shots of the same second keep a fixed order.
  std::sort(taken.begin(), taken.end(),
            [](const auto& a, const auto& b) { return std::tie(a.first, a.second.Path) < std::tie(b.first, b.second.Path); });
  std::vector<TFoundPhoto> found;
  found.reserve(taken.size());
  for (auto& entry : taken) found.push_back(std::move(entry.second));
  return found;
}

// FResults and FDone take their sizes from FItems, so it has to be declared before them in the
// class.
TIntakeRun::TIntakeRun(std::vector<TIntakeItem> items, std::string imageDir, std::string thumbDir, int quality,
                       unsigned threads)
    : FItems(std::move(items)), FImageDir(std::move(imageDir)), FThumbDir(std::move(thumbDir)), FQuality(quality),
      FResults(FItems.size()), FDone(FItems.size(), 0)
{
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  // At most one thread per item and at least one in all: 3 items on 8 cores get 3 threads, and an
  // empty list gets 1, which ends at once but still brings a Progress.
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(FItems.size(), 1)));
  // Set before the first thread starts, because each worker lowers it when it ends.
  FRunning = threads;
  for (unsigned i = 0; i < threads; ++i) FThreads.emplace_back(&TIntakeRun::Work, this);
}

TIntakeRun::~TIntakeRun()
{
  // Workers finish the item they are on and then stop. The joins must follow, as the threads use
  // this object's members and a std::thread destroyed while joinable ends the program.
  Cancel();
  for (std::thread& thread : FThreads) thread.join();
}

void TIntakeRun::Cancel()
{
  FCancelled = true;
}

void TIntakeRun::Work()
{
  for (;;) {
    if (FCancelled) break;
    // Each worker draws one index past the end before it stops, so FNext can exceed the item
    // count.
    const std::size_t index = FNext++;
    if (index >= FItems.size()) break;
    TIntakeResult result;
    try {
      result.Photo = std::make_unique<TPhoto>(TakeIn(FItems[index], FImageDir, FThumbDir, FQuality));
    } catch (const std::exception& error) {
      // Nothing of a file that failed stays behind.
      RemoveFile(FItems[index].Target);
      RemoveFile(JoinStoredName(FThumbDir, BareName(FItems[index].Target)));
      result.Error = error.what();
    }
    {
      // Held just for storing the result; the decoding and writing above run in parallel.
      const std::lock_guard lock(FLock);
      FResults[index] = std::move(result);
      FDone[index] = 1;
    }
    Notify();
  }
  // Lowered before the last Notify, so the Progress that follows can already see that this worker
  // has ended.
  --FRunning;
  Notify();
}

void TIntakeRun::Notify()
{
  // One queued call stands for any number of results finished before it runs.
  if (FNotified.exchange(true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the signal: a result finished while Progress is being handled then queues
        // another call instead of going unnoticed.
        FNotified = false;
        emit Progress();
      },
      Qt::QueuedConnection);
}

// Stops at the first unfinished item. With 0, 1 and 3 done it returns 0 and 1 with index 0; once 2
// is done, the next call returns 2 and 3 with index 2. When nothing is ready the list is empty.
std::vector<TIntakeResult> TIntakeRun::TakeReady(std::size_t& index)
{
  const std::lock_guard lock(FLock);
  index = FDelivered;
  std::vector<TIntakeResult> ready;
  while (FDelivered < FItems.size() && FDone[FDelivered]) ready.push_back(std::move(FResults[FDelivered++]));
  return ready;
}

} // namespace pv
