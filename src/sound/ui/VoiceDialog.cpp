/*
 * Lets the user adjust the voice settings, hear them and accept or discard them. The widgets hold
 * the edited values, and settings() reads them afresh for each sample and again on OK. A sample
 * configures the caller's Speaker with values not yet accepted, so the handler in ShowVoiceDlg()
 * configures it with the original settings when the dialog is rejected.
 */
#include "sound/ui/VoiceDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace mirtos {

namespace {

QSlider *slider(int lo, int hi, int value, QWidget *parent)
{
    auto *s = new QSlider(Qt::Horizontal, parent);
    // The range must come before the value: a new slider spans 0 to 99, so a rate of 175 set first
    // would be cut to 99.
    s->setRange(lo, hi);
    s->setValue(value);
    s->setMinimumWidth(200);
    return s;
}

} // namespace

QString VoiceDialog::sampleSentence()
{
    return QStringLiteral("次は、市役所前です。お降りの方はお知らせください。");
}

VoiceDialog::VoiceDialog(const VoiceSettings &settings, Speaker *speaker, QWidget *owner)
    : QDialog(owner), speaker_(speaker)
{
    setWindowTitle(QStringLiteral("音声の調節"));
    const VoiceSettings s = settings.clamped();
    rate_ = slider(80, 450, s.rate, this);
    pitch_ = slider(0, 100, s.pitch, this);
    volume_ = slider(0, 200, s.volume, this);
    engine_ = new QComboBox(this);
    engine_->addItem(QStringLiteral("eSpeak NG"), QStringLiteral("espeak-ng"));
    engine_->addItem(QStringLiteral("Open JTalk"), QStringLiteral("open_jtalk"));
    // findData() gives -1 for an engine not in the list; qMax turns that into 0, eSpeak NG.
    engine_->setCurrentIndex(qMax(0, engine_->findData(s.engine)));
    // One text field serves both engines. An unknown engine shows s.voice, which agrees with the
    // fallback to eSpeak NG above.
    voice_ = new QLineEdit(s.engine == u"open_jtalk" ? s.htsVoice : s.voice, this);
    voice_->setPlaceholderText(QStringLiteral("ja (Open JTalk では .htsvoice ファイル)"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("話す速さ:"), rate_);
    form->addRow(QStringLiteral("声の高さ:"), pitch_);
    form->addRow(QStringLiteral("音量:"), volume_);
    form->addRow(QStringLiteral("音声エンジン:"), engine_);
    form->addRow(QStringLiteral("声:"), voice_);

    auto *test = new QPushButton(QStringLiteral("試しに話す"), this);
    connect(test, &QPushButton::clicked, this, &VoiceDialog::speakSample);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    // The form was created without a parent; adding it here makes this layout its owner.
    layout->addLayout(form);
    layout->addWidget(test);
    layout->addWidget(buttons);
}

VoiceSettings VoiceDialog::settings() const
{
    VoiceSettings s;
    s.rate = rate_->value();
    s.pitch = pitch_->value();
    s.volume = volume_->value();
    s.engine = engine_->currentData().toString();
    // An empty voice becomes "ja" for eSpeak NG, but an empty Open JTalk path stays empty.
    if (s.engine == u"open_jtalk")
        s.htsVoice = voice_->text();
    else
        s.voice = voice_->text().isEmpty() ? QStringLiteral("ja") : voice_->text();
    return s;
}

void VoiceDialog::speakSample()
{
    if (!speaker_)
        return;
    speaker_->configure(settings());
    speaker_->speak(sampleSentence());
    if (speaker_->status() == -1)
        speaker_->stop();
}

void ShowVoiceDlg(QWidget *owner, const VoiceSettings &settings, Speaker *speaker,
                  std::function<void(const VoiceSettings &)> accepted)
{
    // open() returns at once and the dialog deletes itself after closing, so the caller's speaker
    // must outlive it. The lambda copies `settings` because the reference may be gone by the time
    // the user answers.
    auto *dialog = new VoiceDialog(settings, speaker, owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, speaker, settings, accepted = std::move(accepted)](int result) {
                         // Escape and the window's close button also arrive here as a rejection.
                         if (result == QDialog::Accepted) {
                             if (accepted)
                                 accepted(dialog->settings());
                         } else if (speaker) {
                             speaker->configure(settings); // the sample may have changed it
                         }
                     });
    dialog->open();
}

} // namespace mirtos

#include "moc_VoiceDialog.cpp"
