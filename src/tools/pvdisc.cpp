// pvdisc: the command-line companion of Pictorvale. Lists the drives, makes an ISO
// 9660/Joliet image of folders, or writes them onto a disc, with the organizer's engine.
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "burner/discburner.h"
#include "burner/dispatcherqueue.h"
#include "emulator/emulatedsetting.h"
#include "iso/imagetree.h"
#include "progress.h"

using namespace pv;

namespace {

const char* const Usage =
    "Usage: pvdisc drives\n"
    "       pvdisc mkiso [-V VOLUME] -o OUT.iso DIR...\n"
    "       pvdisc write --drive D: [--test] [-V VOLUME] DIR...\n"
    "\n"
    "  drives   list the CD/DVD drives and what each can write\n"
    "  mkiso    write the contents of the folders into an ISO 9660/Joliet image file\n"
    "  write    write the contents of the folders onto the disc in drive D:\n"
    "\n"
    "  -V VOLUME     volume name (default Pictorvale)\n"
    "  -o OUT.iso    image file to create (an existing file is replaced)\n"
    "  --drive D:    the writer, by drive letter\n"
    "  --test        simulate the write (the drive writes nothing)\n"
    "  -v            show the engine's diagnostic lines\n"
    "  -h, --help    show this text\n";

std::atomic<bool> Interrupted{false};

struct TOptions {
  std::string Command;
  std::string Volume = "Pictorvale";
  std::string Output;
  std::string Drive;
  bool Test = false;
  bool Verbose = false;
  std::vector<std::string> Folders;
};

struct TUsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

TOptions ParseOptions(int argc, char** argv)
{
  TOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw TUsageError(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "-h" || arg == "--help") {
      options.Command = "help";
      return options;
    }
    if (arg == "-V") {
      options.Volume = value();
    } else if (arg == "-o") {
      options.Output = value();
    } else if (arg == "--drive") {
      options.Drive = value();
    } else if (arg == "--test") {
      options.Test = true;
    } else if (arg == "-v") {
      options.Verbose = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw TUsageError("unknown option " + arg);
    } else if (options.Command.empty()) {
      options.Command = arg;
    } else {
      options.Folders.push_back(arg);
    }
  }
  if (options.Command != "drives" && options.Command != "mkiso" && options.Command != "write")
    throw TUsageError(options.Command.empty() ? "no command given" : "unknown command " + options.Command);
  if (options.Command != "drives" && options.Folders.empty()) throw TUsageError("no folder given");
  if (options.Command == "mkiso" && options.Output.empty()) throw TUsageError("mkiso needs -o OUT.iso");
  if (options.Command == "write" && (options.Drive.empty() || !std::isalpha(static_cast<unsigned char>(options.Drive[0]))))
    throw TUsageError("write needs --drive D:");
  return options;
}

// Drives the write's events and shows the progress until OnWriteDone came; the error text.
class TWriteSession {
 public:
  TWriteSession(TDiscBurner& Burner, bool Verbose) : FBurner(Burner)
  {
    Burner.Dispatcher = &FDispatcher;
    Burner.OnWriteDone = [this](TDiscBurner*, const std::string& Error) {
      FError = Error;
      FDone = true;
    };
    Burner.OnFinalizingTrack = [this](TDiscBurner*) { Status("Finalizing track..."); };
    Burner.OnDebugMessage = [Verbose](TSCSIDevice*, const std::string& Message, uint8_t Level) {
      // Renamed and refused entries of the layout are worth knowing; the rest is diagnostics.
      if (Verbose || Level == 3 || Level == 4) std::fprintf(stderr, "pvdisc: %s\n", Message.c_str());
    };
  }

  // Call after the write was started (or failed to start: OnWriteDone has then run).
  std::string Run()
  {
    const auto start = std::chrono::steady_clock::now();
    const int64_t total = FBurner.TotalSectors() * 2048;
    const bool terminal = ::isatty(STDERR_FILENO);
    bool aborted = false;
    while (!FDone) {
      FDispatcher.RunPending(std::chrono::milliseconds(200));
      if (Interrupted && !aborted) {
        FBurner.AbortWrite();
        aborted = true;
      }
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (terminal && seconds > 1 && !FDone) std::fprintf(stderr, "\r%s", ProgressLine(FBurner.BytesWritten(), total, seconds).c_str());
    }
    if (terminal) std::fprintf(stderr, "\r%s\r", std::string(80, ' ').c_str());
    return FError;
  }

 private:
  void Status(const std::string& Text) const
  {
    if (::isatty(STDERR_FILENO)) std::fprintf(stderr, "\r%-80s\n", Text.c_str());
  }

  TDiscBurner& FBurner;
  TQueueDispatcher FDispatcher;
  std::string FError;
  bool FDone = false;
};

void Stage(TDiscBurner& Burner, const TOptions& Options)
{
  Burner.IdVolume = Options.Volume;
  Burner.IdApplication = "Pictorvale";
  for (const std::string& folder : Options.Folders) AddFolderTree(Burner, folder, "\\");
}

int MakeImage(const TOptions& Options)
{
  TDiscBurner burner;
  TWriteSession session(burner, Options.Verbose);
  Stage(burner, Options);
  burner.BuildFileSystem(true);
  burner.StartImageFileWrite(Options.Output);
  const std::string error = session.Run();
  if (!error.empty()) throw std::runtime_error(error);
  std::printf("Created %s (%lld sectors).\n", Options.Output.c_str(), static_cast<long long>(burner.TotalSectors()));
  return 0;
}

int WriteDisc(const TOptions& Options)
{
  TDiscBurner burner;
  TWriteSession session(burner, Options.Verbose);
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(Options.Drive[0])));
  if (!burner.InitializeASPI(true) || !burner.SelectDriveLetter(letter) || burner.HostAdapter == 254)
    throw std::runtime_error(std::string("no CD/DVD drive ") + letter + ":");
  burner.SetWriteSpeed(0);
  burner.TestWrite = Options.Test;
  burner.FinalizeDisc = true;
  if (!burner.TestUnitReady(5000) && !burner.WaitUnitReady(10000, 5000)) throw std::runtime_error(std::string("drive ") + letter + ": is not ready: insert a blank disc");
  Stage(burner, Options);
  burner.BuildFileSystem(false);
  if (burner.TotalSectors() > static_cast<int64_t>(burner.GetFreeBlocks())) throw std::runtime_error("Not enough free space on CD!");
  burner.StartDiscWrite();
  const std::string error = session.Run();
  burner.SynchronizeCache(300000, false);
  burner.PreventAllowRemoval(true);
  if (!error.empty()) throw std::runtime_error(error);
  std::printf("%s\n", Options.Test ? "Test was successful." : "CD created.");
  return 0;
}

int ListDrives()
{
  TDiscBurner burner;
  if (!burner.InitializeASPI(true) || burner.DeviceList.empty()) {
    std::printf("No CD or DVD drives found.\n");
    return 0;
  }
  const std::vector<std::string> entries = burner.DeviceList;
  for (const std::string& entry : entries) {
    burner.SelectDevice(entry);
    static const std::pair<uint16_t, const char*> kinds[] = {
        {capWriteCDR, "CD-R"}, {capWriteCDRW, "CD-RW"}, {capWriteDVDR, "DVD-R"}, {capWriteDVDRAM, "DVD-RAM"}};
    std::string writes;
    for (const auto& [bit, name] : kinds)
      if (burner.Capabilities & bit) writes += (writes.empty() ? "" : ", ") + std::string(name);
    if (!writes.empty() && (burner.Capabilities & capTestWrite)) writes += "; test writes";
    std::printf("%s\n    writes: %s\n", entry.c_str(), writes.empty() ? "nothing (reader only)" : writes.c_str());
  }
  return 0;
}

} // namespace

int main(int argc, char** argv)
{
  std::signal(SIGINT, [](int) { Interrupted = true; });
  UseEmulatedDrivesFromEnvironment();
  try {
    const TOptions options = ParseOptions(argc, argv);
    if (options.Command == "help") {
      std::fputs(Usage, stdout);
      return 0;
    }
    if (options.Command == "drives") return ListDrives();
    if (options.Command == "mkiso") return MakeImage(options);
    return WriteDisc(options);
  } catch (const TUsageError& error) {
    std::fprintf(stderr, "pvdisc: %s\n\n%s", error.what(), Usage);
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pvdisc: %s\n", error.what());
    return 1;
  }
}
