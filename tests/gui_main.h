#pragma once
// Shared by the GUI test programs: the browser is never started; the last URL the program
// asked to open is kept for the tests instead.
#include <functional>

#include <QObject>
#include <QUrl>
#include <QWidget>

namespace pv {

QUrl LastOpenedUrl();
void ForgetOpenedUrl();

// Runs answer on the next modal dialog as soon as it shows. The waiting timer belongs to owner
// (so none outlives its test) or, without one, to itself.
void AnswerNextModal(QObject* owner, std::function<void(QWidget*)> answer);

} // namespace pv
