/*
 * Serves thumbnail requests from one worker thread, newest first. Request and Clear change the
 * queue under FLock; Run takes its front entry, then decodes and reports outside the lock, so
 * callers do not wait for file reading. A request that Run has already taken is out of Clear's
 * reach and is still reported.
 */
#include "organizer/thumbloader.h"

#include "imaging/jpegfile.h"
#include "imaging/resample.h"
#include "widgets/bitmapimage.h"

namespace pv {

TThumbLoader::TThumbLoader(QSize box, std::size_t maxWaiting, TDone done)
    : FBox(box), FMaxWaiting(maxWaiting), FDone(std::move(done)), FThread([this] { Run(); })
{
}

TThumbLoader::~TThumbLoader()
{
  {
    std::lock_guard lock(FLock);
    FStop = true;
  }
  FWake.notify_one();
  // A thumbnail in progress is still finished and reported before the join returns, so whatever
  // FDone uses must outlive the loader.
  FThread.join();
}

std::optional<QByteArray> TThumbLoader::Request(const QByteArray& key, const std::string& path)
{
  std::optional<QByteArray> dropped;
  {
    std::lock_guard lock(FLock);
    FWaiting.push_front({key, path});
    // The back is the oldest: with room for 2, requests A, B, C leave C, B and return A.
    if (FWaiting.size() > FMaxWaiting) {
      dropped = FWaiting.back().Key;
      FWaiting.pop_back();
    }
  }
  FWake.notify_one();
  return dropped;
}

std::deque<QByteArray> TThumbLoader::Clear()
{
  std::lock_guard lock(FLock);
  std::deque<QByteArray> keys;
  for (const TRequest& request : FWaiting) keys.push_back(request.Key);
  FWaiting.clear();
  return keys;
}

void TThumbLoader::Run()
{
  for (;;) {
    TRequest request;
    {
      std::unique_lock lock(FLock);
      FWake.wait(lock, [this] { return FStop || !FWaiting.empty(); });
      if (FStop) return;
      request = std::move(FWaiting.front());
      FWaiting.pop_front();
    }
    QImage image;
    try {
      // A thumbnail is small; one made larger by another program is brought into the box.
      const TImageSize box{FBox.width(), FBox.height()};
      TBitmap32 bitmap;
      LoadJpeg(request.Path, bitmap, box);
      image = BitmapImage(ShrunkToFit(std::move(bitmap), box.Width, box.Height, sfLinear)).copy();
    } catch (const std::exception&) {
      // A missing or damaged thumbnail leaves its photo's frame blank.
    }
    FDone(request.Key, image);
  }
}

} // namespace pv
