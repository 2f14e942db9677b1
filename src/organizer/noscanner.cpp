#ifdef _WIN32
// The Windows build's scanner: none yet, as SANE has no Windows port.
#include "organizer/scanner.h"

namespace pv {

namespace {

class TNoScanner : public TScanner {
public:
  std::vector<TScanSource> Sources(bool) override { return {}; }

  bool Acquire(const std::string&, QWidget*, TBitmap32&) override
  {
    FLastError = "This Windows build of Pictorvale cannot scan: it has no scanner access.";
    return false;
  }
};

} // namespace

std::unique_ptr<TScanner> MakeSystemScanner()
{
  return std::make_unique<TNoScanner>();
}

} // namespace pv
#endif
