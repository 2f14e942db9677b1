#pragma once
// The photo expected next, decoded on a worker thread while the current one shows, into the
// buffer of a photo no longer shown: moving on then costs no decode and no fresh memory.
#include <exception>
#include <functional>
#include <string>
#include <thread>

#include "imaging/bitmap32.h"

namespace pv::viewer {

class TPrefetch {
public:
  // Fills its bitmap with the picture it stands for; throws when it cannot.
  using TLoad = std::function<void(TBitmap32& into)>;

  TPrefetch() = default;
  ~TPrefetch();
  TPrefetch(const TPrefetch&) = delete;
  TPrefetch& operator=(const TPrefetch&) = delete;

  // Starts load, known as key, on the worker into spare (whose buffer serves again when the
  // sizes agree). A prefetch that is still running is finished first.
  void Start(std::string key, TLoad load, TBitmap32 spare = {});
  // The picture of key: the prefetched one when it is that, else loaded here with load.
  // Throws what load throws.
  TBitmap32 Take(const std::string& key, const TLoad& load);

private:
  void Wait();

  std::thread FWorker;
  std::string FKey;  // empty when nothing is prefetched
  TBitmap32 FBitmap;
  std::exception_ptr FError;
};

} // namespace pv::viewer
