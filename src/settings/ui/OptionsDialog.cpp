#include "settings/ui/OptionsDialog.h"

namespace mirtos {

struct OptionsDialog::Ui {};

OptionChoosers OptionChoosers::standard()
{
    return {};
}

OptionsDialog::OptionsDialog(Options &options, std::array<OleColor, 17> &custColors, QWidget *parent)
    : QDialog(parent), options_(options), custColors_(custColors), ui_(std::make_unique<Ui>())
{
}

OptionsDialog::~OptionsDialog() = default;

void OptionsDialog::showOptions() {}
void OptionsDialog::showPage(int) {}
int OptionsDialog::currentPage() const
{
    return 0;
}
QPushButton *OptionsDialog::pageSelector(int) const
{
    return nullptr;
}
QPushButton *OptionsDialog::okButton() const
{
    return nullptr;
}
QWidget *OptionsDialog::page(int) const
{
    return nullptr;
}
QWidget *OptionsDialog::control(const QString &) const
{
    return nullptr;
}
K_Degit *OptionsDialog::previewCell() const
{
    return nullptr;
}
QString OptionsDialog::dateField(const QDate &date)
{
    return Options::dateText(date);
}
QStringList OptionsDialog::styleEntries()
{
    return {};
}

} // namespace mirtos
