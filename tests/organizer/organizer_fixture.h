#pragma once
// A main window over its own settings and base folder, with helpers that make albums of real
// JPEG files and answer the window's modal dialogs as a user would.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QDropEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include "dialogs/photoform.h"
#include "imaging/jpegfile.h"
#include "model/album.h"
#include "organizer/albumtree.h"
#include "organizer/mainform.h"
#include "platform/files.h"
#include "settings/prefs.h"
#include "temp_folder.h"
#include "../gui_main.h"

namespace pv {

namespace fs = std::filesystem;

// A scanner that delivers a picture the test chose, and notes which source it was asked for.
// Its device search runs OnSearch first (on the search's thread), so a test can hold it.
class TFakeScanner : public TScanner {
public:
  std::vector<TScanSource> Devices;
  TBitmap32 Picture;
  std::vector<std::string> Asked;
  std::function<void()> OnSearch;
  std::atomic<int> Searches{0};
  std::atomic<bool> NetworkSearched{false};

  std::vector<TScanSource> Sources(bool network) override
  {
    ++Searches;
    if (network) NetworkSearched = true;
    if (OnSearch) OnSearch();
    return Devices;
  }
  bool Acquire(const std::string& source, QWidget*, TBitmap32& image) override
  {
    Asked.push_back(source);
    if (Picture.Empty()) return false;
    image = Picture;
    return true;
  }
};

struct TPhotoSpec {
  std::string ImageFile;
  std::string Caption;
};

class OrganizerTest : public testing::Test {
protected:
  OrganizerTest()
  {
    ::setenv("HOME", FHome.Path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (FHome.Path() + "/config").c_str(), 1);
  }
  ~OrganizerTest() override
  {
    if (Form) Form->hide();
  }

  std::string Base() const { return FBase.Path() + "/"; }
  std::string AlbumDir() const { return Base() + "Albums/"; }
  std::string ImageDir() const { return Base() + "Images/"; }
  std::string ThumbDir() const { return Base() + "Albums/Thumbs/"; }

  // Points the settings at base (the test's own base folder unless given) and creates its folders.
  void UseBase(const std::string& base = {})
  {
    const std::string folder = base.empty() ? Base() : base;
    TPrefs prefs;
    prefs.BaseDir = folder;
    prefs.Save();
    fs::create_directories(folder + "Albums/Thumbs");
    fs::create_directories(folder + "Images");
  }

  static void WriteJpeg(const std::string& path, int width, int height, uint32_t colour)
  {
    TBitmap32 bitmap(width, height);
    bitmap.Clear(colour);
    SaveJpeg(bitmap, path, ThumbnailQuality);
  }

  // An album file in the Albums folder of base, with a real image and thumbnail per photo (a
  // plain one unless the test made it before).
  void WriteAlbum(const std::string& fileName, const std::string& title, int position,
                  const std::vector<TPhotoSpec>& photos, const std::string& base = {})
  {
    const std::string folder = base.empty() ? Base() : base;
    TAlbum album;
    album.Title = title;
    album.Position = position;
    for (const TPhotoSpec& wanted : photos) {
      // Every photo its own plain colour, so a test can tell which picture is shown.
      const uint32_t colour = 0xFF000000 | (std::hash<std::string>{}(wanted.ImageFile) & 0xFFFFFF);
      const std::string image = folder + "Images/" + wanted.ImageFile;
      const std::string thumb = folder + "Albums/Thumbs/" + wanted.ImageFile;
      if (!fs::exists(image)) WriteJpeg(image, 160, 120, colour);
      if (!fs::exists(thumb)) WriteJpeg(thumb, 120, 90, colour);
      auto photo = std::make_unique<TPhoto>();
      photo->ImageFile = wanted.ImageFile;
      photo->Caption = wanted.Caption;
      photo->ImageSize = static_cast<uint32_t>(fs::file_size(image));
      photo->ThumbSize = static_cast<uint32_t>(fs::file_size(thumb));
      album.AddPhoto(std::move(photo));
    }
    ASSERT_TRUE(album.SaveToFile(folder + "Albums/" + fileName));
  }

  // Creates the window, shows it and lets its first activation happen. No test probes the
  // machine's real scanners: without a scanner of its own a window gets one that has none.
  void CreateForm(std::unique_ptr<TScanner> scanner = std::make_unique<TFakeScanner>())
  {
    Form = std::make_unique<TMainForm>(std::move(scanner));
    Form->show();
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    ASSERT_TRUE(Form->Activated());
  }

  // Creates the window with the editor holding picture exactly, as a scan brings it.
  void Scan(const TBitmap32& picture)
  {
    auto scanner = std::make_unique<TFakeScanner>();
    scanner->Picture = picture;
    CreateForm(std::move(scanner));
    Form->A_Scan->trigger();
    ASSERT_TRUE(Form->WorkImage() == picture);
  }

  TAlbumTree& Tree() const { return *Form->FAlbumTree; }
  TTreeNode* Album(int index) const { return Tree().AlbumAt(index); }
  // The photo's node, made first when its album has not needed nodes yet.
  TTreeNode* Photo(int album, int index) const
  {
    Album(album)->Populate();
    return Album(album)->Child(index);
  }

  // Everything the tree shows or stores of the albums, in tree order.
  std::string TreeText() const
  {
    std::string text;
    for (const auto& album : Form->TreeAlbums()) {
      text += album->Title + " [" + album->FileName + "]\n";
      for (int i = 0; i < album->Project.Count(); ++i) {
        const TPhoto& photo = *album->Project.Photo(i);
        text += "  " + photo.Caption + " | " + photo.ImageFile + " | " + photo.NotesText() + "\n";
      }
    }
    return text;
  }

  std::vector<std::string> Titles() const
  {
    std::vector<std::string> titles;
    for (int i = 0; i < Tree().AlbumCount(); ++i) titles.push_back(Album(i)->text(0).toStdString());
    return titles;
  }
  std::vector<std::string> Captions(int album) const
  {
    std::vector<std::string> captions;
    for (int i = 0; i < Album(album)->PhotoCount(); ++i) captions.push_back(Photo(album, i)->text(0).toStdString());
    return captions;
  }

  // A left click on node, as the user selects it.
  void Click(QTreeWidgetItem* node)
  {
    Tree().scrollToItem(node);
    QTest::mouseClick(Tree().viewport(), Qt::LeftButton, {}, Tree().visualItemRect(node).center());
  }

  // Drags the node onto target (or onto the empty space below the tree when target is null).
  void DropNode(QTreeWidgetItem* node, QTreeWidgetItem* target)
  {
    Tree().setCurrentItem(node);
    if (target) Tree().scrollToItem(target);  // opens its album, as a drag hovering there would
    const QPoint pos = target ? Tree().visualItemRect(target).center() : QPoint(5, Tree().viewport()->height() - 3);
    QMimeData mime;
    mime.setData(NodeMimeType, QByteArray());
    // The drag enters first: that makes the tree the target of the drop.
    QDragEnterEvent enter(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Tree().viewport(), &enter);
    QDropEvent drop(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Tree().viewport(), &drop);
  }

  void AnswerNext(std::function<void(QWidget*)> answer) { AnswerNextModal(Form.get(), std::move(answer)); }

  // Answers the photo properties dialog with a caption and OK, or with Cancel.
  void AnswerPhotoForm(const std::string& caption, bool ok = true)
  {
    AnswerNext([this, caption, ok](QWidget* dialog) {
      auto* form = qobject_cast<TPhotoForm*>(dialog);
      ASSERT_NE(form, nullptr);
      Asked.push_back(form->windowTitle().toStdString());
      form->edCaption->setText(QString::fromStdString(caption));
      (ok ? form->btnOk : form->btnCancel)->click();
    });
  }

  // Drags files from another program over target and, when drop is set, drops them at pos.
  // Returns whether the drag was accepted while it moved.
  static bool DragFiles(QWidget* target, const std::vector<std::string>& files, QPoint pos, bool drop = true)
  {
    QMimeData mime;
    QList<QUrl> urls;
    for (const std::string& file : files) urls << QUrl::fromLocalFile(QString::fromStdString(file));
    mime.setUrls(urls);
    const Qt::DropActions actions = Qt::CopyAction | Qt::LinkAction;
    QDragEnterEvent enter(pos, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(pos, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    if (drop) {
      QDropEvent dropEvent(pos, actions, &mime, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(target, &dropEvent);
    }
    return enter.isAccepted() && move.isAccepted();
  }

  // Answers the next message box with button and records its caption.
  void AnswerBox(QMessageBox::StandardButton button)
  {
    AnswerNext([this, button](QWidget* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      ASSERT_NE(box, nullptr);
      Asked.push_back(box->windowTitle().toStdString());
      AskedTexts.push_back(box->text().toStdString());
      box->button(button)->click();
    });
  }

  std::unique_ptr<TMainForm> Form;
  std::vector<std::string> Asked;
  std::vector<std::string> AskedTexts;

private:
  TTempFolder FHome;
  TTempFolder FBase;
};

inline std::string FileBytes(const std::string& path)
{
  std::string bytes;
  EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
  return bytes;
}

} // namespace pv
