/*
 * Derives the folders of a collection from one base path and, on request, creates them. A base
 * folder setting goes through BaseFolderOf, and StorageFoldersOf splits the result into three
 * paths. MakeStorageFolders does the same split and then touches the disk.
 */
#include "settings/storage.h"

#include <filesystem>
#include <system_error>

#include <QCoreApplication>
#include <QStandardPaths>

#include "platform/files.h"
#include "platform/ospath.h"

namespace pv {

namespace {

void CreateFolder(const std::string& folder)
{
  // With the error code overload a file system failure does not throw. The code is dropped, so the
  // caller gets no sign of it.
  std::error_code error;
  std::filesystem::create_directories(NativePath(folder), error);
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

TStorageFolders StorageFoldersOf(const std::string& base)
{
  const std::string albums = WithSeparator(WithSeparator(base) + "Albums");
  return {albums, WithSeparator(WithSeparator(base) + "Images"), WithSeparator(albums + "Thumbs")};
}

TStorageFolders MakeStorageFolders(const std::string& base)
{
  TStorageFolders folders = StorageFoldersOf(base);
  for (const std::string* folder : {&folders.AlbumDir, &folders.ImageDir, &folders.ThumbDir}) CreateFolder(*folder);
  return folders;
}

} // namespace pv
