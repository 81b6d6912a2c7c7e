#pragma once
// Finds the cell settings dialog a test has opened.

#include "board/ui/DegitSettingsDialog.h"

#include <QApplication>

namespace mirtos::test {

inline DegitSettingsDialog *openDegitDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<DegitSettingsDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

} // namespace mirtos::test
