/*
 * Runs one load ahead on a worker thread; the key, photo and error need no lock because Start and
 * Take join that thread before touching them.
 */
#include "viewer/prefetch.h"

#include <system_error>
#include <utility>

namespace pv::viewer {

TPrefetch::~TPrefetch()
{
  Wait();
}

void TPrefetch::Wait()
{
  if (FWorker.joinable()) FWorker.join();
}

void TPrefetch::Start(std::string key, TLoad load, TBitmap32 spare)
{
  Wait();
  FKey = std::move(key);
  FError = nullptr;
  FPhoto = {std::move(spare), {}};
  try {
    FWorker = std::thread([this, load = std::move(load)] {
      try {
        load(FPhoto);
      } catch (...) {
        FError = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    FKey.clear();  // only a speed-up: Take loads the picture itself
  }
}

TShownPhoto TPrefetch::Take(const std::string& key, const TLoad& load)
{
  Wait();
  TShownPhoto result = std::move(FPhoto);
  FPhoto = {};
  const bool ready = !FKey.empty() && FKey == key;
  FKey.clear();
  if (ready) {
    // A failure on the worker surfaces here, on the caller's thread, and only when its key is the
    // one requested.
    if (const std::exception_ptr error = std::exchange(FError, nullptr)) std::rethrow_exception(error);
    return result;
  }
  FError = nullptr;
  // Halvings left from another key's picture would not match the one loaded now.
  result.Halvings.clear();
  load(result);
  return result;
}

} // namespace pv::viewer
