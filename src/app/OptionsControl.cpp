#include "app/OptionsControl.h"

#include "board/ui/Form1.h"
#include "core/CommandModel.h"
#include "core/FareTable.h"
#include "core/ui/frmCtl.h"

#include <QComboBox>

namespace mirtos {

namespace {

QString box()
{
    return QStringLiteral("設定");
}

} // namespace

OptionsControl::OptionsControl(const Parts &parts, QObject *parent) : QObject(parent), p_(parts) {}

OptionsControl::~OptionsControl() = default;

void OptionsControl::create()
{
    dialog_ = std::make_unique<OptionsDialog>(p_.options, p_.custColors);
    dialog_->setChoosers(OptionChoosers::standard());
    dialog_->SetProp = [this] {
        if (applyOptions)
            applyOptions();
    };
    connect(dialog_.get(), &OptionsDialog::closedWithOk, this, &OptionsControl::closedWithOk);
    connect(dialog_.get(), &OptionsDialog::pluginLoaded, this, &OptionsControl::showPlugin);
    connect(dialog_.get(), &OptionsDialog::companiesReset, this, [this] {
        p_.panel.cboCorp()->clear();
        p_.panel.state().CorpIndex = -1;
    });
    dialog_->setRemoteOptions(remote_);
}

void OptionsControl::setRemote(const RemoteOptions &remote)
{
    remote_ = remote;
    if (dialog_)
        dialog_->setRemoteOptions(remote_);
}

void OptionsControl::show(std::function<void()> closed)
{
    p_.board.setEnabled(false);
    p_.panel.setEnabled(false);
    p_.model.hold(box());
    closed_ = std::move(closed);
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->open();
}

void OptionsControl::closedWithOk()
{
    p_.board.setEnabled(true);
    p_.panel.setEnabled(true);
    p_.model.release(box());
    // The stop name again, in whatever prefix mode the strip now holds.
    ChimeiCtl_C2 *strip = p_.board.ChimeiCtl();
    strip->SetChimei(QString());
    const int row = p_.route.CurRow + 1;
    strip->SetChimei(FareTable::contains(row) ? p_.route.Table.row(row).StopName : QString());
    if (dialog_->remoteOptions() != remote_) {
        remote_ = dialog_->remoteOptions();
        remoteChanged_ = true;
        if (remoteOptionsChanged)
            remoteOptionsChanged(remote_);
    }
    if (auto closed = std::move(closed_))
        closed();
}

void OptionsControl::showPlugin(QSize pictureSize, const QStringList &companies)
{
    p_.panel.picPreview()->setPictureSize(pictureSize);
    if (!companies.isEmpty()) {
        // Filling a list chooses nothing: the user picks a company.
        const int chosen = p_.panel.cboCorp()->currentIndex();
        p_.panel.cboCorp()->addItems(companies);
        p_.panel.cboCorp()->setCurrentIndex(chosen);
    }
}

} // namespace mirtos

#include "moc_OptionsControl.cpp"
