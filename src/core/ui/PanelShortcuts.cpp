#include "core/ui/PanelShortcuts.h"

#include "core/CommandModel.h"
#include "core/ui/EntryWidgets.h"
#include "core/ui/frmCtl.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>

namespace mirtos {

PanelShortcuts::PanelShortcuts(CommandModel &model, frmCtl &panel, EntryWidgets &entry, QObject *parent)
    : QObject(parent), model_(model), panel_(panel), entry_(entry)
{
    // Seen before the focused control, so that Space or Enter on a focused
    // button still means its shortcut.
    qApp->installEventFilter(this);
}

PanelShortcuts::~PanelShortcuts()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void PanelShortcuts::install(QWidget *window)
{
    windows_.emplace_back(window);
}

bool PanelShortcuts::inDigitList(QWidget *focus) const
{
    for (int i = 0; i < 5; ++i)
        if (focus == entry_.routeList(i))
            return true;
    for (int i = 0; i < 3; ++i)
        if (focus == entry_.sectionList(i))
            return true;
    return false;
}

bool PanelShortcuts::handle(const QKeyEvent &key, QWidget *focus)
{
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    const int k = key.key();
    // Stepping repeats while its key is held; the other keys act once and
    // swallow their repeats.
    const bool once = !key.isAutoRepeat();
    const auto press = [this, once](CommandId id, bool repeats = false) {
        if (once || repeats)
            model_.trigger(id); // nothing while refused
        return true;
    };
    const auto type = [this, once](int entryKey) {
        if (once && model_.enabled(CommandId::EntryKey))
            entry_.typeKey(entryKey);
        return true;
    };
    if (mods == Qt::ControlModifier)
        return k >= Qt::Key_1 && k <= Qt::Key_3 && press(backlightCommand(k - Qt::Key_1));
    if (mods != Qt::NoModifier)
        return false;
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return type(k - Qt::Key_0);
    switch (k) {
    case Qt::Key_Right:
    case Qt::Key_PageDown: return press(CommandId::StepForward, true);
    case Qt::Key_Left:
    case Qt::Key_PageUp: return press(CommandId::StepBack, true);
    // Down and Up are a digit list's own while it has the focus.
    case Qt::Key_Down: return !inDigitList(focus) && press(CommandId::StepForward, true);
    case Qt::Key_Up: return !inDigitList(focus) && press(CommandId::StepBack, true);
    case Qt::Key_R: return type(10);
    case Qt::Key_S: return type(11);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (once) {
            CommandArgs args;
            args.source = entry_.front();
            model_.trigger(CommandId::RouteSet, args);
        }
        return true;
    case Qt::Key_Space: return press(CommandId::TapeNext);
    case Qt::Key_Backspace: return press(CommandId::TapeBack);
    case Qt::Key_Escape: return press(CommandId::TapeStop);
    case Qt::Key_B: return press(CommandId::Blank);
    case Qt::Key_N: return press(CommandId::LateNight);
    case Qt::Key_K: return press(CommandId::FareKind);
    case Qt::Key_L: return press(CommandId::Languages);
    case Qt::Key_F5:
        if (once)
            panel_.driveAction()->trigger();
        return true;
    default: return false;
    }
}

bool PanelShortcuts::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    QWidget *window = static_cast<QWidget *>(watched)->window();
    const auto *key = static_cast<QKeyEvent *>(event);
    // Esc on a full-screen window leaves full screen: the window's own key.
    if (key->key() == Qt::Key_Escape && window->isFullScreen())
        return false;
    for (const QPointer<QWidget> &w : windows_)
        if (w == window)
            return handle(*key, window->focusWidget());
    return false;
}

} // namespace mirtos

#include "moc_PanelShortcuts.cpp"
