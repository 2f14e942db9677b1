// Unsaved album changes: the title mark and the recovery journal that keeps them over a crash
// until "Save Albums".
#include <utility>

#include <QDateTime>
#include <QLocale>

#include "model/journal.h"
#include "organizer/albumtree.h"
#include "organizer/mainform.h"
#include "organizer/quietfiles.h"
#include "platform/files.h"
#include "platform/ospath.h"

namespace pv {

namespace {

// A journal declined once waits here for one more start.
std::string DeclinedFile(const std::string& journal) { return journal + ".declined"; }
std::string DamagedFile(const std::string& journal) { return journal + ".damaged"; }

} // namespace

void TMainForm::AlbumsEdited()
{
  // A change outside the album history: no undo leads back to the saved albums now.
  FAlbumEdits.resetClean();
  AlbumHistoryMoved();
}

void TMainForm::AlbumHistoryMoved()
{
  if (FAlbumEdits.isClean()) {
    // Undone back to the albums as saved: nothing to recover.
    FJournalTimer.stop();
    RemoveFile(FJournalFile);
    FAlbumsChanged = false;
    setWindowModified(false);
    return;
  }
  FAlbumsChanged = true;
  setWindowModified(true);
  // Not restarted by later changes: a busy minute of work is still written every second.
  if (!FJournalTimer.isActive()) FJournalTimer.start();
}

void TMainForm::AlbumsSettled(bool keepJournal)
{
  if (keepJournal) WriteJournal();
  else RemoveFile(FJournalFile);
  FJournalTimer.stop();
  FAlbumEdits.setClean();
  FAlbumsChanged = false;
  setWindowModified(false);
}

void TMainForm::EraseReleasedFiles()
{
  if (FReleasedFiles.empty()) return;
  std::set<std::string> used;
  const auto use = [&](const TAlbumList& albums) {
    for (const auto& album : albums)
      for (int i = 0; i < album->Project.Count(); ++i) {
        used.insert(JoinStoredName(FImageDir, album->Project.Photo(i)->ImageFile));
        used.insert(JoinStoredName(FThumbDir, album->Project.Photo(i)->ImageFile));
      }
  };
  use(LoadAlbums(FAlbumDir));
  for (const std::string& file : {FJournalFile, DeclinedFile(FJournalFile)}) {
    std::string bytes;
    if (!ReadWholeFile(file, bytes)) continue;
    if (std::optional<TJournal> journal = ParseJournal(bytes)) use(journal->Albums);
  }
  for (const std::string& file : FReleasedFiles)
    if (!used.contains(file)) RemoveFile(file);
  FReleasedFiles.clear();
}

TAlbumList TMainForm::TreeAlbums() const
{
  TAlbumList albums;
  for (int i = 0; i < FAlbumTree->AlbumCount(); ++i) {
    TTreeNode* node = FAlbumTree->AlbumAt(i);
    node->ReadPhotos();
    auto album = std::make_unique<TAlbum>();
    // The copy has the photos still in the album's list; those with nodes are added.
    album->LoadFromBytes(node->Album()->ToBytes());
    album->Position = i;
    for (int j = 0; j < node->childCount(); ++j) album->AddPhoto(std::make_unique<TPhoto>(*node->Child(j)->Photo()));
    albums.push_back(std::move(album));
  }
  return albums;
}

void TMainForm::WriteJournal()
{
  if (!FAlbumsChanged) return;
  TJournal journal;
  journal.Time = QDateTime::currentSecsSinceEpoch();
  journal.AlbumDir = FAlbumDir;
  journal.Albums = TreeAlbums();
  if (WriteFileAtomically(FJournalFile, JournalBytes(journal))) {
    FJournalFailed = false;
    return;
  }
  if (std::exchange(FJournalFailed, true)) return;
  QMessageBox::warning(this, "Recovery File Not Written",
                       QString("The unsaved changes of your albums could not be written to the recovery file\n%1\n\n"
                               "Use Save Albums to keep them.")
                           .arg(QString::fromStdString(FJournalFile)));
}

void TMainForm::OfferRecovery()
{
  // The newest journal first: one left by the last run, else one declined at the start before.
  const std::string declined = DeclinedFile(FJournalFile);
  const bool live = FileExists(FJournalFile);
  const std::string file = live ? FJournalFile : declined;
  std::string bytes;
  if (!ReadWholeFile(file, bytes)) return;
  std::optional<TJournal> journal = ParseJournal(bytes);
  if (!journal || journal->AlbumDir != FAlbumDir) {
    // Never applied, and kept where it no longer stands in the way.
    const std::string aside = DamagedFile(FJournalFile);
    RenameOver(file, aside);
    QMessageBox::warning(this, "Recovery File Not Used",
                         QString("The recovery file\n%1\nis damaged or belongs to another collection; your albums "
                                 "are shown as they were last saved. The file is kept as\n%2")
                             .arg(QString::fromStdString(file), QString::fromStdString(aside)));
    return;
  }
  const QString time = QLocale().toString(QDateTime::fromSecsSinceEpoch(journal->Time), QLocale::ShortFormat);
  if (AskDialog("Unsaved Albums", QString("Restore the unsaved changes of %1?").arg(time),
                QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
    if (live) RenameOver(FJournalFile, declined);
    else RemoveFile(declined);
    return;
  }
  ClearTree();
  ShowAlbums(std::move(journal->Albums));
  RemoveFile(declined);
  // Still unsaved: the restored tree is the journal's until the next save.
  AlbumsEdited();
  WriteJournal();
}

} // namespace pv
