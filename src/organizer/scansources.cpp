#include "organizer/scansources.h"

namespace pv {

TScanSourceList::TScanSourceList(TScanner& scanner, QObject* parent) : QObject(parent), FScanner(scanner) {}

TScanSourceList::~TScanSourceList()
{
  // The worker's report to this object is dropped with it.
  if (FWorker.joinable()) FWorker.join();
}

void TScanSourceList::Request(bool network)
{
  if (Searching() || (FKnown && !network)) return;
  const std::uint64_t search = ++FSearch;
  FWorker = std::thread([this, network, search] {
    FFound = FScanner.Sources(network);
    QMetaObject::invokeMethod(this, [this, search] { Finish(search); }, Qt::QueuedConnection);
  });
}

void TScanSourceList::Wait()
{
  if (Searching()) Finish(FSearch);
}

void TScanSourceList::Finish(std::uint64_t search)
{
  // A search that Wait already finished reports once more; that report is stale.
  if (search != FSearch || !Searching()) return;
  FWorker.join();
  FSources = std::move(FFound);
  FFound.clear();
  FKnown = true;
  emit Found();
}

} // namespace pv
