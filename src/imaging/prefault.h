// Maps the pages of a fresh buffer on a second core while the caller fills it from the top,
// so the filling thread rarely stops for the kernel. The contents are never touched.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

namespace pv {

class TPrefault {
public:
  TPrefault(void* data, std::size_t bytes);
  ~TPrefault();
  TPrefault(const TPrefault&) = delete;
  TPrefault& operator=(const TPrefault&) = delete;

private:
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

} // namespace pv
