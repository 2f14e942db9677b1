#pragma once
// Reads thumbnail files on a thread of its own, the latest request first: what was asked for
// last is what the user looks at. A request waiting behind too many newer ones is dropped, as
// its row has long scrolled out of sight.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace pv {

class TThumbLoader {
public:
  // done runs on the loader's thread with the picture scaled into box (null when the file
  // cannot be read).
  using TDone = std::function<void(const QByteArray& key, const QImage& image)>;

  TThumbLoader(QSize box, std::size_t maxWaiting, TDone done);
  ~TThumbLoader();
  TThumbLoader(const TThumbLoader&) = delete;
  TThumbLoader& operator=(const TThumbLoader&) = delete;

  // Queues path under key; returns the key of a request dropped to make room.
  std::optional<QByteArray> Request(const QByteArray& key, const std::string& path);
  // Drops every waiting request; returns their keys.
  std::deque<QByteArray> Clear();

private:
  void Run();

  struct TRequest {
    QByteArray Key;
    std::string Path;
  };
  const QSize FBox;
  const std::size_t FMaxWaiting;
  const TDone FDone;
  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<TRequest> FWaiting;
  bool FStop = false;
  std::thread FThread;
};

} // namespace pv
