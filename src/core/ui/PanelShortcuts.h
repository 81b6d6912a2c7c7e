#pragma once
// The keyboard on the board and on the control panel. Each key presses the
// panel control it stands for, so it takes the same command queue and is
// refused like the control when that is disabled. The keys are listed for
// the user by keyboardHelp() (PanelCommands.h).

#include <QObject>
#include <QPointer>

#include <vector>

class QKeyEvent;
class QWidget;

namespace mirtos {

class EntryWidgets;
class frmCtl;

class PanelShortcuts : public QObject {
    Q_OBJECT
public:
    PanelShortcuts(frmCtl &panel, EntryWidgets &entry, QObject *parent = nullptr);
    ~PanelShortcuts() override;

    // Keys pressed anywhere in `window` (the board or the panel) count.
    void install(QWidget *window);

    // One key press with `focus` holding the window's focus; false when the
    // key is no shortcut there and goes on to the focused control.
    bool handle(const QKeyEvent &key, QWidget *focus);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool inDigitList(QWidget *focus) const;

    frmCtl &panel_;
    EntryWidgets &entry_;
    std::vector<QPointer<QWidget>> windows_;
};

} // namespace mirtos
