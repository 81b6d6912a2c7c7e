#pragma once
// "音声の調節": speed, pitch and volume of the announcements, the engine and
// its voice, and a button that speaks a sample sentence.

#include "sound/Speaker.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QSlider;

namespace mirtos {

class VoiceDialog : public QDialog {
    Q_OBJECT
public:
    VoiceDialog(const VoiceSettings &settings, Speaker *speaker, QWidget *owner);

    VoiceSettings settings() const;
    static QString sampleSentence();

    QSlider *rateSlider() const { return rate_; }
    QSlider *pitchSlider() const { return pitch_; }
    QSlider *volumeSlider() const { return volume_; }
    QComboBox *engineBox() const { return engine_; }
    QLineEdit *voiceEdit() const { return voice_; }

    // Speaks the sample sentence with the settings as they stand.
    void speakSample();

private:
    Speaker *speaker_;
    QSlider *rate_, *pitch_, *volume_;
    QComboBox *engine_;
    QLineEdit *voice_;
};

// Opens the dialog window-modal on `owner`; `accepted` gets the new
// settings when the user presses OK.
void ShowVoiceDlg(QWidget *owner, const VoiceSettings &settings, Speaker *speaker,
                  std::function<void(const VoiceSettings &)> accepted);

} // namespace mirtos
