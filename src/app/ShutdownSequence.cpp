#include "app/ShutdownSequence.h"

#include "app/LiveRecorder.h"
#include "app/OptionsControl.h"
#include "app/SideFiles.h"
#include "board/ui/Form1.h"
#include "core/CommandModel.h"
#include "core/TripDrive.h"
#include "core/ui/frmCtl.h"
#include "sound/SoundPlayer.h"

#include <QRegularExpression>
#include <QStringList>

#include <cstdio>
#include <vector>

namespace mirtos {

// The message service while the end runs. Asked for by the user, a box
// waits for the user as ever; without asking, or once the end is told to
// wait for nobody, each message is said instead and its answer given at
// once. A box still open then stays on the screen unheeded.
class ShutdownSequence::EndMessages final : public MessageService {
public:
    explicit EndMessages(ShutdownSequence &end)
        : end_(end), state_(std::make_shared<State>()), boxes_(messages()), installedBefore_(setMessageService(this))
    {}
    ~EndMessages() override { restore(); }
    EndMessages(const EndMessages &) = delete;
    EndMessages &operator=(const EndMessages &) = delete;

    void show(const Message &message, std::function<void(MessageAnswer)> done) override
    {
        if (end_.unattended_) {
            end_.say(message);
            if (done)
                done(answerUnasked(message));
            return;
        }
        const unsigned long serial = ++state_->serial;
        state_->waiting.push_back({serial, message, std::move(done)});
        boxes_.show(message, [state = std::weak_ptr<State>(state_), serial](MessageAnswer answer) {
            const std::shared_ptr<State> s = state.lock();
            if (!s)
                return;
            for (auto it = s->waiting.begin(); it != s->waiting.end(); ++it) {
                if (it->serial != serial)
                    continue;
                std::function<void(MessageAnswer)> answered = std::move(it->done);
                s->waiting.erase(it);
                if (answered)
                    answered(answer);
                return;
            }
        });
    }

    // The boxes waiting are said, and answered as nobody would; the end
    // goes on from there (this object stays until the sequence goes).
    void stopWaiting()
    {
        std::vector<Waiting> waiting;
        waiting.swap(state_->waiting);
        for (Waiting &w : waiting) {
            end_.say(w.message);
            if (w.done)
                w.done(answerUnasked(w.message));
        }
    }

    // The service in force before, back in force; nothing more waits.
    void restore()
    {
        state_->waiting.clear();
        if (&messages() == this)
            setMessageService(installedBefore_);
    }

private:
    struct Waiting {
        unsigned long serial;
        Message message;
        std::function<void(MessageAnswer)> done;
    };
    struct State {
        unsigned long serial = 0;
        std::vector<Waiting> waiting;
    };
    static MessageAnswer answerUnasked(const Message &message)
    {
        return message.kind == MessageKind::Question ? MessageAnswer::No : MessageAnswer::Ok;
    }

    ShutdownSequence &end_;
    std::shared_ptr<State> state_;
    MessageService &boxes_;
    MessageService *installedBefore_;
};

ShutdownSequence::ShutdownSequence(Parts parts, QObject *parent) : QObject(parent), p_(std::move(parts))
{
    tell = [](const QString &line) {
        const QByteArray bytes = (QStringLiteral("mirtos: ") + line).toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
        std::fflush(stderr);
    };
}

ShutdownSequence::~ShutdownSequence() = default;

void ShutdownSequence::request()
{
    if (asking_ || closing_)
        return;
    asking_ = true;
    Message question{
        MessageKind::Question, QStringLiteral("ミルトスの終了確認"), QStringLiteral("ミルトスを終了しますか？"), {}};
    messages().show(question, [this](MessageAnswer answer) {
        asking_ = false;
        if (answer == MessageAnswer::Yes && !closing_) // a signal may have ended it meanwhile
            begin();
    });
}

void ShutdownSequence::now()
{
    if (unattended_)
        return;
    unattended_ = true;
    if (!closing_)
        return begin();
    if (messages_)
        messages_->stopWaiting();
}

void ShutdownSequence::say(const Message &message)
{
    if (!tell)
        return;
    QStringList lines = message.text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts);
    if (!message.details.isEmpty())
        lines << message.details;
    tell(lines.join(u' '));
}

void ShutdownSequence::begin()
{
    closing_ = true;
    messages_ = std::make_unique<EndMessages>(*this);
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
    const std::optional<FareKindOptions> fareKinds =
        p_.options.fareKindsChanged() ? std::optional(p_.options.fareKinds()) : std::nullopt;
    // Written only once changed, as the fare kinds'.
    if (p_.options.languagesChanged())
        p_.sideFiles.saveLanguageOptions(p_.options.languages());
    p_.sideFiles.save(p_.board.view(), remote, fareKinds, [this](bool sideSaved) {
        saveFailed_ = saveFailed_ || !sideSaved;
        saveRecordOptions();
    });
}

void ShutdownSequence::saveRecordOptions()
{
    // Written only once changed, as the remote's.
    if (!p_.live.optionsChanged())
        return saveMain();
    p_.sideFiles.saveRecordOptions(p_.live.options(), [this](bool saved) {
        saveFailed_ = saveFailed_ || !saved;
        saveMain();
    });
}

void ShutdownSequence::saveMain()
{
    if (!p_.saveSettings)
        return finish();
    p_.saveSettings([this](bool saved) {
        saveFailed_ = saveFailed_ || !saved;
        finish();
    });
}

void ShutdownSequence::finish()
{
    if (unattended_ && saveFailed_ && tell)
        tell(QStringLiteral("保存できなかった設定があるため、終了コード %1 で終了します。").arg(kSaveFailed));
    // The object stays: a box left open may still answer, to nobody.
    messages_->restore();
    p_.panel.hide();
    p_.board.hide();
    if (p_.hideOthers)
        p_.hideOthers();
    Q_EMIT ended();
}

} // namespace mirtos

#include "moc_ShutdownSequence.cpp"
