#pragma once
// One disc or image-file write of the CD window, without the window: the burner's settings,
// staging, the space check, the start, the abort and the clean-up when the write has ended.
#include <functional>
#include <memory>
#include <string>

#include "burner/discburner.h"
#include "cdcreate/discfolder.h"
#include "cdcreate/staging.h"

namespace pv {

// The burner's layout limits, restored after every write.
constexpr int LayoutMaxFiles = 65535;
constexpr int LayoutMaxDirs = 8191;

// Whether the write's error text tells of a failure (blanks alone do not).
bool CompletionFailed(const std::string& error);
// "Error: " and the error, or the success text of a (test) write.
std::string CompletionText(const std::string& error, bool testWrite);

class TDiscWriter {
public:
  // Takes over the burner's write events (delivered through dispatcher) until it goes; both
  // must outlive it, and no write may still run then.
  TDiscWriter(TDiscBurner& burner, TDispatcher& dispatcher);
  ~TDiscWriter();
  TDiscWriter(const TDiscWriter&) = delete;
  TDiscWriter& operator=(const TDiscWriter&) = delete;

  std::function<void(const std::string& name)> OnAdding;  // each file offered to the layout
  std::function<void()> OnFinalizing;
  // The write has ended and everything is cleaned up; the text for the user, and whether
  // the write failed.
  std::function<void(const std::string& text, bool failed)> OnDone;

  // A disc write's settings: fastest speed, the drive, a simulated write or not, a closed
  // disc. False when no drive answers to that letter.
  bool SelectWriter(char driveLetter, bool testWrite);
  // Stages the contents and builds the image (not for a folder write). Throws, with nothing
  // left staged, when the title cannot go on a disc (TitleProblem), a staged file cannot be
  // written or the image would not hold a photo under the name its album list gives it.
  void Prepare(const TDiscContents& contents, bool toImageFile, bool testWrite);
  // The built image against the free sectors of the disc in the drive.
  bool FitsOnDisc();
  // Drops a prepared write that will not start.
  void Discard();
  // Start the prepared write; they return once the data flows. OnDone follows in all cases.
  // The image is written beside fileName under another name and takes its place only when
  // complete, so a failed or aborted write leaves no image that looks whole.
  void StartImageFile(const std::string& fileName);
  void StartDisc();
  // Copies the prepared contents into a new folder (WriteLayoutToFolder) and returns when done,
  // after OnDone; progress may let the window run, and Abort then stops the copy.
  void WriteFolder(const std::string& folder, const TFolderProgress& progress);
  void Abort()
  {
    FStopFolder = true;
    FBurner.AbortWrite();
  }

  bool Writing() const { return FWriting; }

private:
  void WriteDone(const std::string& engineError);
  void Finish(const std::string& text, bool failed);

  TDiscBurner& FBurner;
  std::unique_ptr<TStagingFolder> FStaging;
  bool FTestWrite = false;
  bool FWriting = false;
  bool FStopFolder = false;
};

} // namespace pv
