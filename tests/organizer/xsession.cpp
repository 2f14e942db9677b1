/*
 * Runs an Xvfb server and test programs as child processes and drives their windows through
 * xdotool. The TXServer constructor starts the server, reads the display number from a pipe and
 * polls until a first xdotool call succeeds; after that, window searches, key presses and typing
 * are short xdotool runs against that display, judged by exit status and output. Child exits,
 * server start and window searches share WaitUntil as their polling loop. An empty FDisplay marks
 * a server that did not start, so Display() has to be checked before windows are looked for.
 */
#include "xsession.h"

#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pv {

namespace {

// Entries are compared by the name before '=', so with extra {"DISPLAY=:5"} an inherited
// "DISPLAY=:0" is dropped while "HOME=/root" is copied. Leaving both in would make the value a
// program sees depend on which one it finds first.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra)
{
  std::vector<std::string> merged = extra;
  for (char** variable = environ; *variable; ++variable) {
    const std::string_view entry(*variable);
    const std::string_view name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& own : extra) replaced = replaced || own.substr(0, own.find('=')) == name;
    if (!replaced) merged.emplace_back(entry);
  }
  return merged;
}

// The pointers lead into the strings' own buffers, so strings must stay alive and unchanged until
// the spawn call has returned. The null at the end closes the array, as argv and envp require.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Runs argv to its end; its standard output into output.
bool RunToEnd(std::vector<std::string> argv, const std::vector<std::string>& environment, std::string& output)
{
  int pipe[2];
  // O_CLOEXEC keeps both pipe ends out of the started program. The copy that dup2 makes as its
  // standard output does not carry the flag and stays open.
  if (::pipe2(pipe, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> env = MergedEnvironment(environment);
  std::vector<char*> args = Pointers(argv);
  std::vector<char*> envp = Pointers(env);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[1]);
  output.clear();
  char buffer[4096];
  // Reading ends at 0, which comes once every write end is closed, hence the parent's own was
  // closed above. Draining the pipe before waitpid keeps a program that prints more than the pipe
  // holds from blocking forever.
  for (ssize_t got; !failed && (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;) output.append(buffer, size_t(got));
  ::close(pipe[0]);
  int status = 0;
  // Success is a normal exit with status 0; death by a signal fails WIFEXITED. After a failed
  // spawn waitpid is not reached, because a pid of -1 would make it take any child, the X server
  // included.
  return !failed && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
  const auto end = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the clock, so one that already holds succeeds even with a limit
  // of zero.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

TChildProcess::TChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                             const std::string& log)
{
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the order they are added: standard output is opened first, so the duplicate
  // made for standard error leads to the log too. O_APPEND keeps what is already in the log.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<std::string> args(argv);
  std::vector<std::string> env = MergedEnvironment(environment);
  std::vector<char*> argp = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  if (posix_spawnp(&FPid, argp[0], &actions, nullptr, argp.data(), envp.data()) != 0) FPid = -1;
  posix_spawn_file_actions_destroy(&actions);
}

TChildProcess::~TChildProcess()
{
  if (!Started() || FEnded) return;
  Kill(SIGKILL);
  WaitForExit();
}

void TChildProcess::Kill(int signal)
{
  // Once the child has been reaped its pid may belong to another process, so nothing is sent after
  // FEnded is set.
  if (Started() && !FEnded) ::kill(FPid, signal);
}

bool TChildProcess::WaitForExit(std::chrono::milliseconds limit)
{
  if (!Started()) return false;
  return WaitUntil([this] {
    int status = 0;
    // WNOHANG returns 0 while the child runs, which keeps the poll going. The pid comes back only
    // once, when the child is reaped; FEnded remembers it because a later waitpid would fail.
    FEnded = FEnded || ::waitpid(FPid, &status, WNOHANG) == FPid;
    return FEnded;
  }, limit);
}

TXServer::TXServer()
{
  // The server writes the number of the display it took to this pipe once it is ready.
  int pipe[2];
  // Made without O_CLOEXEC because the server must inherit the write end under the number given to
  // -displayfd.
  if (::pipe(pipe) != 0) return;
  ::fcntl(pipe[0], F_SETFD, FD_CLOEXEC);
  // No reset when the last client leaves: the test's programs come and go, and a server that
  // resets between them may not take the next one.
  FServer = std::make_unique<TChildProcess>(
      std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(pipe[1]), "-screen", "0", "1280x800x24",
                               "-nolisten", "tcp", "-noreset"},
      std::vector<std::string>{});
  ::close(pipe[1]);
  std::string number;
  pollfd ready{pipe[0], POLLIN, 0};
  // Reads the digits up to the newline. With the parent's write end closed, a server that dies
  // early shows as end of file at once instead of using up the minute's timeout.
  char c = 0;
  while (::poll(&ready, 1, 60000) == 1 && ::read(pipe[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(pipe[0]);
  if (number.empty()) return;
  FDisplay = ":" + number;
  // Ready means taking clients: the first one is let in before any program starts.
  if (!WaitUntil([this] { return XDo({"getdisplaygeometry"}); }, std::chrono::seconds(30))) FDisplay.clear();
}

TXServer::~TXServer()
{
  // Asked to end, the server removes its lock and socket, so the next one may take the display.
  if (!FServer) return;
  // A server that outlasts the wait is killed by the destructor of FServer, which runs after this
  // body.
  FServer->Kill(SIGTERM);
  FServer->WaitForExit();
}

std::vector<std::string> TXServer::Environment() const
{
  return {"DISPLAY=" + FDisplay, "QT_QPA_PLATFORM=xcb"};
}

bool TXServer::XDo(const std::vector<std::string>& args, std::string* output) const
{
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string text;
  const bool ok = RunToEnd(argv, {"DISPLAY=" + FDisplay}, text);
  // Filled after a failed run too, since WaitUntilGone looks at the text of a search that failed.
  if (output) *output = text;
  return ok;
}

unsigned long TXServer::WaitForWindow(const std::string& title) const
{
  unsigned long window = 0;
  WaitUntil([&] {
    std::string found;
    if (!XDo({"search", "--onlyvisible", "--name", title}, &found) || found.empty()) return false;
    // stoul stops at the first newline, so of several windows found, one per line, the first is
    // taken.
    window = std::stoul(found);
    return true;
  });
  return window;
}

bool TXServer::WaitUntilGone(const std::string& title) const
{
  return WaitUntil([&] {
    std::string found;
    return !XDo({"search", "--onlyvisible", "--name", title}, &found) && found.empty();
  });
}

bool TXServer::Keys(unsigned long window, const std::vector<std::string>& keys) const
{
  // The key presses name no window and go to whichever has the focus; without --sync the first
  // ones could arrive before the focus has moved.
  if (!XDo({"windowfocus", "--sync", std::to_string(window)})) return false;
  for (const std::string& key : keys)
    if (!XDo({"key", "--clearmodifiers", key})) return false;
  return true;
}

bool TXServer::Type(unsigned long window, const std::string& text) const
{
  return XDo({"windowfocus", "--sync", std::to_string(window)}) && XDo({"type", "--delay", "10", text});
}

} // namespace pv
