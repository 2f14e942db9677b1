/*
 * A test puts input files into its own temp folder, runs a shell command line there and checks the
 * exit code and output that come back in a TRun, then often the files the command left. Drive E:
 * is emulated through an environment prefix and keeps its disc in disc.bin in the same folder, so
 * successive runs within one test see the same disc.
 */
#pragma once
// Runs the built pvdisc as a user would, in a fresh folder.
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "../temp_folder.h"

namespace pv {

struct TRun {
  int Status;
  std::string Output;
};

inline std::string ReadAll(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PvdiscFixture : public ::testing::Test {
 protected:
#ifdef _WIN32
  void SetUp() override
  {
    GTEST_SKIP() << "runs pvdisc through a POSIX shell (environment prefixes, quoting, 2>&1); "
                    "the Windows build's pvdisc.exe is checked against Linux by scripts/windows-check.sh";
  }
#endif

  // Runs pvdisc with the arguments; stdout and stderr together.
  TRun Run(const std::string& args, const std::string& environment = "")
  {
    // Status stays -1 when popen fails or the shell didn't exit normally, so it can't be mistaken
    // for an exit code.
    TRun run{-1, ""};
    const std::string command = environment + " " + PV_BIN_DIR "/pvdisc " + args + " 2>&1";
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      while (const size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) run.Output.append(buffer, got);
      const int status = ::pclose(pipe);
#ifdef _WIN32
      run.Status = status;
#else
      run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    }
    return run;
  }

  void Write(const std::string& rel, const std::string& bytes)
  {
    std::filesystem::create_directories(std::filesystem::path(temp.File(rel)).parent_path());
    std::ofstream(temp.File(rel), std::ios::binary) << bytes;
  }

  std::string Emulated(const std::string& media) const
  {
    // The single quotes keep the shell from splitting or expanding the path.
    return "PICTORVALE_EMULATED_DRIVE='E:" + media + ":" + temp.File("disc.bin") + "'";
  }

  pv::TTempFolder temp;
};

} // namespace pv
