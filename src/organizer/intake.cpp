// Photo intake: images come into the editor from files, drops and the scanner, and become new
// photos of an album.
#include <QActionGroup>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>

#include <utility>

#include "dialogs/albumlistform.h"
#include "dialogs/photoform.h"
#include "imaging/jpegfile.h"
#include "imaging/photoimport.h"
#include "imaging/thumbfile.h"
#include "organizer/albumtree.h"
#include "widgets/busycursor.h"
#include "organizer/imagematch.h"
#include "organizer/mainform.h"
#include "organizer/quietfiles.h"
#include "organizer/scansources.h"
#include "platform/files.h"
#include "settings/prefs.h"
#include "settings/prefsform.h"
#include "widgets/imageview.h"
#include "widgets/storedtext.h"

namespace pv {

namespace {

// A path as the file system spells it.
std::string LocalPath(const QString& path)
{
  return QFile::encodeName(path).toStdString();
}

// JPEG, or a kind intake converts to JPEG, by the file's extension.
bool IsPhotoName(const std::string& path)
{
  if (IsJpegName(path)) return true;
  const QString suffix = QFileInfo(QString::fromStdString(path)).suffix().toLower();
  for (const char* kind : {"heic", "heif", "png", "webp", "tif", "tiff"})
    if (suffix == QLatin1String(kind)) return true;
  return false;
}

// Whether intake converts the file to JPEG. A damaged file named as a JPEG gets the JPEG
// reader's message.
bool NeedsConversion(const std::string& path)
{
  const TImageKind kind = ImageKindOf(path);
  return kind != ikJpeg && !(kind == ikUnknown && IsJpegName(path));
}

} // namespace

void TMainForm::tbNewImageClick()
{
  QFileDialog dialog(this, "Open Image");
  dialog.setObjectName("FOpenDialog");
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters({"Photos (*.jpg *.jpeg *.heic *.heif *.png *.webp *.tif *.tiff *.JPG *.JPEG *.HEIC *.HEIF "
                         "*.PNG *.WEBP *.TIF *.TIFF)",
                         "JPEG Image File (*.jpg *.jpeg *.JPG *.JPEG)", "All Files (*)"});
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    LoadImage(LocalPath(dialog.selectedFiles().first()), true);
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
  FImageSource = isFile;
  FImageFile = path;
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

void TMainForm::FilesDroppedBox()
{
  AskDialog("Files Dropped", "Pictorvale accepts only one file at a time.", QMessageBox::Ok);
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
  return true;
}

bool TMainForm::FImgViewDropEnter(const QStringList& files)
{
  if (files.isEmpty() || !IsPhotoName(LocalPath(files.first()))) return false;
  BringToFront();
  return true;
}

void TMainForm::FImgViewDropDrop(const QStringList& files)
{
  if (files.isEmpty()) return;
  if (files.size() > 1) FilesDroppedBox();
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
  return !files.isEmpty() && FAlbumTree->AlbumCount() > 0 && IsPhotoName(LocalPath(files.first()));
}

bool TMainForm::FTreeDropDragOver(const QStringList& files, const QPoint& viewportPos)
{
  if (files.isEmpty() || !IsPhotoName(LocalPath(files.first()))) return false;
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
  if (files.size() > 1) FilesDroppedBox();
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
  AlbumsEdited();
}

bool TMainForm::ChooseAlbumAndAdd(std::optional<QPoint> screenPos)
{
  const QStringList titles = AlbumTitles();
  if (titles.isEmpty()) {
    QMessageBox::information(this, "Pictorvale", "You must create a new album before adding a photo.");
    return false;
  }
  TAlbumListForm chooser(this, titles, "Add Photo to Album");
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
  const std::string title = chooser.lblAlbumName->text().toStdString();
  // Tree order, photos included: a photo captioned like the title is found first when it
  // comes earlier; AddImageToAlbum then takes its album.
  for (int i = 0; i < FAlbumTree->AlbumCount(); ++i) {
    TTreeNode* album = FAlbumTree->AlbumAt(i);
    TTreeNode* found = SameTitle(album->text(0).toStdString(), title) ? album : nullptr;
    for (int j = 0; !found && j < album->childCount(); ++j)
      if (SameTitle(album->Child(j)->text(0).toStdString(), title)) found = album->Child(j);
    if (found) {
      FAlbumTree->Select(found);
      return AddImageToAlbum();
    }
  }
  return false;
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
  auto* node = new TTreeNode(std::move(photo));
  node->setText(0, StoredQText(node->Photo()->Caption));
  target->addChild(node);

  FImgView->SetBitmap(TBitmap32());
  FWorkImage.Delete();
  FImageSource = isNone;
  FImageFile.clear();
  FImageOrigin = {};
  FImageChanged = false;
  FAlbumTree->Select(node);
  AlbumsEdited();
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
