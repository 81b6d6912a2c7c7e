#pragma once
// The keyboard on the board and on the control panel. Each key gives the
// command of the panel control it stands for, so it is refused exactly when
// that control is. The keys are listed for the user by keyboardHelp()
// (PanelCommands.h).

#include <QObject>
#include <QPointer>

#include <vector>

class QKeyEvent;
class QWidget;

namespace mirtos {

class CommandModel;
class EntryWidgets;
class frmCtl;

class PanelShortcuts : public QObject {
    Q_OBJECT
public:
    PanelShortcuts(CommandModel &model, frmCtl &panel, EntryWidgets &entry, QObject *parent = nullptr);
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

    CommandModel &model_;
    frmCtl &panel_;
    EntryWidgets &entry_;
    std::vector<QPointer<QWidget>> windows_;
};

} // namespace mirtos
