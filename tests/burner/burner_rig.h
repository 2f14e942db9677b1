#pragma once
// A burner for the pipeline tests, with its events run on the test's thread.
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "../iso/image_support.h"
#include "burner/discburner.h"
#include "burner/dispatcherqueue.h"

namespace pv {

namespace imagetest {

// A burner whose events run on the test's thread, as the GUI's run on its own.
struct TBurnerRig {
  TBurnerRig()
  {
    Burner.Dispatcher = &Dispatcher;
    Burner.IdVolume = "Pictorvale";
    Burner.IdApplication = "Pictorvale";
    Burner.OnWriteDone = [this](TDiscBurner* sender, const std::string& error) {
      EXPECT_EQ(sender, &Burner);
      EXPECT_EQ(std::this_thread::get_id(), Owner);
      DoneCount++;
      Error = error;
      DoneFile = Burner.CurrentFile();
    };
  }

  // Runs the queued events until OnWriteDone came.
  void WaitDone()
  {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (DoneCount == 0 && std::chrono::steady_clock::now() < until) Dispatcher.RunPending(std::chrono::milliseconds(20));
  }

  // Builds and writes the layout into path; the error text, empty on success.
  std::string WriteImage(const std::string& path)
  {
    Burner.BuildFileSystem(true);
    Burner.StartImageFileWrite(path);
    WaitDone();
    EXPECT_EQ(DoneCount, 1);
    DoneCount = 0;
    return Error;
  }

  const std::thread::id Owner = std::this_thread::get_id();
  TQueueDispatcher Dispatcher;
  TDiscBurner Burner;
  int DoneCount = 0;
  std::string Error;
  std::string DoneFile;
};

inline std::string ReadAll(const std::string& path)
{
  std::ifstream in(NativePath(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace imagetest

} // namespace pv
