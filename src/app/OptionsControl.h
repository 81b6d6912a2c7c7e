#pragma once
// The options dialog as the program runs it: made hidden at start-up, with
// its choosers and the panel's company list tied to it; 「設定...」 opens it
// over a held board and panel; 「OK」 lets them go, draws the stop name
// again and tells a change of the remote control's options; 「キャンセル」
// lets them go too, with the panel's company list and ticket preview as they
// were when the dialog opened.

#include "base/OleColor.h"
#include "settings/AnnouncementOptions.h"
#include "settings/FareKindOptions.h"
#include "settings/LanguageOptions.h"
#include "settings/Options.h"
#include "settings/RemoteOptions.h"
#include "settings/ui/OptionsDialog.h"

#include <QImage>
#include <QObject>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

namespace mirtos {

class CommandModel;
class Form1;
class frmCtl;
class RouteState;
class SideFiles;

class OptionsControl : public QObject {
    Q_OBJECT
public:
    struct Parts {
        Options &options;
        std::array<OleColor, 17> &custColors;
        Form1 &board;
        frmCtl &panel;
        CommandModel &model;
        const RouteState &route;
    };
    explicit OptionsControl(const Parts &parts, QObject *parent = nullptr);
    ~OptionsControl() override;

    // Makes the dialog (before any option default is written).
    void create();
    // The options kept beside the settings file, as saved: the remote
    // control's, the announcements', the fare kinds' and the languages';
    // the dialog shows them.
    void restore(const SideFiles &files);
    OptionsDialog *dialog() { return dialog_.get(); }
    // Opens the dialog; `closed` runs once it has closed.
    void show(std::function<void()> closed = {});

    // The options onto the board (the dialog's SetProp).
    std::function<void()> applyOptions;

    // The remote control's options as saved, and whether 「OK」 changed them.
    const RemoteOptions &remote() const { return remote_; }
    void setRemote(const RemoteOptions &remote);
    bool remoteChanged() const { return remoteChanged_; }
    // Told when 「OK」 leaves them changed, with the new ones.
    std::function<void(const RemoteOptions &)> remoteOptionsChanged;
    // The API token, made first when there is none yet.
    QString ensureToken();
    // A new API token in place of the old one, at once, dialog open or not
    // (its 「トークンを作り直す」 comes here); told to remoteTokenChanged.
    void renewToken();
    std::function<void(const QString &)> remoteTokenChanged;

    // The kinds of fare turned on and their seconds, as saved, and whether
    // 「OK」 or a command changed them; a command's choice goes into the
    // dialog too.
    const FareKindOptions &fareKinds() const { return fareKinds_; }
    void setFareKinds(const FareKindOptions &fareKinds);
    void chooseFareKinds(const FareKindOptions &fareKinds);
    bool fareKindsChanged() const { return fareKindsChanged_; }
    // Told when 「OK」 leaves them changed, with the new ones.
    std::function<void(const FareKindOptions &)> fareKindsChosen;
    // The strip's languages and their seconds, the same way.
    const LanguageOptions &languages() const { return languages_; }
    void setLanguages(const LanguageOptions &languages);
    void chooseLanguages(const LanguageOptions &languages);
    bool languagesChanged() const { return languagesChanged_; }
    // Told when 「OK」 leaves them changed, with the new ones.
    std::function<void(const LanguageOptions &)> languagesChosen;
    // The announcements' options, kept in a file of their own: told when
    // 「OK」 leaves them changed (a command line's choice for the run stays
    // unsaved while the dialog leaves it as it was).
    std::function<void(const AnnouncementOptions &)> announcementsChanged;

private:
    void closedWithOk();
    void cancelled();
    // The board and panel let go, the stop name drawn again, `closed` run.
    void closed();
    // A loaded ticket plug-in: the preview picture's size and the companies
    // added to the panel's list.
    void showPlugin(QSize pictureSize, const QStringList &companies);

    Parts p_;
    std::unique_ptr<OptionsDialog> dialog_;
    std::function<void()> closed_;
    // What the dialog's plug-in page may change on the panel, as it was
    // when the dialog opened.
    struct PanelOpening {
        QStringList companies;
        int chosen = -1;
        std::int16_t corpIndex = -1;
        QImage preview;
    };
    PanelOpening panelOpening_;
    RemoteOptions remote_;
    bool remoteChanged_ = false;
    FareKindOptions fareKinds_;
    bool fareKindsChanged_ = false;
    LanguageOptions languages_;
    bool languagesChanged_ = false;
    AnnouncementOptions announcementsAtOpen_;
};

} // namespace mirtos
