#pragma once
// The version box: the program's own modal box with a multi-line text.

#include <QString>

#include <functional>

class QWidget;

namespace mirtos {

// The box's text for this program name, its version and this year.
QString versionBoxText(const QString &programName);

// Opens the box window-modal on `owner`, without waiting; `closed` runs when
// the user closes it.
void showVersionBox(QWidget *owner, const QString &text, std::function<void()> closed);

} // namespace mirtos
