#pragma once
// The real programs of the build on an X server of their own (Xvfb), used through real input:
// xdotool finds their windows and types at them as a user would. Every wait polls for what it
// waits for, up to a generous limit.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

namespace pv {

// Polls done until it holds or limit has passed.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60));

// A started program; killed when it is still running at the end.
class TChildProcess {
public:
  // argv[0] is the program's path; environment adds to (or replaces in) this process's own.
  // Its output goes to log.
  TChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                const std::string& log = "/dev/null");
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  bool Started() const { return FPid > 0; }
  void Kill(int signal);
  // True once the program has ended, within limit.
  bool WaitForExit(std::chrono::milliseconds limit = std::chrono::seconds(60));

private:
  pid_t FPid = -1;
  bool FEnded = false;
};

// An X server without a screen, on the first free display.
class TXServer {
public:
  TXServer();
  ~TXServer();
  TXServer(const TXServer&) = delete;
  TXServer& operator=(const TXServer&) = delete;

  // ":N", or empty when the server did not start.
  const std::string& Display() const { return FDisplay; }
  // The environment a program needs to show its windows here.
  std::vector<std::string> Environment() const;

  // The first visible window whose title matches the regular expression, waited for; 0 when
  // none came.
  unsigned long WaitForWindow(const std::string& title) const;
  // True once no visible window's title matches, within the limit.
  bool WaitUntilGone(const std::string& title) const;
  // Gives window the keyboard and presses keys there ("ctrl+n", "Return"), one after another.
  bool Keys(unsigned long window, const std::vector<std::string>& keys) const;
  bool Type(unsigned long window, const std::string& text) const;

private:
  // xdotool with args; its output when it succeeded.
  bool XDo(const std::vector<std::string>& args, std::string* output = nullptr) const;

  std::string FDisplay;
  std::unique_ptr<TChildProcess> FServer;
};

} // namespace pv
