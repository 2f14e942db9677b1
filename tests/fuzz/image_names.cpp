// Image headers from hostile names: folder paths, and file names as an OnAddFile handler (or a
// folder listing) may hand them over. Every build must stay inside its header.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "iso/isoimage.h"

using namespace pv;

namespace {

// The one source file every entry points at, removed when the run ends.
struct TSourceFile {
  std::string Path;
  TSourceFile()
  {
    char name[] = "/tmp/pvfuzz-names-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd >= 0) {
      const char data[5000] = {};
      (void)!::write(fd, data, sizeof data);
      ::close(fd);
      Path = name;
    }
  }
  ~TSourceFile() { ::unlink(Path.c_str()); }
};

const std::string& SourceFile()
{
  static const TSourceFile file;
  return file.Path;
}

} // namespace

// Lines: "D<path>" forces a directory; "F<dest>\t<long>\t<short>" adds a file under those names.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string input(reinterpret_cast<const char*>(data), size);
  TIsoImage image;
  image.ResetLayout(300, 100);
  image.IdVolume = input.substr(0, 40);
  std::string longName, shortName;
  image.OnAddFile = [&](const std::string&, std::string& l, std::string& s, TIsoDateTime&, uint32_t, int64_t, bool& skip) {
    l = longName;
    s = shortName;
    skip = false;
  };
  size_t start = 0;
  while (start < input.size()) {
    size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    const std::string line = input.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    const std::string rest = line.substr(1);
    if (line[0] == 'D') {
      image.ForceLayoutDirectory(rest);
    } else if (line[0] == 'F') {
      const size_t tab1 = rest.find('\t');
      const size_t tab2 = tab1 == std::string::npos ? std::string::npos : rest.find('\t', tab1 + 1);
      if (tab2 == std::string::npos) continue;
      longName = rest.substr(tab1 + 1, tab2 - tab1 - 1);
      shortName = rest.substr(tab2 + 1);
      image.AddFileToLayout(rest.substr(0, tab1), SourceFile());
    }
  }
  image.BuildHeader(size > 0 ? data[0] * 1000u : 0);
  if (static_cast<int64_t>(image.HeaderStream.size()) != (image.FirstFileSector - image.StartSector) * SectorSize) std::abort();
  return 0;
}
