#include "app/OptionsControl.h"

#include "app/SideFiles.h"

#include "board/ui/Form1.h"
#include "core/CommandModel.h"
#include "core/FareTable.h"
#include "core/ui/frmCtl.h"

#include <QComboBox>
#include <QSignalBlocker>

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
    connect(dialog_.get(), &OptionsDialog::cancelled, this, &OptionsControl::cancelled);
    connect(dialog_.get(), &OptionsDialog::pluginLoaded, this, &OptionsControl::showPlugin);
    connect(dialog_.get(), &OptionsDialog::companiesReset, this, [this] {
        p_.panel.cboCorp()->clear();
        p_.panel.state().CorpIndex = -1;
    });
    connect(dialog_.get(), &OptionsDialog::remoteTokenRenewRequested, this, &OptionsControl::renewToken);
    dialog_->setRemoteOptions(remote_);
    dialog_->setFareKindOptions(fareKinds_);
    dialog_->setLanguageOptions(languages_);
}

void OptionsControl::setFareKinds(const FareKindOptions &fareKinds)
{
    fareKinds_ = fareKinds;
    if (dialog_)
        dialog_->setFareKindOptions(fareKinds_);
}

void OptionsControl::setLanguages(const LanguageOptions &languages)
{
    languages_ = languages;
    if (dialog_)
        dialog_->setLanguageOptions(languages_);
}

void OptionsControl::chooseLanguages(const LanguageOptions &languages)
{
    if (languages == languages_)
        return;
    setLanguages(languages);
    languagesChanged_ = true;
}

void OptionsControl::chooseFareKinds(const FareKindOptions &fareKinds)
{
    if (fareKinds == fareKinds_)
        return;
    setFareKinds(fareKinds);
    fareKindsChanged_ = true;
}

QString OptionsControl::ensureToken()
{
    if (remote_.token.isEmpty())
        renewToken();
    return remote_.token;
}

void OptionsControl::renewToken()
{
    remote_.token = RemoteOptions::newToken();
    remoteChanged_ = true;
    if (dialog_)
        dialog_->setRemoteToken(remote_.token);
    if (remoteTokenChanged)
        remoteTokenChanged(remote_.token);
}

void OptionsControl::setRemote(const RemoteOptions &remote)
{
    remote_ = remote;
    if (dialog_)
        dialog_->setRemoteOptions(remote_);
}

void OptionsControl::restore(const SideFiles &files)
{
    setRemote(files.loadRemoteOptions());
    p_.options.EnglishAnnouncements = files.loadAnnouncementOptions().english ? 1 : 0;
    setFareKinds(files.loadFareKindOptions());
    setLanguages(files.loadLanguageOptions());
    if (dialog_)
        dialog_->showOptions();
}

void OptionsControl::show(std::function<void()> closed)
{
    p_.board.setEnabled(false);
    p_.panel.setEnabled(false);
    p_.model.hold(box());
    closed_ = std::move(closed);
    announcementsAtOpen_ = {p_.options.EnglishAnnouncements != 0};
    // The record as it stands now, whoever changed it since.
    dialog_->showOptions();
    QComboBox *corp = p_.panel.cboCorp();
    panelOpening_ = {{}, corp->currentIndex(), p_.panel.state().CorpIndex, p_.panel.picPreview()->image()};
    for (int i = 0; i < corp->count(); ++i)
        panelOpening_.companies << corp->itemText(i);
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->open();
}

void OptionsControl::closedWithOk()
{
    if (dialog_->remoteOptions() != remote_) {
        remote_ = dialog_->remoteOptions();
        remoteChanged_ = true;
        if (remoteOptionsChanged)
            remoteOptionsChanged(remote_);
    }
    if (dialog_->fareKindOptions() != fareKinds_) {
        fareKinds_ = dialog_->fareKindOptions();
        fareKindsChanged_ = true;
        if (fareKindsChosen)
            fareKindsChosen(fareKinds_);
    }
    if (dialog_->languageOptions() != languages_) {
        languages_ = dialog_->languageOptions();
        languagesChanged_ = true;
        if (languagesChosen)
            languagesChosen(languages_);
    }
    if (const AnnouncementOptions now{p_.options.EnglishAnnouncements != 0};
        now.english != announcementsAtOpen_.english && announcementsChanged)
        announcementsChanged(now);
    closed();
}

void OptionsControl::cancelled()
{
    // The dialog has put its own part back; the panel's part is put back here.
    QComboBox *corp = p_.panel.cboCorp();
    {
        const QSignalBlocker quiet(corp);
        corp->clear();
        corp->addItems(panelOpening_.companies);
        corp->setCurrentIndex(panelOpening_.chosen);
    }
    p_.panel.state().CorpIndex = panelOpening_.corpIndex;
    PreviewPicture *preview = p_.panel.picPreview();
    if (preview->image().size() != panelOpening_.preview.size())
        preview->setPictureSize(panelOpening_.preview.size());
    preview->image() = panelOpening_.preview;
    preview->update();
    closed();
}

void OptionsControl::closed()
{
    p_.board.setEnabled(true);
    p_.panel.setEnabled(true);
    p_.model.release(box());
    // The stop name again, in whatever prefix mode the strip now holds.
    ChimeiCtl_C2 *strip = p_.board.ChimeiCtl();
    strip->SetChimei(QString());
    const int row = p_.route.CurRow + 1;
    strip->SetChimei(FareTable::contains(row) ? p_.route.Table.row(row).StopName : QString());
    if (auto done = std::move(closed_))
        done();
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
