#include "core/ui/EntryWidgets.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

namespace mirtos {

EntryWidgets::EntryWidgets(QFrame *listFrame, QFrame *keypadFrame, QFrame *scrollBox, QObject *parent)
    : QObject(parent), frames_{listFrame, keypadFrame}
{
    Q_UNUSED(scrollBox);
}

QString EntryWidgets::routeListDigits() const
{
    return {};
}

QString EntryWidgets::sectionListDigits() const
{
    return {};
}

void EntryWidgets::shapeKeys() {}

bool EntryWidgets::eventFilter(QObject *watched, QEvent *event)
{
    return QObject::eventFilter(watched, event);
}

} // namespace mirtos
