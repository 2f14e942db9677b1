#include "settings/storage.h"

#include <filesystem>
#include <system_error>

#include <QCoreApplication>
#include <QStandardPaths>

#include "platform/files.h"

namespace pv {

namespace {

std::string CreatedFolder(std::string folder)
{
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return folder;
}

} // namespace

std::string DefaultBaseFolder()
{
#ifdef _WIN32
  return WithSeparator(QCoreApplication::applicationDirPath().toStdString());
#else
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  return WithSeparator((pictures + "/Pictorvale").toStdString());
#endif
}

std::string BaseFolderOf(const std::string& baseDir)
{
  return baseDir.empty() ? DefaultBaseFolder() : WithSeparator(baseDir);
}

TStorageFolders MakeStorageFolders(const std::string& base)
{
  TStorageFolders folders;
  folders.AlbumDir = CreatedFolder(WithSeparator(base + "Albums"));
  folders.ImageDir = CreatedFolder(WithSeparator(base + "Images"));
  folders.ThumbDir = CreatedFolder(WithSeparator(folders.AlbumDir + "Thumbs"));
  return folders;
}

} // namespace pv
