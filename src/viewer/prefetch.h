#pragma once
// The photo expected next, decoded on a worker thread while the current one shows, into the
// buffer of a photo no longer shown: moving on then costs no decode and no fresh memory.
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <QImage>

#include "imaging/bitmap32.h"

namespace pv::viewer {

// A photo ready for the view: the picture and the halvings it is painted from (see HalvingFor).
struct TShownPhoto {
  TBitmap32 Bitmap;
  std::vector<QImage> Halvings;
};

class TPrefetch {
public:
  // Fills the photo's bitmap with the picture it stands for, and may add its halvings; throws
  // when it cannot.
  using TLoad = std::function<void(TShownPhoto& into)>;

  TPrefetch() = default;
  ~TPrefetch();
  TPrefetch(const TPrefetch&) = delete;
  TPrefetch& operator=(const TPrefetch&) = delete;

  // Starts load, known as key, on the worker into spare (whose buffer serves again when the
  // sizes agree). A prefetch that is still running is finished first.
  void Start(std::string key, TLoad load, TBitmap32 spare = {});
  // The picture of key: the prefetched one when it is that, else loaded here with load.
  // Throws what load throws.
  TShownPhoto Take(const std::string& key, const TLoad& load);

private:
  void Wait();

  std::thread FWorker;
  std::string FKey;  // empty when nothing is prefetched
  TShownPhoto FPhoto;
  std::exception_ptr FError;
};

} // namespace pv::viewer
