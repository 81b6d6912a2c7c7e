/*
 * Builds a small form from a cell's digit count and a set of display rules, and turns the form
 * back into rules on request. openCellSettings is the non-blocking way in: it makes the dialog,
 * opens it and reports through a callback once the dialog finishes. setRules fills the widgets and
 * rules() reads them, so the widgets hold the edited state.
 */
#include "board/ui/DegitSettingsDialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace mirtos {

QString DegitSettingsDialog::zeroModeText(int mode)
{
    switch (mode) {
    case 0: return QStringLiteral("0: 0 と空欄は何も表示しない");
    case 1: return QStringLiteral("1: 0 と空欄は「0」と表示する");
    case 2: return QStringLiteral("2: -1 は「0」と表示し、0 は何も表示しない");
    case 3: return QStringLiteral("3: -1・0・空欄はすべて「0」と表示する");
    default: return {};
    }
}

DegitSettingsDialog::DegitSettingsDialog(std::int16_t keta, const DegitRules &rules, QWidget *parent)
    : QDialog(parent), zeroModes_(new QButtonGroup(this)), shift_(new QSpinBox(this)), fillZero_(new QSpinBox(this))
{
    setWindowTitle(QStringLiteral("表示セルの設定"));

    auto *zeroBox = new QGroupBox(QStringLiteral("ゼロの表示"), this);
    auto *zeroLayout = new QVBoxLayout(zeroBox);
    for (int mode = 0; mode <= 3; ++mode) {
        auto *button = new QRadioButton(zeroModeText(mode), zeroBox);
        zeroModes_->addButton(button, mode);
        zeroLayout->addWidget(button);
    }

    // The limits follow the digit count: with keta 3, the shift runs from 0 to 2 and the fill from
    // 0 to 3. qMax keeps the upper limit at 0 when keta is 0 or less. setRules has to come after
    // this, because a spin box cuts a value to its current range.
    shift_->setRange(0, qMax(0, keta - 1));
    fillZero_->setRange(0, qMax<int>(0, keta));
    fillZero_->setSpecialValueText(QStringLiteral("しない"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("左へ寄せる桁数:"), shift_);
    form->addRow(QStringLiteral("ゼロで埋める桁数:"), fillZero_);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("表示桁数: %1").arg(keta), this));
    layout->addWidget(zeroBox);
    layout->addLayout(form);
    layout->addWidget(buttons);

    setRules(rules);
}

DegitRules DegitSettingsDialog::rules() const
{
    // checkedId gives -1 while no button is checked; qMax turns that into mode 0.
    return {static_cast<std::int16_t>(qMax(0, zeroModes_->checkedId())), static_cast<std::int16_t>(shift_->value()),
            static_cast<std::int16_t>(fillZero_->value())};
}

void DegitSettingsDialog::setRules(const DegitRules &rules)
{
    // Out-of-range stored rules open as the nearest rule the dialog offers.
    if (auto *b = zeroModes_->button(qBound(0, static_cast<int>(rules.zeroMode), 3)))
        b->setChecked(true);
    shift_->setValue(rules.shift);
    fillZero_->setValue(rules.fillZero);
}

void openCellSettings(QWidget *owner, std::int16_t keta, const DegitRules &rules, DegitDialogDone done)
{
    auto *dialog = new DegitSettingsDialog(keta, rules, owner ? owner->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The lambda keeps its own copy of the starting rules, so a cancel hands them back without the
    // edits. WA_DeleteOnClose deletes through the event loop, so the dialog can still be read
    // here.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, rules, done = std::move(done)](int result) {
        if (done)
            done(result == QDialog::Accepted ? 1 : 0, result == QDialog::Accepted ? dialog->rules() : rules);
    });
    dialog->open();
}

} // namespace mirtos

#include "moc_DegitSettingsDialog.cpp"
