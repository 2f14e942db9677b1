/*
 * Takes one write from staging to clean-up. Prepare fills a staging folder and the burner's
 * layout, which StartImageFile, StartDisc or WriteFolder then consumes. Image and disc writes end
 * in WriteDone through the burner's event, a folder write within its own call; both pass through
 * Finish, which empties staging and layout before it reports to OnDone.
 */
#include "cdcreate/discwriter.h"

#include <stdexcept>

namespace pv {

bool CompletionFailed(const std::string& error)
{
  return error.find_first_not_of(" \t\r\n") != std::string::npos;
}

std::string CompletionText(const std::string& error, bool testWrite)
{
  if (CompletionFailed(error)) return "Error: " + error;
  return testWrite ? "Test was successful." : "CD created.";
}

TDiscWriter::TDiscWriter(TDiscBurner& burner, TDispatcher& dispatcher) : FBurner(burner)
{
  FBurner.Dispatcher = &dispatcher;
  FBurner.OnAddFile = [this](const std::string&, std::string& longName, std::string&, TIsoDateTime&, uint32_t,
                             int64_t, bool& skip) {
    if (OnAdding) OnAdding(longName);
    // Every file offered stays in the layout; the event serves only to report its name.
    skip = false;
  };
  FBurner.OnFinalizingTrack = [this](TDiscBurner*) {
    if (OnFinalizing) OnFinalizing();
  };
  FBurner.OnWriteDone = [this](TDiscBurner*, const std::string& error) { WriteDone(error); };
}

TDiscWriter::~TDiscWriter()
{
  // The handlers capture this, and the burner lives on: left in place, they would call into a
  // destroyed object.
  FBurner.OnAddFile = nullptr;
  FBurner.OnFinalizingTrack = nullptr;
  FBurner.OnWriteDone = nullptr;
  FBurner.Dispatcher = nullptr;
}

bool TDiscWriter::SelectWriter(char driveLetter, bool testWrite)
{
  FBurner.SetWriteSpeed(0);
  const bool selected = FBurner.SelectDriveLetter(driveLetter);
  FBurner.TestWrite = testWrite;
  FBurner.FinalizeDisc = true;
  return selected;
}

void TDiscWriter::Prepare(const TDiscContents& contents, bool toImageFile, bool testWrite)
{
  // Checked ahead of the try block, so a refused title leaves nothing of this call to discard.
  if (const std::string problem = TitleProblem(contents.Title); !problem.empty()) throw std::runtime_error(problem);
  FTestWrite = testWrite;
  FBurner.IdVolume = VolumeIdFor(contents.Title);
  FBurner.IdApplication = "Pictorvale";
  FStaging = std::make_unique<TStagingFolder>();
  try {
    // The layout refers to files in the staging folder, which therefore has to stay until the
    // write has ended.
    const std::vector<std::string> names = StageCDContents(FBurner, *FStaging, contents);
    // A folder holds the files under their layout names; only an image renames them.
    if (!contents.TargetFolder.empty()) return;
    FBurner.BuildFileSystem(toImageFile);
    // The viewers find a photo only under the name the album list gives it. (A layout that left
    // files out refuses the write itself.)
    if (const std::string renamed = FBurner.LeftOut.empty() ? RenamedPhotosText(FBurner, names) : std::string();
        !renamed.empty())
      throw std::runtime_error(renamed);
  } catch (...) {
    // Drops the staged files and the half-filled layout together, so that the next Prepare starts
    // from an empty one.
    Discard();
    throw;
  }
}

bool TDiscWriter::FitsOnDisc()
{
  return FBurner.TotalSectors() <= static_cast<int64_t>(FBurner.GetFreeBlocks());
}

void TDiscWriter::Discard()
{
  FStaging.reset();
  FBurner.ResetLayout(LayoutMaxFiles, LayoutMaxDirs);
}

void TDiscWriter::StartImageFile(const std::string& fileName)
{
  // Set before the start, so Writing() already holds while the burner's events come in.
  FWriting = true;
  FBurner.StartImageFileWrite(fileName);
}

void TDiscWriter::StartDisc()
{
  FWriting = true;
  FBurner.StartDiscWrite();
}

void TDiscWriter::WriteDone(const std::string& engineError)
{
  FStaging.reset();
  // The drive may be left locked or holding data in its cache; failures change nothing now.
  FBurner.SynchronizeCache(300000, false);
  FBurner.PreventAllowRemoval(true);
  FBurner.LoadEjectMedium(true);
  Finish(CompletionText(engineError, FTestWrite), CompletionFailed(engineError));
}

void TDiscWriter::WriteFolder(const std::string& folder, const TFolderProgress& progress)
{
  FWriting = true;
  // Clears the mark of an earlier Abort, which would otherwise stop this copy after its first
  // file.
  FStopFolder = false;
  std::string error;
  try {
    WriteLayoutToFolder(FBurner, folder, [&](int64_t done, int64_t total) {
      // The flag is read after progress has run: an Abort made while progress lets the window run
      // stops the copy at this same file.
      return (!progress || progress(done, total)) && !FStopFolder;
    });
  } catch (const std::exception& failure) {
    // A stop arrives here too, as an exception, so OnDone still follows and reports it as a
    // failure.
    error = failure.what();
  }
  Finish(error.empty() ? "Folder created." : "Error: " + error, !error.empty());
}

void TDiscWriter::Finish(const std::string& text, bool failed)
{
  // Everything is reset before OnDone, whose handler thus finds Writing() false and may prepare
  // another write.
  FStaging.reset();
  FBurner.ResetLayout(LayoutMaxFiles, LayoutMaxDirs);
  FWriting = false;
  if (OnDone) OnDone(text, failed);
}

} // namespace pv
