#include "sound/ui/VoiceDialog.h"

#include "../QtPrinters.h"
#include "../TestSupport.h"

#include <QDir>
#include <QFile>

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

TEST(VoiceSettingsFile, TextsComeBackAsTheyWere)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mirtos.voice.ini"));
    VoiceSettings s;
    s.engine = QStringLiteral("  open jtalk ; x=y  ");
    s.voice = QStringLiteral("C:\\voices\\\"a\", b,c");
    s.htsVoice = QStringLiteral("@Variant(\\0\\0)");
    ASSERT_TRUE(s.save(path));
    VoiceSettings back;
    ASSERT_TRUE(back.load(path));
    EXPECT_EQ(back.engine, s.engine);
    EXPECT_EQ(back.voice, s.voice);
    EXPECT_EQ(back.htsVoice, s.htsVoice);
}

// A failed save keeps the voice the user had and says so; the old file is
// never removed before the new one is in place.
TEST(VoiceSettingsFile, AFailedSaveKeepsTheOldFileAndSaysSo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mirtos.voice.ini"));
    VoiceSettings old;
    old.rate = 300;
    ASSERT_TRUE(old.save(path));
    VoiceSettings chosen;
    chosen.rate = 100;
    for (const auto step :
         {test::FailingFileWrites::Open, test::FailingFileWrites::Flush, test::FailingFileWrites::Commit}) {
        SCOPED_TRACE(step);
        test::RecordingMessages messages;
        test::FailingFileWrites full(step);
        EXPECT_FALSE(saveVoiceSettings(chosen, path));
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].kind, MessageKind::Warning);
        EXPECT_EQ(messages.shown[0].text,
                  QStringLiteral("音声の設定を保存できません (No space left on device)。\r\nファイル: ") +
                      QDir::toNativeSeparators(path));
        VoiceSettings back;
        ASSERT_TRUE(back.load(path));
        EXPECT_EQ(back.rate, 300);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("mirtos.voice.ini")});
    }
    test::RecordingMessages messages;
    EXPECT_TRUE(saveVoiceSettings(chosen, path));
    EXPECT_TRUE(messages.shown.empty());
    VoiceSettings back;
    ASSERT_TRUE(back.load(path));
    EXPECT_EQ(back.rate, 100);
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
