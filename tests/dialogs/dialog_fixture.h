#pragma once
// Helpers for driving the small dialogs as a user would.
#include <filesystem>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QTest>

#include "imaging/jpegfile.h"
#include "temp_folder.h"

namespace pv {

// Shows the dialog as the active window, so that focus and shortcuts behave as on screen.
inline void ShowActive(QDialog& dialog)
{
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
}

// A key pressed wherever the focus is, as the keyboard would deliver it.
inline void PressKey(QDialog& dialog, Qt::Key key)
{
  QWidget* target = QApplication::focusWidget();
  QTest::keyClick(target ? target : &dialog, key);
}

// An Images and a Thumbs folder for photos' pictures.
class TPictureFolders {
public:
  TPictureFolders()
  {
    std::filesystem::create_directory(ImageDir());
    std::filesystem::create_directory(ThumbDir());
  }
  std::string ImageDir() const { return FRoot.File("Images") + "/"; }
  std::string ThumbDir() const { return FRoot.File("Thumbs") + "/"; }

  static void WritePicture(const std::string& path, int width, int height)
  {
    TBitmap32 bitmap(width, height);
    bitmap.Clear(0xFF3060A0);
    SaveJpeg(bitmap, path, ThumbnailQuality);
  }

private:
  TTempFolder FRoot;
};

} // namespace pv
