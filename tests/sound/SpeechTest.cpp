#include "sound/OpenJTalkSynth.h"
#include "sound/SdlSoundBackend.h"
#include "sound/SoftLimiter.h"
#include "sound/Speaker.h"
#include "sound/SpeechReading.h"
#include "sound/SpeechSynth.h"

#include "../TestFiles.h"
#include "../TestSupport.h"
#include "FakeSoundBackend.h"
#include "MixerClock.h"
#include "WavFixture.h"
#include "base/ByteWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include "SoundTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

namespace mirtos {
namespace {

using namespace std::chrono_literals;

const QString kSampleLine = QStringLiteral("次は、市役所前です。お降りの方はお知らせください。");

QString sampleDictionary()
{
    return QStringLiteral(MIRTOS_SOURCE_DIR "/samples/readings.txt");
}

QString repeated(const QString &s, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += s;
    return out;
}

double seconds(const std::vector<std::int16_t> &samples, int rate)
{
    return static_cast<double>(samples.size()) / rate;
}

class Reading : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(reading.open()) << "the IPA dictionary is installed"; }

    QString dictionary(const char *utf8)
    {
        const QString path = dir.filePath(QStringLiteral("readings.txt"));
        EXPECT_TRUE(test::writeFile(path, utf8));
        return path;
    }

    QTemporaryDir dir;
    ReadingConverter reading;
};

TEST_F(Reading, SentencesReadAsTheyAreSpoken)
{
    const struct {
        const char16_t *text, *reading;
    } cases[] = {
        {u"次は、市役所前です。", u"ツギワ、シヤクショマエデス。"}, // は spoken ワ, the pauses kept
        {u"駅へ行きます。", u"エキエイキマス。"},                   // へ spoken エ
        {u"第２公園前", u"ダイニコーエンマエ"},
        {u"県立ミルトス記念公園・美術館前", u"ケンリツミルトスキネンコーエン、ビジュツカンマエ"},
        {u"（臨時）", u"リンジ"},          // brackets are not read out
        {u"ABC行き", u"エービーシーイキ"}, // Latin letters spelled out
        {u"バス 12系統", u"バスジューニケイトー"},
        {u"", u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(reading.reading(QString::fromUtf16(c.text)), QString::fromUtf16(c.reading))
            << QString::fromUtf16(c.text).toStdString();
}

TEST_F(Reading, WordsUnknownToMeCabReadAsWritten)
{
    EXPECT_EQ(reading.reading(QStringLiteral("ぴゅるるん")), QStringLiteral("ピュルルン"));
    EXPECT_EQ(reading.reading(QStringLiteral("ﾐﾙﾄｽ")), QStringLiteral("ミルトス")) << "half-width kana";
    EXPECT_EQ(reading.reading(QStringLiteral("ｑｚｘ")), QStringLiteral("キューゼットエックス")) << "full-width Latin";
    EXPECT_EQ(hiraganaToKatakana(u"ぁゔゖゝゞー漢字Aア"), QStringLiteral("ァヴヶヽヾー漢字Aア"));
}

TEST(NumberReadingTest, DigitsReadAsJapaneseNumbers)
{
    const struct {
        const char16_t *digits, *reading;
    } cases[] = {
        {u"0", u"ゼロ"},
        {u"7", u"ナナ"},
        {u"10", u"ジュー"},
        {u"24", u"ニジューヨン"},
        {u"300", u"サンビャク"},
        {u"680", u"ロッピャクハチジュー"},
        {u"1000", u"セン"},
        {u"8000", u"ハッセン"},
        {u"2024", u"ニセンニジューヨン"},
        {u"10001", u"イチマンイチ"},
        {u"１２３", u"ヒャクニジューサン"}, // full-width
        {u"300000000", u"サンオク"},
        {u"007", u"ゼロゼロナナ"}, // a code, not a number
        {u"1234567890123", u"イチニサンヨンゴロクナナハチキューゼロイチニサン"},
        {u"12a", u""},
        {u"", u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(numberReading(c.digits), QString::fromUtf16(c.reading)) << QString::fromUtf16(c.digits).toStdString();
}

TEST_F(Reading, DictionaryEntriesAreReadAsWrittenTheLongestFirst)
{
    ReadingConverter plain;
    ASSERT_TRUE(plain.open());
    reading.loadDictionary(dictionary("\xEF\xBB\xBF# 表記,読み\n"
                                      "お降り,オオリ\n"
                                      "\n"
                                      "お降りの方,おおりのかた\r\n"
                                      "  旭町 , アサヒチョウ  \n"
                                      "欄がひとつ\n"
                                      "三つ,の,欄\n"
                                      "読みなし,\n"
                                      ",ヨミ\n"
                                      "漢字,漢字\n"));
    EXPECT_EQ(reading.dictionarySize(), 3);
    const struct {
        const char16_t *text, *reading;
    } cases[] = {
        {u"お降りの方は", u"オオリノカタワ"}, // the longer entry, its hiragana as katakana
        {u"お降りください", u"オオリクダサイ"},
        {u"次は、旭町です。", u"ツギワ、アサヒチョウデス。"},
        {u"旭町旭町", u"アサヒチョウアサヒチョウ"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(reading.reading(QString::fromUtf16(c.text)), QString::fromUtf16(c.reading))
            << QString::fromUtf16(c.text).toStdString();
    for (const char16_t *malformed : {u"欄がひとつ", u"三つ", u"読みなし", u"漢字"})
        EXPECT_EQ(reading.reading(QString::fromUtf16(malformed)), plain.reading(QString::fromUtf16(malformed)))
            << QString::fromUtf16(malformed).toStdString();

    // A missing file empties the dictionary and is no error.
    reading.loadDictionary(dir.filePath(QStringLiteral("missing.txt")));
    EXPECT_EQ(reading.dictionarySize(), 0);
    EXPECT_EQ(reading.reading(QStringLiteral("旭町")), QStringLiteral("アサヒチョー"));
}

TEST_F(Reading, OverlongEntriesAreRefusedAndReportedWithTheirLines)
{
    const QString written64(ReadingDictionary::kMaxWrittenLength, u'長');
    const QString reading256(ReadingDictionary::kMaxReadingLength, u'ア');
    const QByteArray text = (QStringLiteral("旭町,アサヒチョウ\n") +                         // 1
                             written64 + QStringLiteral(",ナガイ\n") +                       // 2: at the limit
                             u'超' + written64 + QStringLiteral(",チョウ\n") +               // 3: one over
                             QStringLiteral("読,") + reading256 + u'\n' +                    // 4: at the limit
                             QStringLiteral("読み,") + reading256 + QStringLiteral("ア\n") + // 5: one over
                             QString(20000, u'字') + QStringLiteral(",ジ\n"))                // 6
                                .toUtf8();
    test::RecordingMessages shown;
    const QString path = dictionary(text.constData());
    reading.loadDictionary(path);
    EXPECT_EQ(reading.dictionarySize(), 3);
    ASSERT_EQ(shown.shown.size(), 1u);
    EXPECT_EQ(shown.shown[0].kind, MessageKind::Warning);
    EXPECT_EQ(shown.shown[0].text, QStringLiteral("読み辞書 %1 の 3、5、6 行目は長すぎるため使いません（表記は 64 "
                                                  "文字、読みは 256 文字まで）。")
                                       .arg(QDir::toNativeSeparators(path)));
    EXPECT_EQ(reading.withDictionaryReadings(written64 + u'超' + written64), QStringLiteral("ナガイ超ナガイ"));
    EXPECT_EQ(reading.withDictionaryReadings(QStringLiteral("読")), reading256);
    EXPECT_EQ(reading.withDictionaryReadings(QStringLiteral("読み")), QStringLiteral("読み")) << "a whole word only";

    // A well-formed file says nothing.
    shown.shown.clear();
    reading.loadDictionary(sampleDictionary());
    EXPECT_TRUE(shown.shown.empty());
}

TEST_F(Reading, AnEntryReplacesWholeWordsOnlyTheLongestFirst)
{
    ReadingConverter plain;
    ASSERT_TRUE(plain.open());
    reading.loadDictionaryData("本町,ホンチョウ\n本町三丁目,ホンチョウサンチョウメ\n新橋本町,シンハシモトマチ\n");
    const struct {
        const char16_t *text, *reading;
    } cases[] = {
        {u"本町", u"ホンチョウ"},                           // the whole text
        {u"次は、本町です。", u"ツギワ、ホンチョウデス。"}, // a word of the sentence
        {u"本町三丁目", u"ホンチョウサンチョウメ"},         // the longest entry first
        {u"新橋本町", u"シンハシモトマチ"},                 // an entry equal to the whole name
        {u"次は新橋本町", u"ツギワシンハシモトマチ"},       // spanning whole words
    };
    for (const auto &c : cases)
        EXPECT_EQ(reading.reading(QString::fromUtf16(c.text)), QString::fromUtf16(c.reading))
            << QString::fromUtf16(c.text).toStdString();
    // 本町 inside 橋本町 is no word of it: MeCab's reading stays.
    const QString hashimoto = QStringLiteral("橋本町");
    EXPECT_EQ(reading.reading(hashimoto), plain.reading(hashimoto));
    EXPECT_NE(reading.reading(hashimoto), QStringLiteral("ハシホンチョウ"));
    EXPECT_EQ(reading.withDictionaryReadings(hashimoto), hashimoto);
}

TEST_F(Reading, ReadingsWithMiddleDotsAndSpacesAreTaken)
{
    reading.loadDictionaryData("ミタラ水族館前,ミタラ・スイゾクカンマエ\n港公園,ミナト コウエン\n北口,きた　ぐち\n");
    EXPECT_EQ(reading.dictionarySize(), 3);
    EXPECT_EQ(reading.reading(QStringLiteral("ミタラ水族館前")), QStringLiteral("ミタラ、スイゾクカンマエ"));
    EXPECT_EQ(reading.reading(QStringLiteral("港公園")), QStringLiteral("ミナト コウエン"));
    EXPECT_EQ(reading.reading(QStringLiteral("北口")), QStringLiteral("キタ グチ"));
}

TEST_F(Reading, RefusedLinesAreReportedWithTheirNumbersOnce)
{
    test::RecordingMessages shown;
    const QString path = dictionary("旭町,アサヒチョウ\n"
                                    "# 注\n"
                                    "欄がひとつ\n"
                                    "三つ,の,欄\n"
                                    "漢字,漢字\n");
    reading.loadDictionary(path);
    EXPECT_EQ(reading.dictionarySize(), 1);
    ASSERT_EQ(shown.shown.size(), 1u);
    EXPECT_EQ(shown.shown[0].kind, MessageKind::Warning);
    EXPECT_EQ(shown.shown[0].text,
              QStringLiteral(
                  "読み辞書 %1 の 3、4、5 行目は「表記,ヨミ」（読みはカタカナかひらがな）の形でないため使いません。")
                  .arg(QDir::toNativeSeparators(path)));
    // Read again at the next route set: told once.
    reading.loadDictionary(path);
    EXPECT_EQ(shown.shown.size(), 1u);
    dictionary("旭町,アサヒチョウ\n読みなし,\n");
    reading.loadDictionary(path);
    ASSERT_EQ(shown.shown.size(), 2u);
    EXPECT_EQ(
        shown.shown[1].text,
        QStringLiteral("読み辞書 %1 の 2 行目は「表記,ヨミ」（読みはカタカナかひらがな）の形でないため使いません。")
            .arg(QDir::toNativeSeparators(path)));
}

TEST_F(Reading, ALaterFileWinsAndEachLoadReadsTheFilesAfresh)
{
    QTemporaryDir route;
    const QString own = dictionary("旭町,アサヒマチ\n新田,シンデン\n");
    const QString routeFile = route.filePath(QStringLiteral("readings.txt"));
    const auto writeRoute = [&](const char *utf8) { ASSERT_TRUE(test::writeFile(routeFile, utf8)); };
    writeRoute("旭町,アサヒチョウ\n");
    reading.loadDictionaries({own, routeFile});
    EXPECT_EQ(reading.reading(QStringLiteral("旭町")), QStringLiteral("アサヒチョウ"));
    EXPECT_EQ(reading.reading(QStringLiteral("新田")), QStringLiteral("シンデン"));
    writeRoute("旭町,キョクチョウ\n");
    reading.loadDictionaries({own, routeFile});
    EXPECT_EQ(reading.reading(QStringLiteral("旭町")), QStringLiteral("キョクチョウ"));
    reading.loadDictionaries({own, route.filePath(QStringLiteral("missing.txt"))});
    EXPECT_EQ(reading.reading(QStringLiteral("旭町")), QStringLiteral("アサヒマチ"));
}

TEST(ReadingDictionaryTest, TheLongestEntryAtEachPlaceAndLaterLinesWin)
{
    ReadingDictionary d;
    EXPECT_TRUE(
        d.load("旭,アサヒ\n旭町,アサヒチョウ\n旭町三丁目,アサヒチョウサンチョウメ\n町,マチ\n旭,あさひ\n").empty());
    EXPECT_EQ(d.size(), 4);
    const struct {
        const char16_t *text;
        qsizetype from, length;
        const char16_t *reading;
    } cases[] = {
        {u"旭町三丁目", 0, 5, u"アサヒチョウサンチョウメ"},
        {u"旭町三丁", 0, 2, u"アサヒチョウ"}, // past 旭町 without reaching 旭町三丁目
        {u"旭が丘", 0, 1, u"アサヒ"},         // the later line's reading, in katakana
        {u"旭町", 1, 1, u"マチ"},
        {u"新旭", 0, 0, u""},
        {u"旭", 1, 0, u""},
    };
    for (const auto &c : cases) {
        QStringView got;
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(d.match(text, c.from, &got), c.length) << text.toStdString();
        EXPECT_EQ(got.toString(), QString::fromUtf16(c.reading)) << text.toStdString();
    }
    d.clear();
    QStringView none;
    EXPECT_EQ(d.match(u"旭", 0, &none), 0);
}

TEST_F(Reading, TheDictionaryReadsFromBytesAsFromItsFile)
{
    const QByteArray bytes = "\xEF\xBB\xBF# 表記,読み\n旭町,あさひちょう\r\n欄がひとつ\n";
    reading.loadDictionary(dictionary(bytes.constData()));
    ReadingConverter fromBytes;
    ASSERT_TRUE(fromBytes.open());
    fromBytes.loadDictionaryData(bytes);
    EXPECT_EQ(fromBytes.dictionarySize(), reading.dictionarySize());
    EXPECT_EQ(fromBytes.reading(QStringLiteral("旭町")), QStringLiteral("アサヒチョウ"));
    fromBytes.loadDictionaryData("");
    EXPECT_EQ(fromBytes.dictionarySize(), 0);
}

TEST_F(Reading, TheSampleDictionaryFixesTheSampleRoute)
{
    reading.loadDictionary(sampleDictionary());
    ASSERT_GT(reading.dictionarySize(), 0);
    const struct {
        const char16_t *text, *reading;
    } cases[] = {
        {u"お降りの方は、お近くのボタンでお知らせください。", u"オオリノカタワ、オチカクノボタンデオシラセクダサイ。"},
        {u"病院へおいでの方は、こちらでお降りください。", u"ビョーインエオイデノカタワ、コチラデオオリクダサイ。"},
        {u"次は、旭町です。", u"ツギワ、アサヒチョウデス。"},
        {u"新田", u"シンデン"},
        {u"本町三丁目", u"ホンチョウサンチョーメ"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(reading.reading(QString::fromUtf16(c.text)), QString::fromUtf16(c.reading))
            << QString::fromUtf16(c.text).toStdString();
}

TEST(ReadingWithoutMeCabTest, DoesNotOpenYetReadsKanaAndTheDictionary)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no dictionary"));
    ReadingConverter reading(missing);
    test::RecordingMessages shown;
    EXPECT_FALSE(reading.open());
    EXPECT_FALSE(reading.open());
    EXPECT_FALSE(reading.isOpen());
    ASSERT_EQ(shown.shown.size(), 1u) << "said once";
    EXPECT_EQ(shown.shown[0].kind, MessageKind::Warning);
    EXPECT_EQ(shown.shown[0].text,
              QStringLiteral("読みの辞書（IPAdic）が見つかりません: %1。読みは文字ごとの読みで代えます").arg(missing));
    const QString path = dir.filePath(QStringLiteral("readings.txt"));
    ASSERT_TRUE(test::writeFile(path, "市役所前,シヤクショマエ\n"));
    reading.loadDictionary(path);
    EXPECT_EQ(reading.reading(QStringLiteral("つぎは市役所前")), QStringLiteral("ツギハシヤクショマエ"));
    reading.loadDictionaryData("本町,ホンチョウ\n");
    EXPECT_EQ(reading.reading(QStringLiteral("本町")), QStringLiteral("ホンチョウ"));
    // The entry is a whole run of kanji only; the others are read one by
    // one as KANJIDIC reads them, and none is passed on as written.
    EXPECT_EQ(reading.reading(QStringLiteral("橋本町")), QStringLiteral("キョウホンチョウ"));
}

class Synth : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(synth.open()) << "espeak-ng-data with the ja voice is installed"; }

    static QString sampleKana()
    {
        ReadingConverter reading;
        EXPECT_TRUE(reading.open());
        reading.loadDictionary(sampleDictionary());
        return reading.reading(kSampleLine);
    }

    SpeechSynth synth;
    const std::atomic<bool> never{false};
};

TEST_F(Synth, TheSampleSentenceTakesSeconds)
{
    EXPECT_EQ(synth.sampleRate(), 22050);
    const std::vector<std::int16_t> samples = synth.synthesise(sampleKana(), never);
    const double s = seconds(samples, synth.sampleRate());
    EXPECT_GE(s, 2.0);
    EXPECT_LE(s, 8.0);
    ASSERT_FALSE(samples.empty());
    EXPECT_NE(samples.front(), 0) << "leading silence trimmed";
    EXPECT_NE(samples.back(), 0) << "trailing silence trimmed";
    const auto [lo, hi] = std::minmax_element(samples.begin(), samples.end());
    EXPECT_GT(*hi - *lo, 8000) << "a voice, not a murmur";

    EXPECT_TRUE(synth.synthesise(QStringLiteral("、。"), never).empty()) << "only pauses: no sound";
}

// Samples at full scale (within 1 %: eSpeak clips a little short of it),
// and the RMS level in dB of full scale.
struct Level {
    int fullScale = 0;
    double rmsDb = 0;
};
Level levelOf(const std::vector<std::int16_t> &samples)
{
    Level level;
    double sum = 0;
    for (const std::int16_t s : samples) {
        level.fullScale += std::abs(static_cast<int>(s)) >= 32440;
        sum += static_cast<double>(s) * s;
    }
    level.rmsDb = 10 * std::log10(sum / static_cast<double>(samples.size()) / (32768.0 * 32768.0));
    return level;
}

TEST_F(Synth, TheLoudestVoiceStaysUnderFullScaleAndQuietSpeechIsUntouched)
{
    const QString kana = sampleKana();
    synth.setVolume(200);
    const std::vector<std::int16_t> loudest = synth.synthesise(kana, never);
    synth.setVolume(100);
    const std::vector<std::int16_t> normal = synth.synthesise(kana, never);
    synth.setVolume(50);
    const std::vector<std::int16_t> quiet = synth.synthesise(kana, never);
    ASSERT_FALSE(loudest.empty() || normal.empty() || quiet.empty());
    EXPECT_EQ(levelOf(loudest).fullScale, 0) << "limited, not clipped";
    EXPECT_GT(levelOf(loudest).rmsDb, levelOf(normal).rmsDb + 4.5) << "and still louder";
    EXPECT_EQ(levelOf(normal).fullScale, 0);

    // Under the threshold the limiter only amplifies.
    for (const double gain : {1.0, 1.5}) {
        std::vector<std::int16_t> out = quiet;
        amplifyLimited(out.data(), out.size(), 1, gain, synth.sampleRate());
        int worst = 0;
        for (std::size_t i = 0; i < out.size(); ++i)
            worst = std::max(worst, std::abs(out[i] - static_cast<int>(std::lround(quiet[i] * gain))));
        EXPECT_LE(worst, 1) << gain;
    }
}

TEST_F(Synth, TheRateSetsTheSpeed)
{
    const QString kana = sampleKana();
    synth.setRate(175);
    const double normal = seconds(synth.synthesise(kana, never), synth.sampleRate());
    synth.setRate(350);
    const double fast = seconds(synth.synthesise(kana, never), synth.sampleRate());
    EXPECT_LT(fast, normal * 0.75);
}

TEST_F(Synth, CancelEndsTheSynthesisEarly)
{
    const QString kana = repeated(sampleKana(), 60); // about four minutes of speech
    const std::size_t whole = synth.synthesise(kana, never).size();

    const std::atomic<bool> already{true};
    EXPECT_LT(synth.synthesise(kana, already).size(), static_cast<std::size_t>(synth.sampleRate() / 5))
        << "at most the first block";

    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        std::this_thread::sleep_for(10ms);
        cancel.store(true);
    });
    const std::size_t cut = synth.synthesise(kana, cancel).size();
    canceller.join();
    // The samples come block by block: a synthesis that ignored the flag
    // would hand over the whole text.
    EXPECT_LT(cut, whole / 2);
}

TEST_F(Synth, ResultsArriveOnTheUiThreadAndCancelDropsWhatWasNotDelivered)
{
    QStringList got;
    QThread *thread = nullptr;
    std::size_t samples = 0;
    synth.speakAsync(repeated(sampleKana(), 20), [&](auto) { got << QStringLiteral("long"); });
    synth.speakAsync(QStringLiteral("ツギワ"), [&](auto) { got << QStringLiteral("queued"); });
    synth.cancel();
    synth.speakAsync(QStringLiteral("ツギワ"), [&](std::vector<std::int16_t> s) {
        got << QStringLiteral("after");
        thread = QThread::currentThread();
        samples = s.size();
    });
    EXPECT_TRUE(got.isEmpty()) << "never on the caller's stack";
    ASSERT_TRUE(test::runUntil([&] { return !got.isEmpty(); }, 3000));
    test::runUntil([] { return false; }, 100);
    EXPECT_EQ(got, QStringList{QStringLiteral("after")});
    EXPECT_EQ(thread, QCoreApplication::instance()->thread());
    EXPECT_GT(samples, 0u);

    // Made, but still on its way to the loop when cancelled.
    bool delivered = false;
    synth.speakAsync(QStringLiteral("ツギワ"), [&](auto) { delivered = true; });
    std::this_thread::sleep_for(300ms);
    synth.cancel();
    test::runUntil([&] { return delivered; }, 200);
    EXPECT_FALSE(delivered);
}

class SpeakerOnTheMixer : public test::SdlBackendSuite {
protected:
    void SetUp() override
    {
        SdlBackendSuite::SetUp();
        if (HasFatalFailure())
            return;
        speaker = makeJapaneseSpeaker(*backend, sampleDictionary());
        ASSERT_TRUE(speaker->available());
    }
    void TearDown() override { speaker.reset(); }
    bool playing() const { return backend->channelPlaying(kSpeechChannel); }

    std::unique_ptr<Speaker> speaker;
};

TEST_F(SpeakerOnTheMixer, SpeaksOnItsOwnChannelAndStopsAtOnce)
{
    speaker->speak(kSampleLine);
    EXPECT_EQ(speaker->status(), 0);
    EXPECT_TRUE(speaker->speaking());
    EXPECT_FALSE(playing()) << "speak() returns before the synthesis is done";
    ASSERT_TRUE(test::runUntil([&] { return playing(); }, 2000));
    for (int channel = 0; channel < kSpeechChannel; ++channel)
        EXPECT_FALSE(backend->channelPlaying(channel)) << "event channel " << channel;

    test::MixerClock mixer(*backend, kSpeechChannel);
    ASSERT_TRUE(test::runUntil([&] { return mixer.seconds() > 0.2; }, 30000));
    ASSERT_TRUE(playing());
    speaker->stop();
    EXPECT_FALSE(playing()) << "stopped at once, before the loop runs again";
    EXPECT_FALSE(speaker->speaking());
    mixer.restart();
    test::runUntil([&] { return mixer.seconds() > 0.4; }, 30000);
    EXPECT_EQ(mixer.playedSeconds(), 0.0) << "nothing comes back";
}

TEST_F(SpeakerOnTheMixer, ALineEndsByItselfAndANewOneCutsTheOldOneOff)
{
    test::MixerClock mixer(*backend, kSpeechChannel);
    speaker->speak(kSampleLine); // about four seconds
    ASSERT_TRUE(test::runUntil([&] { return playing(); }, 30000));
    const double before = mixer.playedSeconds();
    speaker->speak(QStringLiteral("次は。"));
    EXPECT_TRUE(speaker->speaking());
    ASSERT_TRUE(test::runUntil([&] { return !speaker->speaking(); }, 30000));
    // On the mixer's clock: the rest of the long line up to the cut, then
    // the short one.
    EXPECT_LT(mixer.playedSeconds(), 3.0) << "the long line was cut off";
    EXPECT_GT(mixer.playedSeconds() - before, 0.2) << "the short line was heard";
    EXPECT_FALSE(playing());
    EXPECT_EQ(speaker->status(), 0);
}

TEST_F(SpeakerOnTheMixer, ALineKeepsTheDeviceRunningUntilItEnds)
{
    test::MixerClock mixer(*backend, kSpeechChannel, test::MixerClock::Silence::Stops);
    speaker->speak(QStringLiteral("次は。"));
    ASSERT_TRUE(test::runUntil([&] { return playing(); }, 30000));
    EXPECT_TRUE(backend->deviceRunning());
    ASSERT_TRUE(test::runUntil([&] { return !speaker->speaking(); }, 30000));
    EXPECT_GT(mixer.playedSeconds(), 0.2) << "the line was heard";
    EXPECT_TRUE(test::runUntil([&] { return !backend->deviceRunning(); })) << "stands still after the line";
}

TEST_F(SpeakerOnTheMixer, StopDuringTheSynthesisPlaysNothingAndFreesTheEngine)
{
    speaker->speak(repeated(kSampleLine, 30));
    speaker->stop();
    EXPECT_FALSE(speaker->speaking());
    EXPECT_FALSE(test::runUntil([&] { return playing(); }, 500));
    EXPECT_EQ(speaker->status(), 0) << "stopped, not failed";

    // A line at the longest (some six minutes of speech): the stop cuts its
    // synthesis off, so the next line does not wait for it to finish.
    std::mutex seenMutex;
    std::vector<std::pair<QString, bool>> seen; // kana, cut off
    std::atomic<bool> underWay{false};          // its reading is being made on the worker
    SpeakerObservers observers;
    observers.reading = [&](const QString &text) {
        if (text.size() > 1000)
            underWay.store(true);
    };
    observers.synthesised = [&](const QString &kana, bool cancelled) {
        std::lock_guard lock(seenMutex);
        seen.emplace_back(kana, cancelled);
    };
    // Declared after what its observers touch, so it is destroyed first.
    auto observed = makeJapaneseSpeaker(*backend, sampleDictionary(), QString(), std::move(observers));
    observed->speak(repeated(kSampleLine, 200));
    const bool started = test::runUntil([&] { return underWay.load(); }, 10000);
    observed->stop();
    observed->speak(QStringLiteral("次は。"));
    const bool played = test::runUntil([&] { return playing(); }, 10000);
    ASSERT_TRUE(started);
    ASSERT_TRUE(played);
    std::lock_guard lock(seenMutex);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_GT(seen[0].first.size(), 1000) << "the long line came first";
    EXPECT_TRUE(seen[0].second) << "and was cut off, not finished";
    EXPECT_FALSE(seen[1].second) << "the short line was made whole";
}

// Takes the samples the speaker hands over; plays nothing.
class CapturingBackend final : public SoundBackend {
public:
    bool open(int, const QString &) override { return false; }
    void play(int, std::function<void()>) override {}
    void close(int) override {}
    bool playPcm(int, const std::vector<std::int16_t> &mono, int, std::function<void()>) override
    {
        samples.push_back(mono);
        return true;
    }
    std::vector<std::vector<std::int16_t>> samples;
};

// eSpeak's voice is global: each synthesiser speaks in its own, whichever
// spoke last, and a voice that is not installed is refused, never replaced
// by the machine's default.
TEST_F(Synth, EachSynthesiserSpeaksInItsOwnNamedVoice)
{
    SpeechSynth english({}, kEnglishVoice);
    ASSERT_TRUE(english.open()) << "espeak-ng-data with the " << kEnglishVoice << " voice is installed";
    EXPECT_FALSE(SpeechSynth({}, "no-such-voice").open());
    const QString line = QStringLiteral("The next stop is City Hall.");
    const std::vector<std::int16_t> first = english.synthesise(line, never);
    const std::vector<std::int16_t> inJapanese = synth.synthesise(line, never);
    const std::vector<std::int16_t> again = english.synthesise(line, never);
    ASSERT_FALSE(first.empty() || inJapanese.empty());
    // eSpeak's voicing varies by a few samples from one synthesis to the
    // next; another voice reads the line at a length of its own.
    const auto near = [](const std::vector<std::int16_t> &a, const std::vector<std::int16_t> &b) {
        return std::abs(static_cast<double>(a.size()) - static_cast<double>(b.size())) < 0.02 * b.size();
    };
    EXPECT_TRUE(near(again, first)) << "English again after the Japanese voice spoke: " << again.size() << " samples, "
                                    << first.size() << " before";
    EXPECT_FALSE(near(inJapanese, first)) << "the Japanese synthesiser keeps its own voice";
    const double s = seconds(first, english.sampleRate());
    EXPECT_GT(s, 1.0);
    EXPECT_LT(s, 3.5);
}

// Keeps each line's end for the test to give, and fades by ending at once.
class EndingBackend final : public SoundBackend {
public:
    bool open(int, const QString &) override { return false; }
    void play(int, std::function<void()>) override {}
    void close(int channel) override { ends.erase(channel); }
    bool playPcm(int channel, const std::vector<std::int16_t> &mono, int, std::function<void()> ended) override
    {
        played.push_back(channel);
        if (mono.empty())
            return false;
        ends[channel] = std::move(ended);
        return true;
    }
    bool fadeOut(int channel, std::chrono::milliseconds) override { return ends.count(channel) != 0; }
    void end(int channel)
    {
        auto fn = std::move(ends.at(channel));
        ends.erase(channel);
        fn();
    }
    std::map<int, std::function<void()>> ends;
    std::vector<int> played;
};

// Both voices tell when a line is over by itself, on their own channels;
// a line stopped or faded out is not told.
TEST(SpeakerLineEnd, ToldWhenALineEndsByItselfOnly)
{
    const struct {
        const char *what;
        bool english;
        int channel;
        const char *line;
    } voices[] = {
        {"Japanese", false, kSpeechChannel, "次は。"},
        {"English", true, kEnglishSpeechChannel, "The next stop is City Hall."},
    };
    for (const auto &v : voices) {
        SCOPED_TRACE(v.what);
        EndingBackend backend;
        std::unique_ptr<Speaker> speaker =
            v.english ? makeEnglishSpeaker(backend) : makeJapaneseSpeaker(backend, sampleDictionary());
        ASSERT_TRUE(speaker->available());
        int ended = 0;
        speaker->lineEnded = [&] { ++ended; };
        const auto onTheMixer = [&] { return test::runUntil([&] { return backend.ends.count(v.channel) != 0; }); };

        speaker->speak(QString::fromUtf8(v.line));
        ASSERT_TRUE(onTheMixer());
        EXPECT_EQ(backend.played, std::vector<int>{v.channel});
        EXPECT_EQ(ended, 0);
        backend.end(v.channel);
        EXPECT_EQ(ended, 1) << "played to its end";
        EXPECT_FALSE(speaker->speaking());

        speaker->speak(QString::fromUtf8(v.line));
        ASSERT_TRUE(onTheMixer());
        speaker->fadeOut(std::chrono::milliseconds(300));
        EXPECT_TRUE(speaker->speaking()) << "until the fade is over";
        backend.end(v.channel);
        EXPECT_FALSE(speaker->speaking());
        speaker->speak(QString::fromUtf8(v.line));
        speaker->stop();
        QCoreApplication::processEvents();
        EXPECT_EQ(ended, 1) << "neither the fade nor the stop is an end of its own";

        // A line with nothing to say fails on its way: over all the same.
        speaker->speak(QStringLiteral("。"));
        EXPECT_TRUE(test::runUntil([&] { return ended == 2; }));
        EXPECT_EQ(speaker->status(), -1);
    }
}

TEST(SpeakerReadingTest, MadeOnTheWorkerAndCutToTheLimit)
{
    std::mutex mutex;
    std::vector<std::thread::id> threads;
    QStringList texts;
    SpeakerObservers observers;
    observers.reading = [&](const QString &text) {
        std::lock_guard lock(mutex);
        threads.push_back(std::this_thread::get_id());
        texts << text;
    };
    CapturingBackend captured;
    auto speaker = makeJapaneseSpeaker(captured, sampleDictionary(), QString(), std::move(observers));
    ASSERT_TRUE(speaker->available());
    speaker->speak(kSampleLine);
    ASSERT_TRUE(test::runUntil([&] { return !captured.samples.empty(); }, 3000));
    speaker->speak(repeated(QStringLiteral("次は、"), 1000));
    ASSERT_TRUE(test::runUntil(
        [&] {
            std::lock_guard lock(mutex);
            return texts.size() == 2;
        },
        3000));
    speaker->stop();
    std::lock_guard lock(mutex);
    EXPECT_EQ(texts[0], kSampleLine);
    EXPECT_EQ(texts[1].size(), kMaxSpokenLength) << "a long text is cut before it is read";
    for (const std::thread::id thread : threads)
        EXPECT_NE(thread, std::this_thread::get_id());
}

TEST_F(SpeakerOnTheMixer, StatusTellsWhenTheEngineCouldNotSpeak)
{
    QTemporaryDir dir;
    test::FakeSoundBackend noPcm;
    const struct {
        const char *what;
        QString mecabDir;
        QString text;
        bool fakeBackend;
        bool available;
        int atOnce, atEnd;
    } cases[] = {
        {"no MeCab dictionary: each kanji read alone", dir.filePath(QStringLiteral("none")), kSampleLine, false, true,
         0, 0},
        {"nothing to say", QString(), QStringLiteral("、。"), false, true, 0, -1},
        {"a back end without raw samples", QString(), kSampleLine, true, true, 0, -1},
        {"a line spoken", QString(), QStringLiteral("次は。"), false, true, 0, 0},
    };
    for (const auto &c : cases) {
        SoundBackend &target = c.fakeBackend ? static_cast<SoundBackend &>(noPcm) : *backend;
        auto s = makeJapaneseSpeaker(target, sampleDictionary(), c.mecabDir);
        EXPECT_EQ(s->available(), c.available) << c.what;
        s->speak(c.text);
        EXPECT_EQ(s->status(), c.atOnce) << c.what;
        EXPECT_TRUE(test::runUntil([&] { return !s->speaking(); }, 5000)) << c.what;
        EXPECT_EQ(s->status(), c.atEnd) << c.what;
        EXPECT_FALSE(playing()) << c.what;
    }
}

// A WAV file as open_jtalk writes one, with an odd-sized chunk before the data.
QByteArray wav(int rate, int channels, int bits, const std::vector<std::int16_t> &samples)
{
    ByteWriter data;
    for (const std::int16_t v : samples)
        data.writeI16(v);
    ByteWriter list;
    list.writeBytes("LIST");
    list.writeI32(3);
    list.writeBytes(QByteArrayView("abc\0", 4)); // and its pad byte
    return test::wavFile(rate, channels, bits, data.data(), std::nullopt, list.data());
}

TEST(ReadMonoWavTest, SixteenBitMonoOnly)
{
    const std::vector<std::int16_t> samples = {1, -2, 300, -32768, 32767};
    const QByteArray good = wav(48000, 1, 16, samples);
    const auto pcm = readMonoWav(good);
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->sampleRate, 48000);
    EXPECT_EQ(pcm->samples, samples);

    const auto cut = readMonoWav(QByteArrayView(good).first(good.size() - 3));
    ASSERT_TRUE(cut) << "a short data chunk gives what it holds";
    EXPECT_EQ(cut->samples, std::vector<std::int16_t>(samples.begin(), samples.end() - 2));

    QByteArray noFormat = good;
    noFormat.replace(12, 4, "junk");
    const struct {
        const char *what;
        QByteArray data;
    } bad[] = {
        {"stereo", wav(48000, 2, 16, samples)},    {"8-bit", wav(48000, 1, 8, samples)},
        {"no format before the data", noFormat},   {"not RIFF", QByteArray(good).replace(0, 4, "RIFX")},
        {"cut inside the chunks", good.first(30)}, {"empty", QByteArray()},
        {"no data chunk", good.first(48)},
    };
    for (const auto &b : bad)
        EXPECT_FALSE(readMonoWav(b.data)) << b.what;
}

// A stand-in for open_jtalk on PATH: it notes its arguments and input, and
// writes the tone, fails or hangs as told.
class OpenJTalkSpeaker : public SpeakerOnTheMixer {
protected:
    void SetUp() override
    {
        SpeakerOnTheMixer::SetUp();
        ASSERT_TRUE(dir.isValid());
        QFile script(dir.filePath(QStringLiteral("open_jtalk")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "here=$(dirname \"$0\")\n"
                     "printf '%s\\n' \"$@\" > \"$here/args.txt\"\n"
                     "cat > \"$here/stdin.txt\"\n"
                     "mode=$(cat \"$here/mode\")\n"
                     "[ \"$mode\" = fail ] && exit 1\n"
                     "[ \"$mode\" = hang ] && exec sleep 30\n"
                     "while [ $# -gt 0 ]; do\n"
                     "  [ \"$1\" = -ow ] && cp \"$here/tone.wav\" \"$2\"\n"
                     "  shift\n"
                     "done\n"
                     "exit 0\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        std::vector<std::int16_t> tone(24000); // half a second at 48 kHz
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<std::int16_t>(i % 100 < 50 ? 4000 : -4000);
        write(QStringLiteral("tone.wav"), wav(48000, 1, 16, tone));
        setMode("ok");
        path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.path()) + ':' + path);
        settings.engine = QStringLiteral("open_jtalk");
        settings.htsVoice = QStringLiteral("/voices/mei normal.htsvoice");
    }
    void TearDown() override
    {
        SpeakerOnTheMixer::TearDown();
        qputenv("PATH", path);
        // Let killed runs be reaped and freed.
        test::runUntil([] { return false; }, 100);
    }
    void write(const QString &name, const QByteArray &data) { ASSERT_TRUE(test::writeFile(dir.filePath(name), data)); }
    void setMode(const char *mode) { write(QStringLiteral("mode"), mode); }
    QString read(const char *name) const
    {
        return QString::fromUtf8(test::readFile(dir.filePath(QString::fromLatin1(name))));
    }

    QTemporaryDir dir;
    QByteArray path;
    VoiceSettings settings;
};

TEST_F(OpenJTalkSpeaker, SpeaksTheTextThroughTheProgramAndPlaysItsWav)
{
    test::MixerClock mixer(*backend, kSpeechChannel);
    speaker->configure(settings);
    speaker->speak(QStringLiteral("次は、お降りの方は"));
    EXPECT_EQ(speaker->status(), 0);
    ASSERT_TRUE(test::runUntil([&] { return !speaker->speaking(); }, 30000));
    EXPECT_NEAR(mixer.playedSeconds(), 0.5, 0.01) << "the half-second tone was played";
    EXPECT_EQ(speaker->status(), 0);
    EXPECT_EQ(read("stdin.txt"), QStringLiteral("次は、オオリノカタは")) << "only the dictionary applied";
    const QStringList args = read("args.txt").split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(args.size(), 12) << args.join(u' ').toStdString();
    EXPECT_EQ(args.mid(0, 5), (QStringList{QStringLiteral("-m"), settings.htsVoice, QStringLiteral("-x"),
                                           OpenJTalkSynth::defaultDictionary(), QStringLiteral("-ow")}));
    EXPECT_EQ(args.mid(6), (QStringList{QStringLiteral("-r"), QStringLiteral("1.00"), QStringLiteral("-fm"),
                                        QStringLiteral("0.0"), QStringLiteral("-g"), QStringLiteral("0.0")}));
    EXPECT_FALSE(QFile::exists(args[5])) << "the WAV is removed once read";
}

TEST_F(OpenJTalkSpeaker, TheRouteFoldersReadingsWinAndAreReadAtEachRouteSet)
{
    QTemporaryDir route;
    const auto spoken = [&](const QString &text) {
        speaker->speak(text);
        EXPECT_TRUE(test::runUntil([&] { return !speaker->speaking(); }, 30000));
        return read("stdin.txt");
    };
    const auto writeRoute = [&](const char *utf8) {
        // Found without regard to case.
        ASSERT_TRUE(test::writeFile(route.filePath(QStringLiteral("READINGS.TXT")), utf8));
    };
    speaker->configure(settings);
    writeRoute("お降りの方,オオリノホウ\n");
    speaker->useRouteFolder(route.path());
    EXPECT_EQ(spoken(QStringLiteral("次は、お降りの方は")), QStringLiteral("次は、オオリノホウは"));
    EXPECT_EQ(spoken(QStringLiteral("旭町")), QStringLiteral("アサヒチョウ")) << "the settings folder's entries stay";
    writeRoute("お降りの方,オフリノカタ\n");
    speaker->useRouteFolder(route.path());
    EXPECT_EQ(spoken(QStringLiteral("次は、お降りの方は")), QStringLiteral("次は、オフリノカタは"));
    speaker->useRouteFolder(QString());
    EXPECT_EQ(spoken(QStringLiteral("次は、お降りの方は")), QStringLiteral("次は、オオリノカタは"));
}

TEST_F(OpenJTalkSpeaker, AFailedRunSetsTheStatusAndStopKillsAHangingOne)
{
    speaker->configure(settings);
    setMode("fail");
    speaker->speak(QStringLiteral("次は"));
    ASSERT_TRUE(test::runUntil([&] { return !speaker->speaking(); }, 3000));
    EXPECT_EQ(speaker->status(), -1);
    EXPECT_FALSE(playing());

    setMode("hang");
    QFile::remove(dir.filePath(QStringLiteral("stdin.txt")));
    speaker->speak(QStringLiteral("次は"));
    ASSERT_TRUE(test::runUntil([&] { return read("stdin.txt") == u"次は"; }, 3000)) << "the program is running";
    speaker->stop();
    EXPECT_FALSE(speaker->speaking());
    setMode("ok");
    // The hanging run sleeps for 30 s: only a killed one lets the next line
    // play within the wait.
    speaker->speak(QStringLiteral("次は"));
    ASSERT_TRUE(test::runUntil([&] { return playing(); }, 10000)) << "the hanging run does not hold the next line";
}

TEST_F(OpenJTalkSpeaker, WithoutTheProgramOrAVoiceESpeakSpeaks)
{
    VoiceSettings noVoice = settings;
    noVoice.htsVoice.clear();
    speaker->configure(noVoice);
    speaker->speak(QStringLiteral("次は"));
    ASSERT_TRUE(test::runUntil([&] { return playing(); }, 3000));
    speaker->stop();
    EXPECT_TRUE(read("args.txt").isEmpty()) << "no voice file: the program is not run";

    qputenv("PATH", path);
    speaker->configure(settings);
    speaker->speak(QStringLiteral("次は"));
    ASSERT_TRUE(test::runUntil([&] { return playing(); }, 3000));
    EXPECT_TRUE(read("args.txt").isEmpty()) << "not on PATH";
}

} // namespace
} // namespace mirtos
