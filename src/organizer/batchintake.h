#pragma once
// Many photos at once: the files of a drop, of the open dialog or of a folder become photos of
// one album. The files are found and put in the order they were taken first; then a pool of
// worker threads copies or converts each one into the Images folder and makes its thumbnail,
// and the results come back to the user-interface thread in that order.
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QObject>

#include "model/photo.h"

namespace pv {

// A file that could not come in, and why.
struct TRefusedFile {
  std::string Path;
  std::string Reason;
};

// A photo kind intake takes, by the file's extension: JPEG, or HEIC, PNG, WebP or TIFF, which
// come in as JPEG copies.
bool IsPhotoName(const std::string& path);
// Whether intake converts the file to JPEG. A damaged file named as a JPEG gets the JPEG
// reader's message.
bool NeedsConversion(const std::string& path);
// The caption a new photo gets: the file's name without its extension.
std::string DefaultCaption(const std::string& path);

struct TFoundPhoto {
  std::string Path;
  bool Convert = false;  // NeedsConversion
};

// The photo files among paths (local paths of files and folders), in the order they were
// taken: the EXIF date, else the file's time, then the path. Folders are opened, and their
// subfolders too when subfolders is set. A file named in paths that is not a photo is refused;
// other files inside a folder are passed over.
std::vector<TFoundPhoto> CollectPhotoFiles(const std::vector<std::string>& paths, bool subfolders,
                                           std::vector<TRefusedFile>& refused);

struct TIntakeItem {
  std::string Source;   // the file where the user has it
  std::string Target;   // its full path in the Images folder, free when planned
  bool Convert = false; // written as a new JPEG rather than copied
};

struct TIntakeResult {
  std::unique_ptr<TPhoto> Photo;  // null when the file could not come in
  std::string Error;
};

// One batch on the worker threads. A cancel lets the files in hand finish, so every file
// written belongs to a delivered photo; the others are never started. Each file is written
// beside its target and renamed into place, so none is ever half there.
class TIntakeRun : public QObject {
  Q_OBJECT
public:
  // threads 0: one per core.
  TIntakeRun(std::vector<TIntakeItem> items, std::string imageDir, std::string thumbDir, int quality,
             unsigned threads = 0);
  ~TIntakeRun() override;

  void Cancel();
  bool Cancelled() const { return FCancelled; }
  // All workers have ended: every started item is delivered by TakeReady.
  bool Ended() const { return FRunning == 0; }
  std::size_t Count() const { return FItems.size(); }
  const TIntakeItem& Item(std::size_t index) const { return FItems[index]; }

  // The results finished since the last call that follow on from the ones taken before, in the
  // order of the items; index receives the first one's item index.
  std::vector<TIntakeResult> TakeReady(std::size_t& index);

signals:
  // Queued to the thread of this object whenever results are ready, and once more at the end.
  void Progress();

private:
  void Work();
  void Notify();

  std::vector<TIntakeItem> FItems;
  std::string FImageDir;
  std::string FThumbDir;
  int FQuality;
  std::atomic<std::size_t> FNext{0};
  std::atomic<bool> FCancelled{false};
  std::atomic<unsigned> FRunning{0};
  std::atomic<bool> FNotified{false};
  std::mutex FLock;
  std::vector<TIntakeResult> FResults;  // guarded by FLock
  std::vector<char> FDone;              // guarded by FLock
  std::size_t FDelivered = 0;
  std::vector<std::thread> FThreads;
};

} // namespace pv
