#include "app/ShutdownSequence.h"

#include "app/LiveRecorder.h"
#include "app/OptionsControl.h"
#include "app/SideFiles.h"
#include "base/MessageService.h"
#include "board/ui/Form1.h"
#include "core/CommandModel.h"
#include "core/TripDrive.h"
#include "core/ui/frmCtl.h"
#include "sound/SoundPlayer.h"

namespace mirtos {

ShutdownSequence::ShutdownSequence(Parts parts, QObject *parent) : QObject(parent), p_(std::move(parts)) {}

void ShutdownSequence::request()
{
    if (asking_ || closing_)
        return;
    asking_ = true;
    Message question{
        MessageKind::Question, QStringLiteral("ミルトスの終了確認"), QStringLiteral("ミルトスを終了しますか？"), {}};
    messages().show(question, [this](MessageAnswer answer) {
        asking_ = false;
        if (answer == MessageAnswer::Yes)
            begin();
    });
}

void ShutdownSequence::now()
{
    if (!closing_)
        begin();
}

void ShutdownSequence::begin()
{
    closing_ = true;
    p_.model.refresh(); // every command is refused from now on
    // A recording is finished before anything else ends.
    p_.live.stop([this] { steps(); });
}

void ShutdownSequence::steps()
{
    p_.drive.stop();
    p_.board.ChimeiCtl()->SetChimei(QString());
    p_.player.CloseAllSnd();
    if (p_.releaseSpeech)
        p_.releaseSpeech();
    const std::optional<RemoteOptions> remote =
        p_.options.remoteChanged() ? std::optional(p_.options.remote()) : std::nullopt;
    p_.sideFiles.save(p_.board.view(), remote, [this] {
        if (p_.saveSettings)
            p_.saveSettings([this] { finish(); });
        else
            finish();
    });
}

void ShutdownSequence::finish()
{
    p_.panel.hide();
    p_.board.hide();
    if (p_.hideOthers)
        p_.hideOthers();
    Q_EMIT ended();
}

} // namespace mirtos

#include "moc_ShutdownSequence.cpp"
