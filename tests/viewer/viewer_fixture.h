#pragma once
// A disc folder made by the test (album list, images, thumbnails, title) and the viewer's main
// window over it, with helpers that answer the window's modal dialogs.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "imaging/jpegfile.h"
#include "model/albumlist.h"
#include "temp_folder.h"
#include "viewer/mainform.h"
#include "../gui_main.h"

namespace pv::viewer {

namespace fs = std::filesystem;

struct TDiscPhoto {
  std::string ImageFile;
  std::string Caption;
  int Width = 160;
  int Height = 120;
  std::vector<std::string> Notes = {};
};

struct TDiscAlbum {
  std::string Title;
  std::vector<TDiscPhoto> Photos;
};

inline TBitmap32 Plain(int width, int height, TColor32 colour)
{
  TBitmap32 bitmap(width, height);
  bitmap.Clear(colour);
  return bitmap;
}

class DiscTest : public testing::Test {
protected:
  DiscTest()
  {
    // The viewer keeps its fit mode in the settings: each test starts from none.
    ::setenv("XDG_CONFIG_HOME", FConfig.Path().c_str(), 1);
    fs::create_directories(Root() + "Images");
    fs::create_directories(Root() + "Thumbs");
  }

  std::string Root() const { return FDisc.Path() + "/"; }
  void WriteFile(const std::string& name, const std::string& bytes) const { FDisc.Write(name, bytes); }

  static std::unique_ptr<TAlbum> MakeAlbum(const TDiscAlbum& wanted)
  {
    auto album = std::make_unique<TAlbum>();
    album->Title = wanted.Title;
    for (const TDiscPhoto& photoSpec : wanted.Photos) {
      auto photo = std::make_unique<TPhoto>();
      photo->ImageFile = photoSpec.ImageFile;
      photo->Caption = photoSpec.Caption;
      photo->SetNotes(photoSpec.Notes);
      album->AddPhoto(std::move(photo));
    }
    return album;
  }

  static std::string ListBytes(const std::vector<TDiscAlbum>& albums)
  {
    std::vector<std::unique_ptr<TAlbum>> owned;
    std::vector<const TAlbum*> list;
    for (const TDiscAlbum& wanted : albums) {
      owned.push_back(MakeAlbum(wanted));
      list.push_back(owned.back().get());
    }
    return AlbumListBytes(list);
  }

  // Albums.dat for albums, and an image (of the photo's size) and a thumbnail per photo.
  void WriteDisc(const std::vector<TDiscAlbum>& albums) const
  {
    for (const TDiscAlbum& album : albums) {
      for (const TDiscPhoto& photo : album.Photos) {
        const std::string image = Root() + "Images/" + photo.ImageFile;
        if (photo.ImageFile.find_first_of("/\\") != std::string::npos || fs::exists(image)) continue;
        SaveJpeg(Plain(photo.Width, photo.Height, 0xFF4080C0), image, 80);
        SaveJpeg(Plain(120, 90, 0xFFC08040), Root() + "Thumbs/" + photo.ImageFile, ThumbnailQuality);
      }
    }
    WriteFile("Albums.dat", ListBytes(albums));
  }

private:
  TTempFolder FConfig;
  TTempFolder FDisc;
};

class ViewerTest : public DiscTest {
protected:
  ~ViewerTest() override
  {
    if (Form) Form->hide();
  }

  // The window over the disc, shown at a fixed size so that the view's size is known.
  void CreateForm()
  {
    Form = std::make_unique<TMainForm>(Root());
    Form->resize(900, 650);
    Form->show();
    QApplication::processEvents();
  }

  void AnswerNext(std::function<void(QWidget*)> answer) { AnswerNextModal(&FAnswers, std::move(answer)); }

  // Answers the next message box with button and records its text.
  void AnswerBox(QMessageBox::StandardButton button = QMessageBox::Ok)
  {
    AnswerNext([this, button](QWidget* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      ASSERT_NE(box, nullptr);
      // Names from the disc may hold markup: every box shows its text as typed.
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      Boxes.push_back(box->text().toStdString());
      box->button(button)->click();
    });
  }

  std::unique_ptr<TMainForm> Form;
  std::vector<std::string> Boxes;

private:
  QObject FAnswers;  // owns the answer timers, so none outlives its test
};

} // namespace pv::viewer
