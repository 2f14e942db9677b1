#pragma once
// Runs the built pvdisc as a user would, in a fresh folder.
#include <sys/wait.h>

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
  // Runs pvdisc with the arguments; stdout and stderr together.
  TRun Run(const std::string& args, const std::string& environment = "")
  {
    TRun run{-1, ""};
    const std::string command = environment + " " + PV_BIN_DIR "/pvdisc " + args + " 2>&1";
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      while (const size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) run.Output.append(buffer, got);
      const int status = ::pclose(pipe);
      run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    return "PICTORVALE_EMULATED_DRIVE='E:" + media + ":" + temp.File("disc.bin") + "'";
  }

  pv::TTempFolder temp;
};

} // namespace pv
