#pragma once
// The scanner's sources, read on a worker thread the first time something needs them, so no
// window waits for a device search.
#include <cstdint>
#include <thread>
#include <vector>

#include <QObject>

#include "organizer/scanner.h"

namespace pv {

class TScanSourceList : public QObject {
  Q_OBJECT
public:
  // The scanner serves only this list while a search runs.
  explicit TScanSourceList(TScanner& scanner, QObject* parent = nullptr);
  ~TScanSourceList() override;

  // Starts a search of the local devices unless one ran or runs; with network, a search of
  // the network as well, unless one runs.
  void Request(bool network = false);
  bool Searching() const { return FWorker.joinable(); }
  // Whether a search has ended: only then Sources() says what there is.
  bool Known() const { return FKnown; }
  const std::vector<TScanSource>& Sources() const { return FSources; }
  // Waits for the running search, if any, to end.
  void Wait();

signals:
  // A search ended; Sources() holds what it found.
  void Found();

private:
  void Finish(std::uint64_t search);

  TScanner& FScanner;
  std::thread FWorker;
  std::vector<TScanSource> FFound;  // written by the worker only while it runs
  std::vector<TScanSource> FSources;
  bool FKnown = false;
  std::uint64_t FSearch = 0;
};

} // namespace pv
