#pragma once
// The per-cell settings dialog: how a digit cell shows zero, how far its
// value moves left, and how many digits it fills with leading zeros.

#include <QDialog>

#include <cstdint>
#include <functional>

class QButtonGroup;
class QSpinBox;

namespace mirtos {

struct DegitRules {
    std::int16_t zeroMode = 0;
    std::int16_t shift = 0;
    std::int16_t fillZero = 0;
};

class DegitSettingsDialog : public QDialog {
    Q_OBJECT
public:
    DegitSettingsDialog(std::int16_t keta, const DegitRules &rules, QWidget *parent = nullptr);

    DegitRules rules() const;
    void setRules(const DegitRules &rules);

    QButtonGroup *zeroModeGroup() const { return zeroModes_; }
    QSpinBox *shiftBox() const { return shift_; }
    QSpinBox *fillZeroBox() const { return fillZero_; }

    // One line per zero mode, saying what the rule does.
    static QString zeroModeText(int mode);

private:
    QButtonGroup *zeroModes_;
    QSpinBox *shift_;
    QSpinBox *fillZero_;
};

// Opens the dialog for a cell of `keta` positions with its current rules,
// window-modal on `owner`, without waiting. `done` gets 1 and the edited
// rules when confirmed, 0 and the rules as they were when cancelled.
using DegitDialogDone = std::function<void(int result, const DegitRules &rules)>;
void openCellSettings(QWidget *owner, std::int16_t keta, const DegitRules &rules, DegitDialogDone done);

} // namespace mirtos
