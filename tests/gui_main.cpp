// GoogleTest main for GUI tests: one QApplication on the offscreen platform for all tests.
#include <QApplication>
#include <QDesktopServices>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include "gui_main.h"

namespace pv {
namespace {

// Qt calls a URL handler by slot name, so this has to be a QObject with Open as a slot. Being
// declared in a .cpp file, it needs the .moc include at the end.
class TUrlCatcher : public QObject {
  Q_OBJECT
public:
  QUrl Last;
public slots:
  void Open(const QUrl& url) { Last = url; }
};

// Points at a local of main; null until main sets it, so the two functions below work only while
// tests run.
TUrlCatcher* Catcher = nullptr;

} // namespace

QUrl LastOpenedUrl() { return Catcher->Last; }
void ForgetOpenedUrl() { Catcher->Last = QUrl(); }

void AnswerNextModal(QObject* owner, std::function<void(QWidget*)> answer)
{
  auto* timer = new QTimer(owner);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
    QWidget* dialog = QApplication::activeModalWidget();
    // No dialog yet: the timer keeps running and looks again 5 ms later.
    if (!dialog) return;
    // Stopped before answering, since answer may run an event loop in which the timer would fire
    // again. deleteLater is used because the timer is still emitting its signal.
    timer->stop();
    timer->deleteLater();
    answer(dialog);
  });
  timer->start(5);
}

} // namespace pv

int main(int argc, char** argv)
{
  // Must come before QApplication, which picks its platform when constructed. A value already set
  // is kept, so tests can also run on a real display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  pv::TUrlCatcher catcher;
  pv::Catcher = &catcher;
  for (const char* scheme : {"file", "http", "https"})
    QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "Open");
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  // The handlers go before catcher is destroyed, so Qt keeps no pointer to it.
  for (const char* scheme : {"file", "http", "https"})
    QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
  return result;
}

#include "gui_main.moc"
