// The album operations and their history: every change the user makes to the albums (new album,
// rename, photo properties, photos added, removed, moved, copied, reordered, albums reordered) is
// one step that Undo takes back and Redo makes again. Nodes a step takes out of the tree stay
// alive with it, and their files stay on disk until no step can bring them back.
#include <algorithm>
#include <utility>

#include <QApplication>
#include <QUndoCommand>

#include "organizer/albumtree.h"
#include "organizer/mainform.h"
#include "organizer/photogrid.h"
#include "organizer/quietfiles.h"
#include "platform/files.h"
#include "widgets/storedtext.h"

namespace pv {

namespace {

// Where a node stands: under Parent (null for an album) at Index; Index -1 is outside the tree.
struct TPlace {
  TTreeNode* Parent = nullptr;
  int Index = -1;
  bool operator==(const TPlace&) const = default;
};

TPlace PlaceOf(TTreeNode* node)
{
  if (auto* parent = static_cast<TTreeNode*>(node->parent())) return {parent, parent->indexOfChild(node)};
  if (QTreeWidget* tree = node->treeWidget()) return {nullptr, tree->indexOfTopLevelItem(node)};
  return {};
}

void TakeOut(QTreeWidget& tree, TTreeNode* node)
{
  if (QTreeWidgetItem* parent = node->parent()) parent->removeChild(node);
  else if (node->treeWidget()) tree.takeTopLevelItem(tree.indexOfTopLevelItem(node));
}

// The photos' nodes stay in their order; before names the node they go in front of, null for
// the end, or one of them: then the first node after it that does not move.
int InsertIndex(QTreeWidgetItem* parent, QTreeWidget& tree, const std::vector<TTreeNode*>& moving, TTreeNode* before)
{
  const int count = parent ? parent->childCount() : tree.topLevelItemCount();
  const auto at = [&](int i) { return static_cast<TTreeNode*>(parent ? parent->child(i) : tree.topLevelItem(i)); };
  const auto moves = [&](TTreeNode* node) { return std::find(moving.begin(), moving.end(), node) != moving.end(); };
  int index = 0;
  bool reached = false;
  for (int i = 0; i < count; ++i) {
    TTreeNode* node = at(i);
    reached = reached || node == before;
    if (moves(node)) continue;
    if (reached) return index;
    ++index;
  }
  return index;
}

} // namespace

// One step of the album history.
class TAlbumCommand : public QUndoCommand {
public:
  struct TMove {
    TTreeNode* Node;
    TPlace Before, After;
  };
  struct TTitle {
    TTreeNode* Node;
    std::string Before, After;
  };
  struct TPhotoText {
    TTreeNode* Node;
    TPhoto Before, After;
  };

  TAlbumCommand(TMainForm& form, const QString& name) : QUndoCommand(name), FForm(form) {}
  ~TAlbumCommand() override
  {
    // A node outside the tree in this step's state is this step's alone.
    for (const TMove& move : Moves)
      if ((FDone ? move.After : move.Before).Index < 0) delete move.Node;
  }

  void redo() override { Apply(true); }
  void undo() override { Apply(false); }
  int id() const override { return Batch ? 1 : -1; }
  bool mergeWith(const QUndoCommand* other) override
  {
    // The later part of a batch: its nodes follow this step's ones, already in their places.
    const auto* later = static_cast<const TAlbumCommand*>(other);
    if (later->Batch != Batch) return false;
    Moves.insert(Moves.end(), later->Moves.begin(), later->Moves.end());
    setText(QString("Add %1 Photos").arg(Moves.size()));
    return true;
  }

  bool ChangesNothing() const
  {
    return std::all_of(Moves.begin(), Moves.end(), [](const TMove& move) { return move.Before == move.After; }) &&
           std::all_of(Titles.begin(), Titles.end(), [](const TTitle& title) { return title.Before == title.After; }) &&
           std::all_of(PhotoTexts.begin(), PhotoTexts.end(),
                       [](const TPhotoText& text) { return text.Before == text.After; });
  }

  std::vector<TMove> Moves;
  std::vector<TTitle> Titles;
  std::vector<TPhotoText> PhotoTexts;
  // Steps of one batch of photos coming in merge into one.
  int Batch = 0;

private:
  void Apply(bool done)
  {
    QTreeWidget& tree = *FForm.FAlbumTree;
    FForm.ForgetDragNodes();
    // Out first, then in by rising index: every node lands where it stood in that state.
    std::vector<std::pair<TMove, bool>> moves;
    for (const TMove& move : Moves) {
      moves.emplace_back(move, move.Node->childCount() > 0 && move.Node->isExpanded());
      TakeOut(tree, move.Node);
    }
    std::stable_sort(moves.begin(), moves.end(), [done](const auto& a, const auto& b) {
      return (done ? a.first.After : a.first.Before).Index < (done ? b.first.After : b.first.Before).Index;
    });
    for (const auto& [move, expanded] : moves) {
      const TPlace place = done ? move.After : move.Before;
      if (place.Index < 0) continue;
      if (place.Parent) place.Parent->insertChild(place.Index, move.Node);
      else tree.insertTopLevelItem(place.Index, move.Node);
      move.Node->setExpanded(expanded);
    }
    for (const TTitle& title : Titles) {
      // The title first: the changed label then finds nothing to rename.
      title.Node->Album()->Title = done ? title.After : title.Before;
      title.Node->setText(0, StoredQText(title.Node->Album()->Title));
    }
    for (const TPhotoText& text : PhotoTexts) {
      // Caption and notes go back; the sizes stay those of the file as it is now.
      TPhoto& photo = *text.Node->Photo();
      TPhoto value = done ? text.After : text.Before;
      value.ImageSize = photo.ImageSize;
      value.ThumbSize = photo.ThumbSize;
      photo = value;
      text.Node->setText(0, StoredQText(photo.Caption));
    }
    FDone = done;
    // The operation itself shows its result; an undo or redo shows what it changed.
    if (!std::exchange(FFirst, false)) FForm.ShowAlbumStep(Shown(done));
  }

  TTreeNode* Shown(bool done) const
  {
    for (const TMove& move : Moves) {
      const TPlace place = done ? move.After : move.Before;
      if (place.Index >= 0) return move.Node;
    }
    for (const TMove& move : Moves) {
      const TPlace place = done ? move.Before : move.After;
      if (place.Parent) return place.Parent;
    }
    if (!Titles.empty()) return Titles.front().Node;
    return PhotoTexts.empty() ? nullptr : PhotoTexts.front().Node;
  }

  TMainForm& FForm;
  bool FDone = false;
  bool FFirst = true;
};

void TMainForm::CreateHistories()
{
  FEdits.setUndoLimit(EditHistoryLimit);
  FAlbumEdits.setUndoLimit(AlbumHistoryLimit);
  FHistories.addStack(&FEdits);
  FHistories.addStack(&FAlbumEdits);
  FHistories.setActiveStack(&FAlbumEdits);
  connect(&FAlbumEdits, &QUndoStack::indexChanged, this, [this] {
    if (!FForgettingAlbumEdits) AlbumHistoryMoved();
  });
  // Undo acts on what the user works on: the tree's albums or the editor's picture.
  const auto albums = [this] { FHistories.setActiveStack(&FAlbumEdits); };
  connect(qApp, &QApplication::focusChanged, this, [this, albums](QWidget*, QWidget* now) {
    if (now && (AlbumPanel->isAncestorOf(now) || now == FPhotoGrid || FPhotoGrid->isAncestorOf(now))) albums();
  });
  connect(FAlbumTree, &TAlbumTree::LeftClicked, this, albums);
  connect(FAlbumTree, &TAlbumTree::RightReleased, this, albums);
  connect(FAlbumTree, &TAlbumTree::KeyMoved, this, albums);
}

void TMainForm::PushAlbumStep(TAlbumCommand* step)
{
  if (step->ChangesNothing()) {
    delete step;
    return;
  }
  FHistories.setActiveStack(&FAlbumEdits);
  FAlbumEdits.push(step);
}

void TMainForm::ShowAlbumStep(TTreeNode* node)
{
  FHistories.setActiveStack(&FAlbumEdits);
  // An unchanged picture of a photo the step took out of the albums goes with it.
  if (FImageSource == isAlbum && !FImageChanged && !FImageFile.empty() && !FindPhotoByFile(FImageFile))
    tbDiscardClick();
  if (!node || !node->treeWidget()) return;
  FAlbumTree->Select(node);
  FAlbumTree->scrollToItem(node);
  ShowSelection(false);
}

void TMainForm::ForgetAlbumEdits()
{
  FForgettingAlbumEdits = true;
  FAlbumEdits.clear();
  FForgettingAlbumEdits = false;
}

void TMainForm::ClearTree()
{
  ForgetDragNodes();
  ForgetAlbumEdits();
  FAlbumTree->clear();
}

void TMainForm::ReleaseFiles(const std::string& imageFile, bool image)
{
  FReleasedFiles.insert(JoinStoredName(FThumbDir, imageFile));
  if (image) FReleasedFiles.insert(JoinStoredName(FImageDir, imageFile));
}

void TMainForm::NewAlbum(std::unique_ptr<TAlbum> album)
{
  auto* step = new TAlbumCommand(*this, "New Album");
  step->Moves.push_back({new TTreeNode(std::move(album)), {}, {nullptr, FAlbumTree->AlbumCount()}});
  PushAlbumStep(step);
}

void TMainForm::RenameAlbum(TTreeNode* album, const std::string& title)
{
  auto* step = new TAlbumCommand(*this, "Rename Album");
  step->Titles.push_back({album, album->Album()->Title, title});
  PushAlbumStep(step);
}

void TMainForm::ChangePhoto(TTreeNode* photo, const TPhoto& changed)
{
  auto* step = new TAlbumCommand(*this, "Change Photo Properties");
  step->PhotoTexts.push_back({photo, *photo->Photo(), changed});
  PushAlbumStep(step);
}

std::vector<TTreeNode*> TMainForm::AddPhotos(TTreeNode* album, TTreeNode* before,
                                             std::vector<std::unique_ptr<TPhoto>> photos)
{
  const int count = static_cast<int>(photos.size());
  return InsertPhotos(album, before, std::move(photos),
                      count == 1 ? QString("Add Photo") : QString("Add %1 Photos").arg(count));
}

std::vector<TTreeNode*> TMainForm::InsertPhotos(TTreeNode* album, TTreeNode* before,
                                                std::vector<std::unique_ptr<TPhoto>> photos, const QString& name,
                                                int batch)
{
  album->Populate();
  auto* step = new TAlbumCommand(*this, name);
  step->Batch = batch;
  std::vector<TTreeNode*> nodes;
  const int index = InsertIndex(album, *FAlbumTree, {}, before);
  for (auto& photo : photos) {
    // A photo taken back leaves its new files behind, for no album but this step.
    ReleaseFiles(photo->ImageFile, true);
    nodes.push_back(new TTreeNode(std::move(photo)));
    step->Moves.push_back({nodes.back(), {}, {album, index + static_cast<int>(nodes.size()) - 1}});
  }
  PushAlbumStep(step);
  return nodes;
}

void TMainForm::RemovePhotos(const std::vector<TTreeNode*>& photos, bool eraseImages)
{
  const int count = static_cast<int>(photos.size());
  auto* step = new TAlbumCommand(*this, count == 1 ? QString("Remove Photo") : QString("Remove %1 Photos").arg(count));
  for (TTreeNode* photo : photos) {
    ReleaseFiles(photo->Photo()->ImageFile, eraseImages);
    step->Moves.push_back({photo, PlaceOf(photo), {}});
  }
  PushAlbumStep(step);
}

void TMainForm::MovePhotos(const std::vector<TTreeNode*>& photos, TTreeNode* album, TTreeNode* before)
{
  const int count = static_cast<int>(photos.size());
  auto* step = new TAlbumCommand(*this, count == 1 ? QString("Move Photo") : QString("Move %1 Photos").arg(count));
  album->Populate();
  const int index = InsertIndex(album, *FAlbumTree, photos, before);
  for (int i = 0; i < count; ++i) step->Moves.push_back({photos[i], PlaceOf(photos[i]), {album, index + i}});
  PushAlbumStep(step);
}

std::vector<TTreeNode*> TMainForm::CopyPhotos(const std::vector<TTreeNode*>& photos, TTreeNode* album,
                                              TTreeNode* before)
{
  std::vector<std::unique_ptr<TPhoto>> copies;
  for (TTreeNode* source : photos) {
    auto photo = std::make_unique<TPhoto>(*source->Photo());
    photo->ImageFile = BareName(NewImageName());
    CopyFileOver(JoinStoredName(FImageDir, source->Photo()->ImageFile), JoinStoredName(FImageDir, photo->ImageFile));
    CopyFileOver(JoinStoredName(FThumbDir, source->Photo()->ImageFile), JoinStoredName(FThumbDir, photo->ImageFile));
    copies.push_back(std::move(photo));
  }
  const int count = static_cast<int>(photos.size());
  return InsertPhotos(album, before, std::move(copies),
                      count == 1 ? QString("Copy Photo") : QString("Copy %1 Photos").arg(count));
}

void TMainForm::MoveAlbum(TTreeNode* album, TTreeNode* before)
{
  auto* step = new TAlbumCommand(*this, "Move Album");
  step->Moves.push_back({album, PlaceOf(album), {nullptr, InsertIndex(nullptr, *FAlbumTree, {album}, before)}});
  PushAlbumStep(step);
}

} // namespace pv
