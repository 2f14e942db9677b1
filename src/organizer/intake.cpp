// Photo intake: images come into the editor from files, drops and the scanner, and become new
// photos of an album.
#include <QActionGroup>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <utility>

#include "dialogs/albumlistform.h"
#include "dialogs/photoform.h"
#include "dialogs/usedimageform.h"
#include "imaging/jpegfile.h"
#include "imaging/photoimport.h"
#include "imaging/thumbfile.h"
#include "organizer/albumtree.h"
#include "organizer/batchintake.h"
#include "organizer/batchprogress.h"
#include "widgets/busycursor.h"
#include "organizer/imagematch.h"
#include "organizer/mainform.h"
#include "organizer/quietfiles.h"
#include "organizer/scansources.h"
#include "platform/files.h"
#include "settings/prefs.h"
#include "settings/prefsform.h"
#include "widgets/imageview.h"

namespace pv {

namespace {

// A path as the file system spells it.
std::string LocalPath(const QString& path)
{
  return QFile::encodeName(path).toStdString();
}

std::vector<std::string> LocalPaths(const QStringList& paths)
{
  std::vector<std::string> local;
  for (const QString& path : paths) local.push_back(LocalPath(path));
  return local;
}

// One file rather than several or a folder: it goes the way of a single photo.
bool IsSingleFile(const QStringList& files)
{
  return files.size() == 1 && !QFileInfo(files.first()).isDir();
}

// Some of the dropped files are photos, or folders that may hold some.
bool MayTakeIn(const QStringList& files)
{
  for (const QString& file : files)
    if (IsPhotoName(LocalPath(file)) || QFileInfo(file).isDir()) return true;
  return false;
}

// Runs work on a thread of its own while the window goes on answering.
void RunAside(const std::function<void()>& work)
{
  TBusyCursor busy;
  QEventLoop loop;
  std::atomic<bool> done{false};
  std::thread thread([&] {
    work();
    done = true;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
  thread.join();
}

// The cause of an error, without the file name that its message starts with.
std::string Cause(const std::string& message, const std::string& path)
{
  const std::string prefix = path + ": ";
  return message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message;
}

} // namespace

void TMainForm::tbNewImageClick()
{
  QFileDialog dialog(this, "Open Image");
  dialog.setObjectName("FOpenDialog");
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilters({"Photos (*.jpg *.jpeg *.heic *.heif *.png *.webp *.tif *.tiff *.JPG *.JPEG *.HEIC *.HEIF "
                         "*.PNG *.WEBP *.TIF *.TIFF)",
                         "JPEG Image File (*.jpg *.jpeg *.JPG *.JPEG)", "All Files (*)"});
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QStringList files = dialog.selectedFiles();
  if (files.size() == 1) {
    LoadImage(LocalPath(files.first()), true);
  } else if (TTreeNode* album = AlbumForNewPhotos()) {
    AddPhotoFiles(files, album, false);
  }
}

void TMainForm::A_AddFolderExecute()
{
  QFileDialog dialog(this, "Add Folder");
  dialog.setObjectName("FFolderDialog");
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString folder = dialog.selectedFiles().first();
  bool subfolders = false;
  if (!QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty()) {
    const QMessageBox::StandardButton answer =
        AskDialog("Add Folder", QString("Add the photos in the subfolders of \"%1\" too?").arg(QDir(folder).dirName()),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) return;
    subfolders = answer == QMessageBox::Yes;
  }
  if (TTreeNode* album = AlbumForNewPhotos()) AddPhotoFiles({folder}, album, subfolders);
}

int TMainForm::ChooserIndex() const
{
  if (TTreeNode* node = FAlbumTree->Selected()) return FAlbumTree->indexOfTopLevelItem(node->AlbumNode());
  for (int i = 0; i < FAlbumTree->AlbumCount(); ++i)
    if (FAlbumTree->AlbumAt(i)->Album()->FileName == FLastAlbumFile) return i;
  return 0;
}

TTreeNode* TMainForm::AlbumForNewPhotos()
{
  if (TTreeNode* node = FAlbumTree->Selected()) return node->AlbumNode();
  const QStringList titles = AlbumTitles();
  if (titles.isEmpty()) {
    QMessageBox::information(this, "Pictorvale", "You must create a new album before adding a photo.");
    return nullptr;
  }
  TAlbumListForm chooser(this, titles, "Add Photos to Album", ChooserIndex());
  if (chooser.exec() != QDialog::Accepted) return nullptr;
  return FAlbumTree->AlbumAt(chooser.lbAlbums->currentRow());
}

std::string TMainForm::NewImageNameBesides(const std::set<std::string>& planned)
{
  std::string name;
  do name = NewImageName();
  while (planned.count(BareName(name)));
  return name;
}

bool TMainForm::AddPhotoFiles(const QStringList& paths, TTreeNode* album, bool subfolders)
{
  std::vector<TRefusedFile> refused;
  std::vector<TFoundPhoto> found;

  // Every question is asked before the work starts, so the batch then runs on its own. The
  // duplicate check needs every album's photos: those still in their files are read aside too,
  // as a large collection takes longer than the window may stand still, and the tree keeps them
  // there.
  std::map<std::string, std::unique_ptr<TAlbum>> stored;
  for (int i = 0; i < FAlbumTree->AlbumCount(); ++i)
    if (const std::string& file = FAlbumTree->AlbumAt(i)->UnreadFile(); !file.empty()) stored[file];
  std::set<std::string> names;
  RunAside([&] {
    found = CollectPhotoFiles(LocalPaths(paths), subfolders, refused);
    for (const TFoundPhoto& file : found) names.insert(ImageNameKey(file.Path));
    for (auto& [file, album] : stored)
      if (auto read = std::make_unique<TAlbum>(); TTreeNode::ReadStoredPhotos(file, *read)) album = std::move(read);
  });
  // Each image name of the batch already in an album, with its photo and album.
  std::map<std::string, std::pair<const TPhoto*, TTreeNode*>> used;
  for (int i = 0; i < FAlbumTree->AlbumCount(); ++i) {
    TTreeNode* node = FAlbumTree->AlbumAt(i);
    const auto read = stored.find(node->UnreadFile());
    const TAlbum* list = read != stored.end() ? read->second.get() : nullptr;
    const int count = list ? list->Project.Count() : node->PhotoCount();
    for (int j = 0; j < count; ++j) {
      const TPhoto* photo = list ? list->Project.Photo(j) : node->PhotoAt(j);
      if (std::string key = ImageNameKey(photo->ImageFile); names.contains(key))
        used.emplace(std::move(key), std::pair(photo, node));
    }
  }
  std::optional<bool> answerForAll;
  std::set<std::string> planned;
  std::vector<TIntakeItem> items;
  for (const TFoundPhoto& file : found) {
    bool generated = file.Convert;
    const auto hit = used.find(ImageNameKey(file.Path));
    if (hit != used.end()) {
      bool duplicate = answerForAll.value_or(false);
      if (!answerForAll) {
        try {
          TUsedImageForm form(this, FImageDir, hit->second.second->text(0), *hit->second.first, true);
          const int answer = form.exec();
          duplicate = answer == QDialogButtonBox::Yes || answer == QDialogButtonBox::YesToAll;
          if (answer == QDialogButtonBox::YesToAll || answer == QDialogButtonBox::NoToAll) answerForAll = duplicate;
        } catch (const std::exception& error) {  // the used photo's own image cannot be shown
          ShowError(error);
        }
      }
      if (!duplicate) continue;
      generated = true;
    }
    std::string target = FImageDir + BareName(file.Path);
    if (generated || FileExists(target) || planned.count(BareName(target))) target = NewImageNameBesides(planned);
    planned.insert(BareName(target));
    items.push_back({file.Path, target, file.Convert});
  }

  int added = 0;
  const int batch = ++FBatches;
  const int count = static_cast<int>(items.size());
  if (count > 0) {
    TIntakeRun run(std::move(items), FImageDir, FThumbDir, TPrefs().Quality);
    TBatchProgress progress(this, count);
    QEventLoop loop;
    connect(&progress, &TBatchProgress::Cancel, &run, &TIntakeRun::Cancel);
    const auto deliver = [&] {
      // Read first: once every worker has ended, all their results are there to take.
      const bool ended = run.Ended();
      std::size_t first = 0;
      std::vector<TIntakeResult> ready = run.TakeReady(first);
      std::vector<std::unique_ptr<TPhoto>> photos;
      for (std::size_t i = 0; i < ready.size(); ++i) {
        const std::string& source = run.Item(first + i).Source;
        if (ready[i].Photo) photos.push_back(std::move(ready[i].Photo));
        else refused.push_back({source, Cause(ready[i].Error, source)});
      }
      added += static_cast<int>(photos.size());
      if (!photos.empty()) AppendPhotos(album, std::move(photos), batch);
      const std::size_t done = first + ready.size();
      const bool more = !ended && done < run.Count();
      progress.Show(static_cast<int>(done), more ? QFile::decodeName(QByteArray::fromStdString(BareName(run.Item(done).Source))) : QString());
      if (ended) loop.quit();
    };
    connect(&run, &TIntakeRun::Progress, &loop, deliver);
    progress.show();
    loop.exec();
    progress.hide();
  }
  FStatusPanels[3]->setText(QString("%1 of %2 photos added to \"%3\".").arg(added).arg(count).arg(album->text(0)));
  ShowSelection();
  if (!refused.empty()) {
    QStringList lines;
    for (const TRefusedFile& file : refused)
      lines << QFile::decodeName(QByteArray::fromStdString(BareName(file.Path))) + ": " +
                   QString::fromStdString(file.Reason);
    QMessageBox box(QMessageBox::Warning, "Photos Not Added",
                    QString("%1 of the files could not be added to \"%2\":").arg(refused.size()).arg(album->text(0)),
                    QMessageBox::Ok, this);
    // A long list goes behind Show Details, the first lines stay in sight.
    constexpr int shown = 15;
    box.setInformativeText(lines.mid(0, shown).join('\n') +
                           (lines.size() > shown ? QString("\n... and %1 more").arg(lines.size() - shown) : QString()));
    if (lines.size() > shown) box.setDetailedText(lines.join('\n'));
    box.exec();
  }
  return added > 0;
}

void TMainForm::AppendPhotos(TTreeNode* album, std::vector<std::unique_ptr<TPhoto>> photos, int batch)
{
  const int count = static_cast<int>(photos.size());
  InsertPhotos(album, nullptr, std::move(photos), count == 1 ? QString("Add Photo") : QString("Add %1 Photos").arg(count),
               batch);
  album->setExpanded(true);
  FLastAlbumFile = album->Album()->FileName;
}

bool TMainForm::LoadImage(const std::string& path, bool show)
{
  if (NeedsConversion(path)) return LoadConverted(path, show);
  TBitmap32 image;
  try {
    TBusyCursor busy;
    image = LoadJpeg(path);
  } catch (const std::exception& error) {
    ShowError(error);
    return false;
  }
  FWorkImage = std::move(image);
  ForgetEdits();
  FImageSource = isFile;
  FImageFile = path;
  FImageName = path;
  FImageOrigin = ReadPhotoSource(path);
  if (show) {
    FImgView->SetBitmap(FWorkImage);
  }
  UpdateActions();
  return true;
}

void TMainForm::BringToFront()
{
  raise();
  activateWindow();
}

int TMainForm::CheckDroppedFile(const std::string& path)
{
  TTreeNode* node = nullptr;
  try {
    return CheckDupImage(path, node);
  } catch (const std::exception& error) {  // the used photo's own image cannot be shown
    ShowError(error);
    return idDupNo;
  }
}

// A copy of file under a new name becomes the editor's image, and the photo's own image once it
// is added. A failed copy or load leaves no part of the copy behind.
bool TMainForm::LoadDuplicate(const std::string& file, bool show)
{
  // The converted JPEG is already such a copy.
  if (NeedsConversion(file)) return LoadConverted(file, show);
  const std::string copy = NewImageName();
  if (!CopyFileOver(file, copy) || !LoadImage(copy, show)) {
    RemoveFile(copy);
    return false;
  }
  FImageSource = isDuplicate;
  FImageName = file;
  return true;
}

// Another kind of photo becomes a JPEG in the Images folder, which the editor then holds as it
// holds a duplicate's copy; the original stays where it is.
bool TMainForm::LoadConverted(const std::string& file, bool show)
{
  const std::string copy = NewImageName();
  try {
    TBusyCursor busy;
    ConvertToJpeg(file, copy, TPrefs().Quality);
  } catch (const std::exception& error) {
    RemoveFile(copy);
    ShowError(error);
    return false;
  }
  if (!LoadImage(copy, show)) {
    RemoveFile(copy);
    return false;
  }
  FImageSource = isDuplicate;
  FImageName = file;
  return true;
}

bool TMainForm::FImgViewDropEnter(const QStringList& files)
{
  if (!MayTakeIn(files)) return false;
  BringToFront();
  return true;
}

void TMainForm::FImgViewDropDrop(const QStringList& files)
{
  if (files.isEmpty()) return;
  if (!IsSingleFile(files)) {
    // Many photos go to an album straight away; the editor keeps what it shows.
    if (!MayTakeIn(files)) return;
    BringToFront();
    if (TTreeNode* album = AlbumForNewPhotos()) AddPhotoFiles(files, album, true);
    return;
  }
  const std::string file = LocalPath(files.first());
  if (!IsPhotoName(file)) {
    BringToFront();
    return;
  }
  const int used = CheckDroppedFile(file);
  if (used == -1) {
    LoadImage(file, true);
  } else if (used == idDupYes) {
    if (!LoadDuplicate(file, true)) return;
  } else {
    return;
  }
  BringToFront();
}

bool TMainForm::FTreeDropEnter(const QStringList& files)
{
  return FAlbumTree->AlbumCount() > 0 && MayTakeIn(files);
}

bool TMainForm::FTreeDropDragOver(const QStringList& files, const QPoint& viewportPos)
{
  if (!MayTakeIn(files)) return false;
  BringToFront();
  // Hovering over an album shows where the photo will go.
  TTreeNode* node = FAlbumTree->NodeAt(viewportPos);
  if (node && !node->IsPhoto()) FAlbumTree->Select(node);
  return true;
}

void TMainForm::FTreeDropDrop(const QStringList& files, const QPoint& viewportPos)
{
  TTreeNode* target = FAlbumTree->NodeAt(viewportPos);
  if (!target) target = FAlbumTree->LastNode();
  if (!target || files.isEmpty()) return;
  target = target->AlbumNode();
  if (!IsSingleFile(files)) {
    if (MayTakeIn(files)) AddPhotoFiles(files, target, true);
    return;
  }
  const std::string file = LocalPath(files.first());
  if (!IsPhotoName(file)) return;
  // The dropped file replaces the shown image, so its changes are asked about first.
  AskSaveChangedImage();
  const int used = CheckDroppedFile(file);
  if (used != -1 && used != idDupYes) return;
  tbDiscardClick();
  FAlbumTree->Select(target);
  if (!(used == -1 ? LoadImage(file, false) : LoadDuplicate(file, false))) return;
  AddImageToAlbum();
  target->setExpanded(true);
}

bool TMainForm::ChooseAlbumAndAdd(std::optional<QPoint> screenPos)
{
  const QStringList titles = AlbumTitles();
  if (titles.isEmpty()) {
    QMessageBox::information(this, "Pictorvale", "You must create a new album before adding a photo.");
    return false;
  }
  TAlbumListForm chooser(this, titles, "Add Photo to Album", ChooserIndex());
  QPoint at;
  if (!screenPos) {
    at = FImgView->mapToGlobal(QPoint(FImgView->width() / 2 - chooser.width() / 2,
                                      FImgView->height() / 2 - chooser.height() / 2));
  } else {
    // At the mouse, moved back so that it stays inside the main window.
    const QRect window = frameGeometry();
    at.setX(std::max(window.left(), std::min(screenPos->x(), window.right() - chooser.width())));
    at.setY(std::max(window.top(), std::min(screenPos->y(), window.bottom() - chooser.height())));
  }
  chooser.move(at);
  if (chooser.exec() != QDialog::Accepted) return false;
  // The chosen row is the album: two albums may share a title, and a photo's caption may
  // read like one.
  TTreeNode* album = FAlbumTree->AlbumAt(chooser.lbAlbums->currentRow());
  if (!album) return false;
  FAlbumTree->Select(album);
  return AddImageToAlbum();
}

std::string TMainForm::StoreImageFile()
{
  if (FImageSource == isNone) {  // scanned: no file yet
    FImageFile = NewImageName();
    SaveWorkImage(FImageFile);
    return BareName(FImageFile);
  }
  const std::string name = BareName(FImageFile);
  if (FImageFile.substr(0, FImageFile.size() - name.size()) == FImageDir) {
    // Already in the Images folder: a duplicate's copy, or a file opened from there.
    if (FImageChanged) {
      SaveWorkImage(FImageFile);
      FImageChanged = false;
    }
    return name;
  }
  std::string target = FImageDir + name;
  if (FileExists(target)) target = NewImageName();
  if (FImageChanged) {
    SaveWorkImage(target);
    FImageChanged = false;
  } else {
    CopyFileIfFree(FImageFile, target);
  }
  return BareName(target);
}

bool TMainForm::AddImageToAlbum()
{
  TTreeNode* target = FAlbumTree->Selected();
  if (!target) target = FAlbumTree->LastNode();
  if (!target || !LoadWholeImage()) return false;
  target = target->AlbumNode();

  auto photo = std::make_unique<TPhoto>();
  if (FImageSource == isFile || FImageSource == isDuplicate) photo->Caption = DefaultCaption(FImageName);
  {
    TPhotoForm form(this, *photo, &FWorkImage, FImageOrigin.Exif);
    if (form.exec() != QDialog::Accepted) return false;
  }
  TBusyCursor busy;
  try {
    photo->ImageFile = StoreImageFile();
    const TThumbSizes sizes = MakeThumbnailFile(FWorkImage, photo->ImageFile, FImageDir, FThumbDir);
    photo->ImageSize = static_cast<uint32_t>(sizes.ImageSize);
    photo->ThumbSize = static_cast<uint32_t>(sizes.ThumbSize);
  } catch (const std::exception& error) {
    ShowError(error);
    return false;
  }
  std::vector<std::unique_ptr<TPhoto>> photos;
  photos.push_back(std::move(photo));
  TTreeNode* node = AddPhotos(target, nullptr, std::move(photos)).front();
  FLastAlbumFile = target->Album()->FileName;

  FImgView->SetBitmap(TBitmap32());
  FWorkImage.Delete();
  FImageSource = isNone;
  FImageFile.clear();
  FImageOrigin = {};
  FImageChanged = false;
  FAlbumTree->Select(node);
  FAlbumTreeClick();
  return true;
}

void TMainForm::ScanItemClick()
{
  // SANE serves one caller at a time: the scan starts when the running search ends.
  if (FScanSourceList->Searching()) {
    FScanPending = true;
    FStatusPanels[3]->setText("Looking for scanners...");
    return;
  }
  if (ImageUnsaved()) {
    if (QMessageBox::question(this, "Confirm", "Discard the current image before scanning?",
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
      return;
    FImageChanged = false;
    tbDiscardClick();
  }
  TBitmap32 scanned;
  if (!FScanner->Acquire(FScanSourceName, this, scanned)) {
    // Nothing was scanned; the user learns why unless they cancelled the options themselves.
    if (!FScanner->LastError().empty())
      QMessageBox::warning(this, "Scan", QString::fromStdString(FScanner->LastError()));
    return;
  }
  FImageSource = isNone;
  FImageFile.clear();
  FImageOrigin = {};
  FImageChanged = false;
  FWorkImage = std::move(scanned);
  ForgetEdits();
  FImgView->SetBitmap(FWorkImage);
  UpdateActions();
}

void TMainForm::ScanMenuPopup()
{
  FScanSourceList->Request();
  BuildScanSourceMenu();
}

void TMainForm::ScanSourcesFound()
{
  const std::vector<TScanSource>& sources = FScanSourceList->Sources();
  // A first run takes the first source as the one to scan from.
  if (FScanSourceName.empty() && !sources.empty()) {
    TPrefs prefs;
    if (prefs.ScanSource.empty()) {
      prefs.ScanSource = sources.front().Name;
      prefs.Save();
    }
    FScanSourceName = prefs.ScanSource;
  }
  BuildScanSourceMenu();
  if (auto* prefs = findChild<TPrefsForm*>(QString(), Qt::FindDirectChildrenOnly)) prefs->ScanSourcesFound();
  FStatusPanels[3]->clear();
  if (std::exchange(FScanPending, false)) ScanItemClick();
}

void TMainForm::BuildScanSourceMenu()
{
  SelectSource->clear();
  const auto note = [this](const QString& text) { SelectSource->addAction(text)->setEnabled(false); };
  if (FScanSourceList->Searching()) {
    note("Looking for scanners...");
  } else if (FScanSourceList->Known()) {
    auto* group = new QActionGroup(SelectSource);
    for (const TScanSource& source : FScanSourceList->Sources()) {
      QString caption = QString::fromStdString(source.Label);
      QAction* item = SelectSource->addAction(caption.replace('&', "&&"));
      item->setData(QString::fromStdString(source.Name));
      item->setCheckable(true);
      item->setChecked(source.Name == FScanSourceName);
      group->addAction(item);
      connect(item, &QAction::triggered, this, [this, item] { ScanSourceClick(item); });
    }
    if (FScanSourceList->Sources().empty()) note("No scanner found");
  }
  SelectSource->addSeparator();
  QAction* network = SelectSource->addAction("Search the &Network");
  network->setEnabled(!FScanSourceList->Searching());
  connect(network, &QAction::triggered, this, [this] {
    FScanSourceList->Request(true);
    BuildScanSourceMenu();
  });
}

std::optional<std::vector<std::string>> TMainForm::ScanSourceNames()
{
  FScanSourceList->Request();
  if (!FScanSourceList->Known()) return std::nullopt;
  std::vector<std::string> names;
  for (const TScanSource& source : FScanSourceList->Sources()) names.push_back(source.Name);
  return names;
}

void TMainForm::ScanSourceClick(QAction* item)
{
  item->setChecked(true);
  FScanSourceName = item->data().toString().toStdString();
  // The ticked source stays the one to scan from, as a source manager remembers its default.
  TPrefs prefs;
  prefs.ScanSource = FScanSourceName;
  prefs.Save();
}

} // namespace pv
