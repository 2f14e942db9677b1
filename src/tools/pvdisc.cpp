// pvdisc: the command-line companion of Pictorvale. Lists the drives, makes an ISO
// 9660/Joliet image of folders, writes them onto a disc, or makes the organizer's album disc,
// with the organizer's engine.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <functional>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "burner/discburner.h"
#include "burner/dispatcherqueue.h"
#include "emulator/emulatedsetting.h"
#include "iso/imagetree.h"
#include "platform/arguments.h"
#include "progress.h"

#ifdef PV_ALBUM_DISC
#include <QCoreApplication>
#include <QString>

#include "cdcreate/discwriter.h"
#include "model/album.h"
#include "model/storedtext.h"
#include "platform/files.h"
#include "settings/prefs.h"
#include "settings/storage.h"
#include "webviewer/albumscript.h"
#endif

using namespace pv;

namespace {

const char* const Usage =
    "Usage: pvdisc drives\n"
    "       pvdisc mkiso [-V VOLUME] -o OUT.iso DIR...\n"
    "       pvdisc write --drive D: [--test] [-V VOLUME] DIR...\n"
    "       pvdisc blank --drive D: [--full]\n"
#ifdef PV_ALBUM_DISC
    "       pvdisc disc [--base DIR] [--title T] [--album TITLE]...\n"
    "                   (-o OUT.iso | --drive D: [--test] | --folder DIR)\n"
    "                   [--viewer FILE]\n"
#endif
    "\n"
    "  drives   list the CD/DVD drives and what each can write\n"
    "  mkiso    write the contents of the folders into an ISO 9660/Joliet image file\n"
    "  write    write the contents of the folders onto the disc in drive D:\n"
#ifdef PV_ALBUM_DISC
    "  disc     make the organizer's album disc (viewer, Albums.dat, Images, Thumbs)\n"
#endif
    "  blank    erase the CD-RW in drive D: (quick: its table of contents only)\n"
    "\n"
    "  -V VOLUME     volume name (default Pictorvale)\n"
    "  -o OUT.iso    image file to create (an existing file is replaced)\n"
    "  --drive D:    the writer, by drive letter\n"
    "  --test        simulate the write (the drive writes nothing)\n"
    "  --full        blank every block of the CD-RW, not only its table of contents\n"
#ifdef PV_ALBUM_DISC
    "  --base DIR    the collection's base folder (default: the organizer's BaseDir setting)\n"
    "  --title T     the disc's title, at most 32 characters (default: none)\n"
    "  --album TITLE an album to put on the disc, in the order given (default: all albums)\n"
    "  --folder DIR  write the disc's files into the new folder DIR (for a USB stick or a web space)\n"
    "  --viewer FILE the viewer program to put on the disc (default: Resources/ beside pvdisc)\n"
    "\n"
    "Every album disc holds two viewers: Albumscope (runs on Linux with Qt 6) and index.html,\n"
    "which any current web browser (Chrome, Edge, Firefox, Safari; also on phones) opens\n"
    "from the disc without a network.\n"
#endif
    "  -v            show the engine's diagnostic lines\n"
    "  -h, --help    show this text\n"
    "  --version     show the version\n";

// Set by SIGINT or SIGTERM; every stage stops at the next chance.
std::atomic<bool> Interrupted{false};
// The signal's number, for the exit status 128 + number: SIGINT is 2 and gives 130. The handler
// stores it before it sets Interrupted, so code that sees the flag also finds the number.
std::atomic<int> InterruptSignal{0};

// Thrown to unwind out of a stage after an interrupt. It does not derive from std::exception, so
// main's general handler can't take it for an error.
struct TAborted {};

// Turns the flag into an exception between stages. The signal handler itself must not throw, so it
// only sets the flags.
void StopIfInterrupted()
{
  if (Interrupted) throw TAborted();
}

// The engine's waits for the drive, cut short by an interrupt.
void InterruptibleSleep(int32_t Ms)
{
  // The steady clock ignores changes of the system time. Sleeping in slices of 20 ms bounds how
  // long an interrupt goes unnoticed, and a wait of zero or less returns at once.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  while (!Interrupted && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// The parsed command line. An empty string or list stands for an option that was not given; Volume
// alone starts with a text of its own.
struct TOptions {
  std::string Command;
  std::string Volume = "Pictorvale";
  std::string Output;
  std::string Drive;
  std::string Base;
  std::string Title;
  std::string Viewer;
  std::string Folder;
  // Titles in command-line order, repeats included; ChooseAlbums drops the repeats.
  std::vector<std::string> Albums;
  bool Test = false;
  bool Full = false;
  bool Verbose = false;
  // The plain arguments after the first one, which is Command.
  std::vector<std::string> Folders;
};

// A mistake in the command line. main catches it ahead of std::exception, prints the usage with it
// and exits with 2 instead of 1.
struct TUsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Works in two steps, because options may stand before the command: the loop records values and
// option names without regard to the command, then the checks for that command run. The first
// problem found is thrown as TUsageError. Help and version return from inside the loop, so they
// skip the later checks, but an unknown option ahead of them is still refused.
TOptions ParseOptions(int argc, const std::vector<std::string>& argv)
{
  TOptions options;
  std::vector<std::string> given;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Keeps the option's name for the check against commandsOf. Option values don't get here, even
    // those starting with a dash, because value() moves i past them. A lone "-" counts as a plain
    // argument.
    if (arg.size() > 1 && arg[0] == '-') given.push_back(arg);
    // Takes the next argument, whatever it looks like, and advances i. With "-o a.iso Photos", i
    // moves on to a.iso, and the next round of the loop starts at Photos.
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw TUsageError(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "-h" || arg == "--help" || arg == "--version") {
      options.Command = arg == "--version" ? "version" : "help";
      return options;
    }
    if (arg == "-V") {
      options.Volume = value();
    } else if (arg == "-o") {
      options.Output = value();
    } else if (arg == "--drive") {
      options.Drive = value();
    } else if (arg == "--base") {
      options.Base = value();
    } else if (arg == "--title") {
      options.Title = value();
    } else if (arg == "--album") {
      options.Albums.push_back(value());
    } else if (arg == "--folder") {
      options.Folder = value();
    } else if (arg == "--viewer") {
      options.Viewer = value();
    } else if (arg == "--test") {
      options.Test = true;
    } else if (arg == "--full") {
      options.Full = true;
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
  // Where the album disc is not built in, "disc" ends in the unknown command error below.
  const bool albumDisc =
#ifdef PV_ALBUM_DISC
      options.Command == "disc";
#else
      false;
#endif
  if (options.Command != "drives" && options.Command != "mkiso" && options.Command != "write" && !albumDisc &&
      options.Command != "blank")
    throw TUsageError(options.Command.empty() ? "no command given" : "unknown command " + options.Command);
  // An argument the command does not use is a mistake, not something to ignore.
  if (options.Command == "drives" && !options.Folders.empty()) throw TUsageError("unexpected argument " + options.Folders.front());
  // The commands each option goes with. "write --full" is refused because the entry of --full
  // holds only blank. An option without an entry, such as -v, goes with every command.
  static const std::map<std::string, std::set<std::string>> commandsOf = {
      {"-V", {"mkiso", "write"}},    {"-o", {"mkiso", "disc"}},     {"--drive", {"write", "disc", "blank"}},
      {"--test", {"write", "disc"}}, {"--base", {"disc"}},          {"--title", {"disc"}},
      {"--album", {"disc"}},         {"--folder", {"disc"}},        {"--viewer", {"disc"}},
      {"--full", {"blank"}}};
  for (const std::string& option : given)
    if (const auto found = commandsOf.find(option); found != commandsOf.end() && !found->second.count(options.Command))
      throw TUsageError(option + " does not go with " + options.Command);
  const std::string& drive = options.Drive;
  // Accepts a letter with or without a colon: "D" and "d:" pass, "1:" and "D:\" don't. The test
  // for an empty string has to come before drive[0] is looked at, and the cast is needed because
  // isalpha is undefined for negative char values.
  const bool driveLetter = drive.size() <= 2 && !drive.empty() && std::isalpha(static_cast<unsigned char>(drive[0])) &&
                           (drive.size() == 1 || drive[1] == ':');
  if (options.Command == "blank") {
    if (!options.Folders.empty()) throw TUsageError("blank takes no folders");
    if (!driveLetter) throw TUsageError("blank needs --drive D:");
    return options;
  }
#ifdef PV_ALBUM_DISC
  if (options.Command == "disc") {
    if (!options.Folders.empty()) throw TUsageError("disc takes no folders: the albums come from --base");
    // Each test adds 0 or 1, so the sum is the number of targets given. No target gives 0, and -o
    // together with --folder gives 2; both are refused. MakeAlbumDisc relies on there being
    // exactly one.
    if (!options.Output.empty() + !options.Drive.empty() + !options.Folder.empty() != 1)
      throw TUsageError("disc needs one of -o OUT.iso, --drive D: or --folder DIR");
    if (!drive.empty() && !driveLetter) throw TUsageError("disc needs --drive D:");
    // The CD window's title box holds 32 characters.
    if (QString::fromStdString(options.Title).size() > 32) throw TUsageError("the title is longer than 32 characters");
    if (const std::string problem = TitleProblem(options.Title); !problem.empty()) throw TUsageError(problem);
    return options;
  }
#endif
  // The commands blank and disc have returned by now, so this concerns mkiso and write.
  if (options.Command != "drives" && options.Folders.empty()) throw TUsageError("no folder given");
  if (options.Command == "mkiso" && options.Output.empty()) throw TUsageError("mkiso needs -o OUT.iso");
  if (options.Command == "write" && !driveLetter) throw TUsageError("write needs --drive D:");
  return options;
}

// Drives the write's events and shows the progress until OnWriteDone came; the error text.
class TWriteSession {
 public:
  // Points the burner's dispatcher and callbacks at this object. It has to exist before a write
  // starts, or the end of the write would not reach Finish and Run would not return.
  TWriteSession(TDiscBurner& Burner, bool Verbose) : FBurner(Burner)
  {
    Burner.Dispatcher = &FDispatcher;
    Burner.OnWriteDone = [this](TDiscBurner*, const std::string& Error) { Finish(Error); };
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
    // Read once, so the layout has to be complete before Run is called.
    const int64_t total = FBurner.TotalSectors() * 2048;
    const bool terminal = ::isatty(STDERR_FILENO);
    bool aborted = false;
    // FDone is a plain bool, so Finish has to run on this thread: from RunPending, or before Run
    // was called. In the second case the loop is skipped and the stored error is returned at once.
    while (!FDone) {
      FDispatcher.RunPending(std::chrono::milliseconds(200));
      // The local flag keeps AbortWrite from being called again in each round. The loop still
      // waits for Finish, so Run does not return while the write is winding down.
      if (Interrupted && !aborted) {
        FBurner.AbortWrite();
        aborted = true;
      }
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // The carriage return redraws the same terminal line. FDone is tested again because
      // RunPending may just have ended the write, and nothing is drawn in the first second, so a
      // short write shows no bar.
      if (terminal && seconds > 1 && !FDone) std::fprintf(stderr, "\r%s", ProgressLine(FBurner.BytesWritten(), total, seconds).c_str());
    }
    // Wipes the progress line, which is 63 characters long at its usual field widths, so that the
    // next output starts on an empty line.
    if (terminal) std::fprintf(stderr, "\r%s\r", std::string(80, ' ').c_str());
    return FError;
  }

  // Ends Run with the write's error text (empty on success).
  void Finish(const std::string& Error)
  {
    FError = Error;
    FDone = true;
  }

  // Padding to 80 characters covers what is left of a progress line, and the line feed keeps the
  // text on screen while the progress goes on below it.
  void Status(const std::string& Text) const
  {
    if (::isatty(STDERR_FILENO)) std::fprintf(stderr, "\r%-80s\n", Text.c_str());
  }

  // Lends the queue to TDiscWriter, so what is queued there is run by the loop in Run.
  TQueueDispatcher& Dispatcher() { return FDispatcher; }

 private:
  TDiscBurner& FBurner;
  TQueueDispatcher FDispatcher;
  std::string FError;
  // Nothing sets it back to false, so a session serves one write.
  bool FDone = false;
};

// Fills the burner with the folders for mkiso and write; the caller builds the file system
// afterwards. All folders are added at the same root, so their contents end up side by side.
void Stage(TDiscBurner& Burner, const TOptions& Options)
{
  Burner.IdVolume = Options.Volume;
  Burner.IdApplication = "Pictorvale";
  for (const std::string& folder : Options.Folders) AddFolderTree(Burner, folder, "\\", {Options.Output, &Interrupted});
  // Stands before the LeftOut check, so that a folder walk cut short by an interrupt is reported
  // as an abort.
  StopIfInterrupted();
  // Never an image with fewer files than were given.
  if (!Burner.LeftOut.empty()) {
    // One message names all the entries, so the user can deal with them together instead of
    // meeting one per run.
    std::string list;
    for (const TLeftOut& left : Burner.LeftOut) list += "\n  " + left.Path + ": " + left.Reason;
    throw std::runtime_error("these files can't go into the image, so nothing was written:" + list);
  }
}

// The write's outcome: an interrupt that stopped it is an abort, not an error.
void ThrowIfFailed(const std::string& Error)
{
  // Only a write that failed can count as aborted. If the interrupt came too late to stop it,
  // Error is empty and the result is reported as a success.
  if (!Error.empty() && Interrupted) throw TAborted();
  if (!Error.empty()) throw std::runtime_error(Error);
}

int MakeImage(const TOptions& Options)
{
  TDiscBurner burner;
  // Made before Stage, so that messages about renamed or refused entries are shown while the
  // folders are being added.
  TWriteSession session(burner, Options.Verbose);
  Stage(burner, Options);
  burner.BuildFileSystem(true);
  StopIfInterrupted();
  // A start that fails is reported through OnWriteDone like a failure later on, so the text from
  // Run covers both.
  burner.StartImageFileWrite(Options.Output);
  ThrowIfFailed(session.Run());
  std::printf("Created %s (%lld sectors).\n", Options.Output.c_str(), static_cast<long long>(burner.TotalSectors()));
  return 0;
}

// Relies on ParseOptions having accepted the drive, so that the first character exists and is a
// letter: "d:" gives 'D'. MakeAlbumDisc calls it only when a drive was given.
char DriveLetter(const TOptions& Options)
{
  return static_cast<char>(std::toupper(static_cast<unsigned char>(Options.Drive[0])));
}

// Refuses a drive that was not found or that holds no disc; select picks it once the device
// layer is up.
void OpenDrive(TDiscBurner& Burner, char Letter, const std::function<bool()>& Select)
{
  // The order of the tests matters: Select needs the device layer running, and HostAdapter is
  // looked at only after the selection. A HostAdapter of 254 is refused even if Select returned
  // true.
  if (!Burner.InitializeASPI(true) || !Select() || Burner.HostAdapter == 254)
    throw std::runtime_error(std::string("no CD/DVD drive ") + Letter + ":");
  // A drive that passes the first test skips the longer wait. The interrupt is checked before
  // ready, because an interrupted wait also leaves the drive not ready, and the user would be told
  // to insert a disc.
  const bool ready = Burner.TestUnitReady(5000) || Burner.WaitUnitReady(10000, 5000);
  StopIfInterrupted();
  if (!ready) throw std::runtime_error(std::string("drive ") + Letter + ": is not ready: insert a blank disc");
}

int WriteDisc(const TOptions& Options)
{
  TDiscBurner burner;
  // Set before OpenDrive, whose wait for the drive is the first one an interrupt should cut short.
  burner.Sleep = InterruptibleSleep;
  TWriteSession session(burner, Options.Verbose);
  const char letter = DriveLetter(Options);
  OpenDrive(burner, letter, [&] {
    if (!burner.SelectDriveLetter(letter)) return false;
    burner.SetWriteSpeed(0);
    burner.TestWrite = Options.Test;
    burner.FinalizeDisc = true;
    return true;
  });
  if (Options.Test) {
    // Asked once OpenDrive has found the drive ready, since the answer depends on the disc in it,
    // and before any folder is read, so an impossible test ends early.
    const TDiscType type = burner.GetDiscType();
    if (!burner.CanTestWrite(type))
      throw std::runtime_error("test write not possible on the " + std::string(DiscTypeName(type)) +
                               " in drive " + letter + ": (the drive would really write)");
  }
  Stage(burner, Options);
  burner.BuildFileSystem(false);
  StopIfInterrupted();
  // Needs the finished layout, whose sectors are compared with the free blocks. A layout that
  // fills the disc exactly passes; a larger one is refused before the write starts.
  if (burner.TotalSectors() > static_cast<int64_t>(burner.GetFreeBlocks())) throw std::runtime_error("Not enough free space on CD!");
  burner.StartDiscWrite();
  // Kept for later instead of being thrown here, so that the two drive calls below also run after
  // a failed or aborted write.
  const std::string error = session.Run();
  burner.SynchronizeCache(300000, false);
  burner.PreventAllowRemoval(true);
  ThrowIfFailed(error);
  std::printf("%s\n", Options.Test ? "Test was successful." : "CD created.");
  return 0;
}

// Needs no TWriteSession: EraseDisc reports its progress through a callback and its outcome as the
// return value.
int BlankDisc(const TOptions& Options)
{
  TDiscBurner burner;
  const char letter = DriveLetter(Options);
  OpenDrive(burner, letter, [&] { return burner.SelectDriveLetter(letter); });
  if (burner.GetDiscType() != dtCDRW) throw std::runtime_error(std::string("the disc in drive ") + letter + ": is no CD-RW");
  const bool terminal = ::isatty(STDERR_FILENO);
  // The drive erases on its own once told to: an interrupt only stops the waiting.
  std::signal(SIGINT, SIG_DFL);
  const bool erased = burner.EraseDisc(Options.Full, [terminal](int Percent) {
    if (terminal) std::fprintf(stderr, "\rErasing the CD-RW... %d%%", Percent);
  });
  // Wiped before the outcome is looked at, so that an error text does not run into the percentage.
  if (terminal) std::fprintf(stderr, "\r%s\r", std::string(80, ' ').c_str());
  if (!erased) throw std::runtime_error("ERASE ERROR [" + burner.LastError + "]");
  std::printf("CD-RW erased.\n");
  return 0;
}

#ifdef PV_ALBUM_DISC
// The albums named, in the order given, or all of them; a title that no album has is an error.
// Titles are compared as the organizer shows them.
std::vector<const TAlbum*> ChooseAlbums(const TAlbumList& Albums, const std::vector<std::string>& Titles,
                                        const std::string& Folder)
{
  // The pointers belong to Albums, so that list has to outlive the result. MakeAlbumDisc holds
  // both until the disc is done.
  std::vector<const TAlbum*> chosen;
  if (Titles.empty()) {
    for (const auto& album : Albums) chosen.push_back(album.get());
  }
  for (const std::string& title : Titles) {
    // Titles stored on Windows are Windows-1252; the one asked for is UTF-8 like every argument.
    const auto found = std::find_if(Albums.begin(), Albums.end(),
                                    [&](const auto& album) { return StoredTextUtf8(album->Title) == title; });
    // The first album with the title is taken. One already chosen is not added again and keeps its
    // first place: the titles A, B, A give A, B.
    if (found == Albums.end()) throw std::runtime_error("no album \"" + title + "\" in " + Folder);
    if (std::find(chosen.begin(), chosen.end(), found->get()) == chosen.end()) chosen.push_back(found->get());
  }
  // Reached with nothing chosen only if no titles were given and the collection is empty, since
  // each title either finds an album or throws.
  if (chosen.empty()) throw std::runtime_error("no albums in " + Folder);
  return chosen;
}

// The disc the CD window's "Write CD" makes, from the collection under the base folder.
int MakeAlbumDisc(const TOptions& Options)
{
  const std::string base = Options.Base.empty() ? BaseFolderOf(TPrefs().BaseDir) : WithSeparator(Options.Base);
  // Only derives the paths. MakeStorageFolders would create them, and a mistyped --base would
  // leave new folders behind.
  const TStorageFolders folders = StorageFoldersOf(base);
  const std::string ownViewer = ViewerFileIn(QCoreApplication::applicationDirPath().toStdString());
  const std::string viewer = Options.Viewer.empty() ? ownViewer : Options.Viewer;
  // Checked before the albums are loaded and the drive is opened, so a missing viewer is reported
  // early.
  if (!FileExists(viewer)) throw std::runtime_error(ViewerMissingText(viewer));
  const TAlbumList albums = LoadAlbums(folders.AlbumDir);
  const std::vector<const TAlbum*> chosen = ChooseAlbums(albums, Options.Albums, folders.AlbumDir);

  // Also true for --folder, because it only says that no drive was given. That is why the folder
  // case is tested ahead of it when the writing starts.
  const bool toImageFile = Options.Drive.empty();
  TDiscBurner burner;
  burner.Sleep = InterruptibleSleep;
  TWriteSession session(burner, Options.Verbose);
  // Declared after the burner and the session's queue that it is given, so it is destroyed before
  // them.
  TDiscWriter writer(burner, session.Dispatcher());
  std::string result;
  bool failed = false;
  writer.OnFinalizing = [&] { session.Status("Finalizing track..."); };
  // The session gets an empty error because Finish is called here only to end Run. The outcome
  // lies in failed, and result holds the text for both cases.
  writer.OnDone = [&](const std::string& text, bool writeFailed) {
    result = text;
    failed = writeFailed;
    session.Finish("");
  };
  if (!toImageFile) {
    const char letter = DriveLetter(Options);
    OpenDrive(burner, letter, [&] { return writer.SelectWriter(letter, Options.Test); });
  }
  // The web viewer comes from beside pvdisc, whichever viewer program goes on the disc.
  writer.Prepare({Options.Title, viewer, folders.ImageDir, folders.ThumbDir, chosen, WebViewerFolder(ownViewer), Options.Folder},
                 toImageFile, Options.Test);
  // Image files and folders skip this check; free space is compared only for a disc in a drive.
  if (!toImageFile && !writer.FitsOnDisc()) {
    writer.Discard();
    throw std::runtime_error("Not enough free space on CD!");
  }
  if (!Options.Folder.empty()) {
    const auto start = std::chrono::steady_clock::now();
    // Returning false tells the writer of an interrupt, since the loop in Run is not active yet.
    // The callback refers to start, which lives only in this block, so it must not be called after
    // WriteFolder has returned.
    writer.WriteFolder(Options.Folder, [&](int64_t done, int64_t total) {
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (::isatty(STDERR_FILENO) && seconds > 1) std::fprintf(stderr, "\r%s", ProgressLine(done, total, seconds).c_str());
      return !Interrupted;
    });
  } else if (toImageFile) {
    writer.StartImageFile(Options.Output);
  } else {
    writer.StartDisc();
  }
  // Waits until OnDone has run, or returns at once if it already has. The returned text is always
  // the empty one passed there, so it is ignored.
  session.Run();
  if (failed && Interrupted) throw TAborted();
  if (failed) throw std::runtime_error(result);
  std::printf("%s\n", result.c_str());
  return 0;
}
#endif

// Finding no drive is an ordinary answer and gives exit status 0.
int ListDrives()
{
  TDiscBurner burner;
  if (!burner.InitializeASPI(true) || burner.DeviceList.empty()) {
    std::printf("No CD or DVD drives found.\n");
    return 0;
  }
  // Copied, so that the loop does not walk a member of the burner while SelectDevice works on that
  // same burner.
  const std::vector<std::string> entries = burner.DeviceList;
  for (const std::string& entry : entries) {
    burner.SelectDevice(entry);
    static const std::pair<uint16_t, const char*> kinds[] = {
        {capWriteCDR, "CD-R"}, {capWriteCDRW, "CD-RW"}, {capWriteDVDR, "DVD-R"}, {capWriteDVDRAM, "DVD-RAM"}};
    // Capabilities belongs to the drive just selected. With the bits for CD-R, CD-RW and test
    // writes set, the text becomes "CD-R, CD-RW; test writes"; a drive without any of the four
    // write bits is listed as a reader, and its test write bit is not mentioned.
    std::string writes;
    for (const auto& [bit, name] : kinds)
      if (burner.Capabilities & bit) writes += (writes.empty() ? "" : ", ") + std::string(name);
    if (!writes.empty() && (burner.Capabilities & capTestWrite)) writes += "; test writes";
    std::printf("%s\n    writes: %s\n", entry.c_str(), writes.empty() ? "nothing (reader only)" : writes.c_str());
  }
  return 0;
}

} // namespace

// Installs the signal handlers, parses the arguments and runs one command. The exit status is 0
// for success, 1 for an error, 2 for a wrong command line and 128 plus the signal's number after
// an interrupt.
int main(int argc, char** argv)
{
  for (const int signal : {SIGINT, SIGTERM})
    std::signal(signal, [](int Signal) {
      InterruptSignal = Signal;
      Interrupted = true;
    });
  UseEmulatedDrivesFromEnvironment();
  try {
    const TOptions options = ParseOptions(argc, ProgramArguments(argc, argv));
    if (options.Command == "help") {
      std::fputs(Usage, stdout);
      return 0;
    }
    if (options.Command == "version") {
      std::puts("pvdisc " PV_VERSION);
      return 0;
    }
    if (options.Command == "drives") return ListDrives();
    if (options.Command == "mkiso") return MakeImage(options);
#ifdef PV_ALBUM_DISC
    if (options.Command == "disc") {
      // The program's folder (for the viewer) and the settings come through Qt, as in pvdesk.
      QCoreApplication application(argc, argv);
      return MakeAlbumDisc(options);
    }
#endif
    if (options.Command == "blank") return BlankDisc(options);
    // Only write is left here, because ParseOptions refuses unknown commands.
    return WriteDisc(options);
  } catch (const TAborted&) {
    std::fprintf(stderr, "pvdisc: aborted\n");
    return 128 + InterruptSignal;
  } catch (const TUsageError& error) {
    std::fprintf(stderr, "pvdisc: %s\n\n%s", error.what(), Usage);
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pvdisc: %s\n", error.what());
    return 1;
  }
}
