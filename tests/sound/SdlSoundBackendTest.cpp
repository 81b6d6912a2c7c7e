#include "sound/SdlSoundBackend.h"
#include "sound/SoundPlayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>

namespace mirtos {
namespace {

using namespace std::chrono_literals;

QString data(const char *name)
{
    return QStringLiteral(MIRTOS_SOURCE_DIR "/tests/data/") + QString::fromLatin1(name);
}

// Runs the real event loop until `done` or the limit, without a nested loop
// in the code under test.
template <typename Pred>
bool runUntil(Pred done, int limitMs)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return done();
}

class SdlBackend : public ::testing::Test {
protected:
    static void SetUpTestSuite() { backend = new SdlSoundBackend; }
    static void TearDownTestSuite()
    {
        delete backend;
        backend = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(backend->ready()) << "the dummy driver always opens"; }
    static SdlSoundBackend *backend;
};
SdlSoundBackend *SdlBackend::backend = nullptr;

TEST_F(SdlBackend, DecodesWavMp3AndMidiToTheirLength)
{
    for (const char *name : {"tone-1s.wav", "tone-1s.mp3", "note-1s.mid", "tone-2s.mp3", "note-2s.mid"}) {
        const double seconds = name[std::strlen(name) - 6] == '2' ? 2.0 : 1.0;
        const double got = std::chrono::duration<double>(backend->length(data(name))).count();
        EXPECT_NEAR(got, seconds, seconds * 0.05) << name;
    }
    EXPECT_EQ(backend->length(data("README.md")), 0us) << "not a sound";
    EXPECT_FALSE(SdlSoundBackend::soundFontPath().isEmpty()) << "the small General MIDI soundfont";
}

TEST_F(SdlBackend, CachesByPathAndModificationTime)
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.wav"));
    ASSERT_TRUE(QFile::copy(data("tone-1s.wav"), copy));
    const auto before = backend->decodes();
    ASSERT_TRUE(backend->open(0, copy));
    ASSERT_TRUE(backend->open(0, copy));
    EXPECT_EQ(backend->decodes(), before + 1);
    // A changed file is decoded again.
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    f.close();
    ASSERT_TRUE(backend->open(0, copy));
    EXPECT_EQ(backend->decodes(), before + 2);
    backend->close(0);
}

TEST_F(SdlBackend, ASoundEndsAfterItsLengthAndCloseSilencesItsEnd)
{
    ASSERT_TRUE(backend->open(1, data("tone-1s.wav")));
    bool ended = false;
    QElapsedTimer t;
    t.start();
    backend->play(1, [&] { ended = true; });
    ASSERT_TRUE(runUntil([&] { return ended; }, 3000));
    EXPECT_NEAR(static_cast<double>(t.elapsed()), 1000.0, 150.0);

    // Replaying cuts off the first play: only the second one reports its end.
    int ends = 0;
    ASSERT_TRUE(backend->open(2, data("tone-1s.wav")));
    backend->play(2, [&] { ends += 10; });
    backend->play(2, [&] { ends += 1; });
    ASSERT_TRUE(runUntil([&] { return ends > 0; }, 3000));
    runUntil([] { return false; }, 50);
    EXPECT_EQ(ends, 1);

    bool closedEnded = false;
    ASSERT_TRUE(backend->open(3, data("tone-1s.wav")));
    backend->play(3, [&] { closedEnded = true; });
    backend->close(3);
    runUntil([&] { return closedEnded; }, 1200);
    EXPECT_FALSE(closedEnded);
}

TEST_F(SdlBackend, PlayerRunsASynchronousMidiThroughTheRealMixer)
{
    SoundPlayer player(*backend);
    bool continued = false;
    QElapsedTimer t;
    t.start();
    player.PlaySnd(data("note-1s.mid"), QStringLiteral("S3"), 1, 100, [&] { continued = true; });
    EXPECT_FALSE(continued) << "returns at once";
    ASSERT_TRUE(runUntil([&] { return continued; }, 4000));
    // The MIDI's silence is trimmed: the call goes on about 1 s + 100 ms later.
    EXPECT_NEAR(static_cast<double>(t.elapsed()), 1100.0, 200.0);
    player.CloseAllSnd();
}

TEST_F(SdlBackend, RawSamplesPlayForTheirLengthAtAnyRate)
{
    constexpr int kPeak = 8000;
    std::atomic<int> heard{0}; // the loudest mixed sample
    backend->setPostMixObserver([&](const std::uint8_t *stream, int len) {
        const auto *s = reinterpret_cast<const std::int16_t *>(stream);
        for (int i = 0; i < len / 2; ++i)
            if (std::abs(s[i]) > heard.load())
                heard.store(std::abs(s[i]));
    });
    // 11025 samples of a 440 Hz tone: as long as the rate makes them.
    std::vector<std::int16_t> tone(11025);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>(kPeak * std::sin(2 * std::numbers::pi * 440.0 * i / 22050.0));
    for (const int rate : {11025, 22050, 44100}) {
        heard.store(0);
        bool ended = false;
        QElapsedTimer t;
        t.start();
        ASSERT_TRUE(backend->playPcm(5, tone, rate, [&] { ended = true; })) << rate;
        EXPECT_TRUE(backend->channelPlaying(5));
        ASSERT_TRUE(runUntil([&] { return ended; }, 3000)) << rate;
        EXPECT_NEAR(static_cast<double>(t.elapsed()), 11025.0 * 1000 / rate, 150.0) << rate;
        EXPECT_FALSE(backend->channelPlaying(5));
        EXPECT_NEAR(heard.load(), kPeak, kPeak / 10) << rate << ": converted, not distorted";
    }
    backend->setPostMixObserver({});

    // Close stops it at once, and its end is never reported.
    bool ended = false;
    ASSERT_TRUE(backend->playPcm(5, tone, 22050, [&] { ended = true; }));
    backend->close(5);
    EXPECT_FALSE(backend->channelPlaying(5));
    runUntil([&] { return ended; }, 700);
    EXPECT_FALSE(ended);

    EXPECT_FALSE(backend->playPcm(5, {}, 22050, {})) << "no samples";
    EXPECT_FALSE(backend->playPcm(5, tone, 0, {})) << "no rate";
    EXPECT_FALSE(backend->playPcm(SdlSoundBackend::kMixerChannels, tone, 22050, {})) << "no such channel";
}

} // namespace
} // namespace mirtos
