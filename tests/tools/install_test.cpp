// The installed programs: "cmake --install" into a fresh prefix, the desktop files checked by
// the desktop's own validators, and the installed pvdisc making a disc with the installed
// viewer on it. The Debian package takes its dependencies from the programs' libraries.
#include <filesystem>

#include <gtest/gtest.h>

#include "model/album.h"
#include "pvdisc_fixture.h"

namespace pv {

namespace fs = std::filesystem;

namespace {

// The build tree is the parent of the folder that holds the built programs.
const std::string BuildDir = PV_BIN_DIR "/..";

// Runs a shell command; its exit status and what it printed.
TRun Shell(const std::string& command)
{
  // The status stays -1 when the shell can't be started, and also becomes -1 when it ends by a
  // signal, so a test for 0 fails in both cases.
  TRun run{-1, ""};
  if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    while (const size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) run.Output.append(buffer, got);
    // The output has been read to its end by now. Closing earlier could cut off a command that is
    // still printing.
    const int status = ::pclose(pipe);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return run;
}

class Install : public PvdiscFixture {
 protected:
  std::string Prefix() const { return temp.File("usr"); }

  // Each test that looks at the installed files calls this first. The prefix lies in the test's
  // own folder, so no rights on the real system are needed.
  void InstallInto()
  {
    const TRun run = Shell("cmake --install '" + BuildDir + "' --prefix '" + Prefix() + "'");
    ASSERT_EQ(run.Status, 0) << run.Output;
  }
};

}  // namespace

TEST_F(Install, PrefixHoldsTheProgramsAndValidDesktopFiles)
{
  InstallInto();
  const std::string share = Prefix() + "/share/";
  for (const std::string program : {"pvdesk", "pvdisc"}) {
    SCOPED_TRACE(program);
    EXPECT_TRUE(fs::is_symlink(Prefix() + "/bin/" + program));
    // Both sides are resolved, so a link somewhere in the path of the temporary folder doesn't
    // disturb the comparison.
    EXPECT_EQ(fs::canonical(Prefix() + "/bin/" + program), fs::canonical(Prefix() + "/lib/pictorvale/" + program));
  }
  EXPECT_TRUE(fs::exists(Prefix() + "/lib/pictorvale/Resources/Albumscope"));
  EXPECT_TRUE(fs::exists(Prefix() + "/lib/pictorvale/help/index.html"));
  for (const char* size : {"16x16", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"})
    EXPECT_TRUE(fs::exists(share + "icons/hicolor/" + size + "/apps/pictorvale.png")) << size;
  EXPECT_TRUE(fs::exists(share + "icons/hicolor/scalable/apps/pictorvale.svg"));

  TRun run = Shell("desktop-file-validate '" + share + "applications/org.pictorvale.Pictorvale.desktop'");
  EXPECT_EQ(run.Status, 0) << run.Output;
  // The validator can print warnings and still end with 0, so its output must be empty too.
  EXPECT_EQ(run.Output, "");
  run = Shell("appstreamcli validate --no-net '" + share + "metainfo/org.pictorvale.Pictorvale.metainfo.xml'");
  EXPECT_EQ(run.Status, 0) << run.Output;
  // A fixed width keeps the line breaks of the page independent of the terminal.
  run = Shell("MANWIDTH=80 man --warnings -l '" + share + "man/man1/pvdisc.1' | cat");
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Output.find("warning"), std::string::npos) << run.Output;
  EXPECT_NE(run.Output.find("PICTORVALE_EMULATED_DRIVE"), std::string::npos);

  run = Shell("'" + Prefix() + "/bin/pvdisc' --version");
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Output, "pvdisc 0.1.0\n");
}

TEST_F(Install, InstalledPvdiscPutsTheInstalledViewerOnTheDisc)
{
  InstallInto();
  // An album without photos is enough here, as only the viewer on the disc is compared.
  fs::create_directories(temp.File("base/Albums/Thumbs"));
  fs::create_directories(temp.File("base/Images"));
  TAlbum album;
  album.Title = "Holiday";
  ASSERT_TRUE(album.SaveToFile(temp.File("base/Albums/20040101120000.alb")));

  // Run from elsewhere, through the link in bin, as the desktop would.
  TRun run = Shell("cd / && '" + Prefix() + "/bin/pvdisc' disc --base '" + temp.File("base") + "' -o '" +
                   temp.File("disc.iso") + "'");
  ASSERT_EQ(run.Status, 0) << run.Output;
  run = Shell("xorriso -osirrox on -indev '" + temp.File("disc.iso") + "' -extract / '" + temp.File("out") + "'");
  ASSERT_EQ(run.Status, 0) << run.Output;
  // Compared as a plain condition, so a failure doesn't print two whole programs.
  EXPECT_TRUE(ReadAll(temp.File("out/Albumscope")) == ReadAll(Prefix() + "/lib/pictorvale/Resources/Albumscope"));
}

TEST_F(Install, DebianPackageDependsOnTheLibrariesTheProgramsUse)
{
  const TRun run = Shell("cd '" + temp.Path() + "' && cpack -G DEB -B '" + temp.Path() + "' --config '" + BuildDir + "/CPackConfig.cmake'");
  ASSERT_EQ(run.Status, 0) << run.Output;
  std::string deb;
  // The package's file name is found by its extension, so the test need not know the version or
  // architecture in it.
  for (const auto& entry : fs::directory_iterator(temp.Path()))
    if (entry.path().extension() == ".deb") deb = entry.path().string();
  ASSERT_FALSE(deb.empty()) << run.Output;
  const std::string depends = Shell("dpkg-deb -f '" + deb + "' Depends").Output;
  // Names are looked for as parts of the whole field, so version conditions after them don't
  // matter. Qt loads its platform plugins at run time, so a scan of linked libraries would not
  // find qt6-qpa-plugins.
  for (const char* library : {"libqt6widgets6", "libjpeg62-turbo", "libturbojpeg0", "libexif12", "libsane1", "qt6-qpa-plugins"})
    EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;
  const std::string files = Shell("dpkg-deb -c '" + deb + "'").Output;
  EXPECT_NE(files.find("./usr/lib/pictorvale/Resources/Albumscope"), std::string::npos);
  // The link is relative, so it still leads to the program when the tree is unpacked under another
  // root.
  EXPECT_NE(files.find("./usr/bin/pvdesk -> ../lib/pictorvale/pvdesk"), std::string::npos);
}

} // namespace pv
