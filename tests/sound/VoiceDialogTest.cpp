#include "sound/ui/VoiceDialog.h"

#include "../QtPrinters.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

class RecordingSpeaker final : public Speaker {
public:
    bool available() const override { return true; }
    void speak(const QString &text) override { spoken << text; }
    void stop() override {}
    int status() const override { return 0; }
    bool speaking() const override { return false; }
    void configure(const VoiceSettings &s) override { last = s; }
    QStringList spoken;
    VoiceSettings last;
};

TEST(VoiceSettingsFile, SavesLoadsAndClamps)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mirtos.voice.ini"));
    VoiceSettings s;
    EXPECT_FALSE(s.load(path)) << "no file: the values stay";
    EXPECT_EQ(s, VoiceSettings{});
    s.rate = 220;
    s.pitch = 70;
    s.engine = QStringLiteral("open_jtalk");
    s.htsVoice = QStringLiteral("/voices/女性.htsvoice");
    ASSERT_TRUE(s.save(path));
    VoiceSettings back;
    ASSERT_TRUE(back.load(path));
    EXPECT_EQ(back, s);
    VoiceSettings wild;
    wild.rate = 9999;
    wild.volume = -3;
    EXPECT_EQ(wild.clamped().rate, 450);
    EXPECT_EQ(wild.clamped().volume, 0);
}

TEST(VoiceDialogTest, ShowsTheSettingsAndTheSampleUsesWhatIsShown)
{
    VoiceSettings s;
    s.rate = 200;
    RecordingSpeaker speaker;
    VoiceDialog dialog(s, &speaker, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("音声の調節"));
    EXPECT_EQ(dialog.rateSlider()->value(), 200);
    dialog.pitchSlider()->setValue(80);
    dialog.speakSample();
    EXPECT_EQ(speaker.spoken, QStringList{VoiceDialog::sampleSentence()});
    EXPECT_EQ(speaker.last.pitch, 80);
    EXPECT_EQ(dialog.settings().rate, 200);
    dialog.engineBox()->setCurrentIndex(1);
    dialog.voiceEdit()->setText(QStringLiteral("/v.htsvoice"));
    EXPECT_EQ(dialog.settings().engine, QStringLiteral("open_jtalk"));
    EXPECT_EQ(dialog.settings().htsVoice, QStringLiteral("/v.htsvoice"));
}

} // namespace
} // namespace mirtos
