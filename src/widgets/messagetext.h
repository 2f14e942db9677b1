#pragma once
// Texts for message boxes that may hold names from outside (a disc, an album file): a NUL would
// end the shown text there, and a name of thousands of characters would make a screen-wide box.
#include <string_view>

#include <QMessageBox>
#include <QString>

namespace pv {

// text (UTF-8) with control characters shown as U+FFFD and each over-long line cut in its
// middle, so that its start and its end (a file's extension) stay readable.
QString MessageText(std::string_view text);

// A modal box showing MessageText(text) as plain text: markup in a name from outside is shown
// as typed, never drawn or followed.
QMessageBox::StandardButton ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                        std::string_view text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);

} // namespace pv
