// The main window's grid of the selected album's photos and its commands.
#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>

#include "dialogs/albumlistform.h"
#include "organizer/albumtree.h"
#include "organizer/filedrop.h"
#include "organizer/gridmodel.h"
#include "organizer/mainform.h"
#include "organizer/photogrid.h"
#include "widgets/hint.h"
#include "widgets/imageview.h"

namespace pv {

// Builds the grid over the tree's photos, its menu and the signals joining both views; FAlbumTree
// must exist by now, since the model is made from it. The menu's handlers ask for the selection
// when they run, so no list of photos is kept between commands.
void TMainForm::CreateGrid()
{
  FGridModel = new TPhotoGridModel(FAlbumTree, this);
  FPhotoGrid = new TPhotoGrid(FGridModel);
  SetHint(FPhotoGrid, "Photos of the album|Enter shows a photo, Delete removes");

  FGridMenu = new QMenu(this);
  GridShow = FGridMenu->addAction("&Show Full Image");
  SetHint(GridShow, "Display Image|Show full-size image");
  GridRemove = FGridMenu->addAction("&Remove");
  SetHint(GridRemove, "Remove photos|Remove the selected photos");
  // Delete removes the grid's selected photos while the grid has the focus.
  GridRemove->setShortcuts(QKeySequence::keyBindings(QKeySequence::Delete));
  GridRemove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // A widget-scoped shortcut works only through widgets that hold the action; being in the menu
  // alone would not let Delete reach it from the grid.
  FPhotoGrid->addAction(GridRemove);
  FGridMenu->addSeparator();
  GridMove = FGridMenu->addAction("&Move to Album...");
  SetHint(GridMove, "Move photos|Move the photos to another album");
  GridCopy = FGridMenu->addAction("&Copy to Album...");
  SetHint(GridCopy, "Copy photos|Copy the photos to another album");
  connect(GridShow, &QAction::triggered, this, [this] {
    const std::vector<TTreeNode*> photos = FPhotoGrid->SelectedPhotos();
    if (!photos.empty()) GridOpen(photos.front());
  });
  connect(GridRemove, &QAction::triggered, this, &TMainForm::GridRemoveClick);
  connect(GridMove, &QAction::triggered, this, [this] { GridToAlbumClick(true); });
  connect(GridCopy, &QAction::triggered, this, [this] { GridToAlbumClick(false); });
  FPhotoGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FPhotoGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    const bool any = !FPhotoGrid->SelectedPhotos().empty();
    for (QAction* action : {GridShow, GridRemove, GridMove, GridCopy}) action->setEnabled(any);
    // A scrolling view reports this position in viewport coordinates, so the viewport does the
    // mapping, not the grid with its frame.
    FGridMenu->popup(FPhotoGrid->viewport()->mapToGlobal(pos));
  });

  connect(FPhotoGrid, &TPhotoGrid::Opened, this, &TMainForm::GridOpen);
  // The tree follows the grid, so its commands and the thumbnail are about the same photo.
  connect(FPhotoGrid, &TPhotoGrid::CurrentMoved, this, [this](TTreeNode* photo) {
    // The tree's selection moves first because ShowSelection reads it. Passing false keeps an
    // unreadable thumbnail from raising an error message while the user is just moving through the
    // grid.
    FAlbumTree->Select(photo);
    ShowSelection(false);
  });
  connect(FPhotoGrid, &TPhotoGrid::Reordered, this, &TMainForm::GridReorder);
  connect(FAlbumTree, &TAlbumTree::PhotosDropped, this, &TMainForm::FGridPhotosDrop);
  // Files from other programs dropped on the grid come in as on the image view.
  auto* drop = new TFileDropTarget(FPhotoGrid->viewport());
  drop->OnEnter = [this](const QStringList& files, const QPoint&) { return FImgViewDropEnter(files); };
  drop->OnDragOver = drop->OnEnter;
  drop->OnDrop = [this](const QStringList& files, const QPoint&) { FImgViewDropDrop(files); };
}

void TMainForm::UpdateRightPane()
{
  // An image in the editor wins over the grid. With neither an image nor an album the empty image
  // view is shown.
  const bool grid = FImgView->Bitmap().Empty() && FGridModel->Album();
  FRightPane->setCurrentWidget(grid ? static_cast<QWidget*>(FPhotoGrid) : FImgView);
}

// ShowFullImage takes no photo, so the one to open is handed over through the tree's selection.
void TMainForm::GridOpen(TTreeNode* photo)
{
  FAlbumTree->Select(photo);
  ShowSelection(false);
  ShowFullImage();
}

void TMainForm::GridRemoveClick()
{
  const std::vector<TTreeNode*> photos = FPhotoGrid->SelectedPhotos();
  if (photos.empty()) return;
  if (photos.size() == 1) {
    // One photo is asked about as in the tree.
    FAlbumTree->Select(photos.front());
    TreeDeleteClick();
    return;
  }
  TTreeNode* album = FGridModel->Album();
  QMessageBox box(QMessageBox::Question, "Remove Photos from Album",
                  QString("Are you certain you want to remove these %1 photos from \"%2\"?")
                      .arg(photos.size())
                      .arg(album->text(0)),
                  QMessageBox::Yes | QMessageBox::Cancel, this);
  box.button(QMessageBox::Yes)->setText("&Remove");
  auto* erase = new QCheckBox("Erase the image files from your disk?");
  box.setCheckBox(erase);
  if (box.exec() != QMessageBox::Yes) return;
  // The photo after the last one removed is selected next, else the one before the first.
  TTreeNode* next = FGridModel->NodeAt(FGridModel->RowOf(photos.back()) + 1);
  if (!next) next = FGridModel->NodeAt(FGridModel->RowOf(photos.front()) - 1);
  // A pending drag may still point at nodes about to be removed.
  ForgetDragNodes();
  RemovePhotos(photos, erase->isChecked());
  FAlbumTree->Select(next ? next : album);
  ShowSelection(false);
}

void TMainForm::GridToAlbumClick(bool move)
{
  const std::vector<TTreeNode*> photos = FPhotoGrid->SelectedPhotos();
  TTreeNode* album = FGridModel->Album();
  if (photos.empty() || !album) return;
  TAlbumListForm chooser(this, AlbumTitles(), move ? "Move Photos to Album" : "Copy Photos to Album",
                         FAlbumTree->indexOfTopLevelItem(album));
  if (chooser.exec() != QDialog::Accepted) return;
  // The chooser's row serves as the album's index in the tree, so AlbumTitles has to list the
  // albums in tree order.
  TTreeNode* target = FAlbumTree->AlbumAt(chooser.lbAlbums->currentRow());
  // Moving to the same album ends here, but copying into it goes on and adds duplicates at its
  // end.
  if (!target || (move && target == album)) return;
  ForgetDragNodes();
  if (move) MovePhotos(photos, target, nullptr);
  else CopyPhotos(photos, target, nullptr);
  // The source album is selected again, so the user stays with it and not with the target.
  FAlbumTree->Select(album);
  ShowSelection(false);
}

void TMainForm::FGridPhotosDrop(TTreeNode* target, const QPoint& pos)
{
  const std::vector<TTreeNode*> photos = FPhotoGrid->SelectedPhotos();
  if (photos.empty()) return;
  // On a photo of their own album they change place without a question, as a photo of the tree.
  if (target->IsPhoto() && target->AlbumNode() == FGridModel->Album()) {
    GridReorder(target);
    return;
  }
  // Old drag nodes are cleared before the new ones are set. The menu's popup returns at once, so
  // photos and target wait in members until Move or Copy is chosen.
  ForgetDragNodes();
  FDragPhotos = photos;
  FDropNode = target;
  FPhotoMenu->popup(FAlbumTree->viewport()->mapToGlobal(pos));
}

// Puts the selected photos in front of before, or at the end when it is null. With A, B, C, D and
// A and C selected, dropping on D gives B, A, C, D.
void TMainForm::GridReorder(TTreeNode* before)
{
  const std::vector<TTreeNode*> photos = FPhotoGrid->SelectedPhotos();
  if (photos.empty()) return;
  MovePhotos(photos, FGridModel->Album(), before);
  // The nodes outlive the move, so the same pointers restore the selection in the grid before the
  // tree follows to the first of them.
  FPhotoGrid->SelectPhotos(photos);
  FAlbumTree->Select(photos.front());
  ShowSelection(false);
}

} // namespace pv
