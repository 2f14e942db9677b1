// Unsaved album changes: the title mark and the recovery journal that keeps them over a crash
// until "Save Albums".
#include <chrono>
#include <future>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QLocale>

#include "model/journal.h"
#include "organizer/albumtree.h"
#include "organizer/mainform.h"
#include "organizer/quietfiles.h"
#include "organizer/treenode.h"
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
    WaitForJournal();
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
  WaitForJournal();
  if (keepJournal) WriteJournal();
  WaitForJournal();
  if (!keepJournal) RemoveFile(FJournalFile);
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

TAlbumList TMainForm::TreeAlbums(std::vector<std::string>* unreadFiles) const
{
  TAlbumList albums;
  for (int i = 0; i < FAlbumTree->AlbumCount(); ++i) {
    TTreeNode* node = FAlbumTree->AlbumAt(i);
    if (unreadFiles) unreadFiles->push_back(node->UnreadFile());
    else node->ReadPhotos();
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
  // One write at a time: the changes since the one in hand go in the next.
  if (FJournalWrite.valid() && FJournalWrite.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    FJournalTimer.start();
    return;
  }
  // The window takes a copy of the albums; the photos of albums not yet read, the bytes and the
  // disk are the thread's. Photos are read as the tree reads them, so a damaged album file gives
  // what comes before the damage; a journal short of an album's photos is never written.
  std::vector<std::string> unread;
  TAlbumList albums = TreeAlbums(&unread);
  FJournalWrite = std::async(std::launch::async, [this, file = FJournalFile, time = QDateTime::currentSecsSinceEpoch(),
                                                  dir = FAlbumDir, albums = std::move(albums), unread = std::move(unread)] {
    std::vector<std::string> records;
    bool written = true;
    for (std::size_t i = 0; i < albums.size() && written; ++i) {
      if (!unread[i].empty()) written = TTreeNode::ReadStoredPhotos(unread[i], *albums[i]);
      records.push_back(albums[i]->ToBytes());
    }
    written = written && WriteFileAtomically(file, JournalBytes(time, dir, records));
    QMetaObject::invokeMethod(this, [this, written] { JournalWritten(written); }, Qt::QueuedConnection);
  });
}

void TMainForm::WaitForJournal()
{
  if (FJournalWrite.valid()) FJournalWrite.wait();
}

void TMainForm::JournalWritten(bool written)
{
  if (written) {
    FJournalFailed = false;
    return;
  }
  // Saved meanwhile: nothing is left to lose.
  if (!FAlbumsChanged || std::exchange(FJournalFailed, true)) return;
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
