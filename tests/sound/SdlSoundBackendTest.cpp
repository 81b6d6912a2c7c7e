#include "sound/SdlSoundBackend.h"
#include "sound/SoundPlayer.h"

#include "../TestFiles.h"
#include "MixerClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "SoundTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>

namespace mirtos {
namespace {

using namespace std::chrono_literals;

class SdlBackend : public test::SdlBackendSuite {};

TEST_F(SdlBackend, DecodesWavMp3AndMidiToTheirLength)
{
    for (const char *name : {"tone-1s.wav", "tone-1s.mp3", "note-1s.mid", "tone-2s.mp3", "note-2s.mid"}) {
        const double seconds = name[std::strlen(name) - 6] == '2' ? 2.0 : 1.0;
        const double got = std::chrono::duration<double>(backend->length(test::dataFile(name))).count();
        EXPECT_NEAR(got, seconds, seconds * 0.05) << name;
    }
    EXPECT_EQ(backend->length(test::dataFile("README.md")), 0us) << "not a sound";
    EXPECT_FALSE(SdlSoundBackend::soundFontPath().isEmpty()) << "the small General MIDI soundfont";
}

TEST_F(SdlBackend, CachesByPathAndModificationTime)
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.wav"));
    ASSERT_TRUE(QFile::copy(test::dataFile("tone-1s.wav"), copy));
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
    {
        test::MixerClock mixer(*backend, 1);
        ASSERT_TRUE(backend->open(1, test::dataFile("tone-1s.wav")));
        bool ended = false;
        backend->play(1, [&] { ended = true; });
        ASSERT_TRUE(test::runUntil([&] { return ended; }));
        EXPECT_NEAR(mixer.playedSeconds(), 1.0, 0.02) << "on the mixer's clock";
    }

    // Replaying cuts off the first play: only the second one reports its end.
    {
        test::MixerClock mixer(*backend, 2);
        int ends = 0;
        ASSERT_TRUE(backend->open(2, test::dataFile("tone-1s.wav")));
        backend->play(2, [&] { ends += 10; });
        backend->play(2, [&] { ends += 1; });
        ASSERT_TRUE(test::runUntil([&] { return ends > 0; }));
        const double endedAt = mixer.seconds();
        test::runUntil([&] { return mixer.seconds() > endedAt + 0.05; });
        EXPECT_EQ(ends, 1);
    }

    test::MixerClock mixer(*backend, 3);
    bool closedEnded = false;
    ASSERT_TRUE(backend->open(3, test::dataFile("tone-1s.wav")));
    backend->play(3, [&] { closedEnded = true; });
    backend->close(3);
    // Well past the second the sound would have taken.
    test::runUntil([&] { return closedEnded || mixer.seconds() > 1.2; });
    EXPECT_FALSE(closedEnded);
    EXPECT_EQ(mixer.playedSeconds(), 0.0);
}

TEST_F(SdlBackend, PlayerRunsASynchronousMidiThroughTheRealMixer)
{
    // The pause after the sound runs on the injectable clock.
    ManualClock time;
    ScopedClock useTime{time};
    test::MixerClock mixer(*backend, soundChannelIndex(QStringLiteral("S3")));
    SoundPlayer player(*backend);
    bool continued = false;
    player.PlaySnd(test::dataFile("note-1s.mid"), QStringLiteral("S3"), 1, 100, [&] { continued = true; });
    EXPECT_FALSE(continued) << "returns at once";
    ASSERT_TRUE(test::runUntil([&] { return !player.waiting(2); }));
    // The MIDI's silence is trimmed: the sound ends after about one second.
    EXPECT_NEAR(mixer.playedSeconds(), 1.0, 0.05);
    EXPECT_FALSE(continued) << "the pause follows the sound";
    time.advance(99ms);
    EXPECT_FALSE(continued);
    time.advance(1ms);
    EXPECT_TRUE(continued);
    player.CloseAllSnd();
}

TEST_F(SdlBackend, ALongMidiDecodesOffTheInterfaceThreadAndLaterPlaysWaitForIt)
{
    QTemporaryDir dir;
    const QString midi = dir.filePath(QStringLiteral("long.mid"));
    ASSERT_TRUE(test::writeFile(midi, test::heldNoteMidi(120)));
    ASSERT_TRUE(backend->open(1, test::dataFile("tone-1s.wav")));
    ASSERT_TRUE(test::runUntil([&] { return !backend->decoding(1); }));
    backend->close(1);

    test::MixerClock mixer(*backend, 0);
    ASSERT_TRUE(backend->open(0, midi));
    // Two minutes of music take a good part of a second to render: had the
    // call rendered them, the sound would be decoded by now.
    EXPECT_TRUE(backend->decoding(0)) << "open returns while the music decodes";
    bool firstEnded = false;
    backend->play(0, [&] { firstEnded = true; });
    ASSERT_TRUE(backend->open(1, test::dataFile("tone-1s.wav")));
    EXPECT_FALSE(backend->decoding(1)) << "from the cache";
    bool secondEnded = false;
    backend->play(1, [&] { secondEnded = true; });
    EXPECT_FALSE(backend->channelPlaying(1)) << "a later play waits for the one before it";
    ASSERT_TRUE(test::runUntil([&] { return backend->channelPlaying(1); }));
    EXPECT_FALSE(backend->decoding(0));
    EXPECT_TRUE(backend->channelPlaying(0)) << "the music started first";
    ASSERT_TRUE(test::runUntil([&] { return secondEnded; }));
    EXPECT_FALSE(firstEnded);
    backend->close(0);
    backend->close(1);
}

TEST_F(SdlBackend, TheCacheIsBoundByBytesNotByCount)
{
    QTemporaryDir dir;
    constexpr int kFiles = 80;
    for (int i = 0; i < kFiles; ++i)
        ASSERT_TRUE(QFile::copy(test::dataFile("tone-1s.wav"), dir.filePath(QStringLiteral("t%1.wav").arg(i))));
    for (int i = 0; i < kFiles; ++i)
        ASSERT_TRUE(backend->open(0, dir.filePath(QStringLiteral("t%1.wav").arg(i))));
    ASSERT_TRUE(test::runUntil([&] { return !backend->decoding(0); }));
    const auto before = backend->decodes();
    for (int i = 0; i < kFiles; ++i)
        ASSERT_TRUE(backend->open(0, dir.filePath(QStringLiteral("t%1.wav").arg(i))));
    EXPECT_EQ(backend->decodes(), before) << "80 one-second sounds all stay cached";
    EXPECT_LE(backend->cachedBytes(), 256LL * 1024 * 1024);
    backend->close(0);
}

TEST_F(SdlBackend, RawSamplesPlayForTheirLengthAtAnyRate)
{
    constexpr int kPeak = 8000;
    // 11025 samples of a 440 Hz tone: as long as the rate makes them.
    std::vector<std::int16_t> tone(11025);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>(kPeak * std::sin(2 * std::numbers::pi * 440.0 * i / 22050.0));
    {
        test::MixerClock mixer(*backend, 5);
        for (const int rate : {11025, 22050, 44100}) {
            mixer.restart();
            bool ended = false;
            ASSERT_TRUE(backend->playPcm(5, tone, rate, [&] { ended = true; })) << rate;
            EXPECT_TRUE(backend->channelPlaying(5));
            ASSERT_TRUE(test::runUntil([&] { return ended; })) << rate;
            EXPECT_NEAR(mixer.playedSeconds(), 11025.0 / rate, 0.01) << rate;
            EXPECT_FALSE(backend->channelPlaying(5));
            EXPECT_NEAR(mixer.peak(), kPeak, kPeak / 10) << rate << ": converted, not distorted";
        }
    }

    // Close stops it at once, and its end is never reported.
    test::MixerClock mixer(*backend, 5);
    bool ended = false;
    ASSERT_TRUE(backend->playPcm(5, tone, 22050, [&] { ended = true; }));
    backend->close(5);
    EXPECT_FALSE(backend->channelPlaying(5));
    test::runUntil([&] { return ended || mixer.seconds() > 0.7; });
    EXPECT_FALSE(ended);
    EXPECT_EQ(mixer.playedSeconds(), 0.0);

    EXPECT_FALSE(backend->playPcm(5, {}, 22050, {})) << "no samples";
    EXPECT_FALSE(backend->playPcm(5, tone, 0, {})) << "no rate";
    EXPECT_FALSE(backend->playPcm(SdlSoundBackend::kMixerChannels, tone, 22050, {})) << "no such channel";
}

// The level of the loudest decoded sample, in dB of full scale. By peaks,
// not RMS: key.wav's tick dies away within 20 ms where its MIDI note holds.
double peakDb(const std::vector<std::int16_t> &samples)
{
    int peak = 0;
    for (const std::int16_t s : samples)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    return 20 * std::log10(peak / 32768.0);
}

TEST_F(SdlBackend, BuiltInMidiSoundsPeakWithinThreeDbOfTheirWavAndMp3Twins)
{
    for (const char *name : {"step", "step2", "step3", "routeset", "key", "pretape"}) {
        const auto file = [&](const char *ext) {
            return QStringLiteral(MIRTOS_SOURCE_DIR "/assets/sounds/%1.%2")
                .arg(QLatin1String(name), QLatin1String(ext));
        };
        const std::vector<std::int16_t> wav = backend->decodedSamples(file("wav"));
        const std::vector<std::int16_t> mp3 = backend->decodedSamples(file("mp3"));
        const std::vector<std::int16_t> midi = backend->decodedSamples(file("mid"));
        ASSERT_FALSE(wav.empty() || mp3.empty() || midi.empty()) << name;
        EXPECT_NEAR(peakDb(midi), peakDb(wav), 3.0) << name;
        EXPECT_NEAR(peakDb(mp3), peakDb(wav), 1.0) << name;
        EXPECT_LT(peakDb(midi), -0.1) << name << ": raised, yet under full scale";
    }
    EXPECT_TRUE(backend->decodedSamples(test::dataFile("README.md")).empty()) << "not a sound";
}

// In silence the device stands still; a sound starts it again.
class IdleDevice : public test::SdlBackendSuite {
protected:
    static constexpr int kRate = 22050;
    // A 440 Hz tone of `seconds`.
    static std::vector<std::int16_t> tone(double seconds)
    {
        std::vector<std::int16_t> out(static_cast<std::size_t>(seconds * kRate));
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * 440.0 * i / kRate));
        return out;
    }
    static bool standsStill()
    {
        return test::runUntil([] { return !backend->deviceRunning(); });
    }
};

TEST_F(IdleDevice, StandsStillAfterTheLastSoundAndTheNextIsHeardWhole)
{
    test::MixerClock mixer(*backend, 5, test::MixerClock::Silence::Stops);
    bool ended = false;
    ASSERT_TRUE(backend->playPcm(5, tone(0.1), kRate, [&] { ended = true; }));
    EXPECT_TRUE(backend->deviceRunning());
    ASSERT_TRUE(test::runUntil([&] { return ended; }));
    ASSERT_TRUE(standsStill()) << "once nothing sounds";
    EXPECT_NEAR(mixer.playedSeconds(), 0.1, 0.01) << "the sound was not cut short";

    // A file's sound starts the device before the loop runs again, and is
    // mixed from its start to its end.
    mixer.restart();
    ASSERT_TRUE(backend->open(5, test::dataFile("tone-1s.wav")));
    ended = false;
    backend->play(5, [&] { ended = true; });
    EXPECT_TRUE(backend->deviceRunning());
    ASSERT_TRUE(test::runUntil([&] { return ended; }));
    EXPECT_NEAR(mixer.playedSeconds(), 1.0, 0.02);
    EXPECT_GT(mixer.peak(), 1000) << "its samples reached the mix";
    EXPECT_TRUE(standsStill());
    backend->close(5);
}

TEST_F(IdleDevice, MusicKeepsItRunningUntilItEndsOrIsStopped)
{
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "stopped" : "played to its end");
        bool musicEnded = false;
        ASSERT_TRUE(backend->open(0, test::dataFile("note-1s.mid")));
        backend->play(0, [&] { musicEnded = true; });
        ASSERT_TRUE(test::runUntil([&] { return backend->channelPlaying(0); })) << "once decoded";
        // Another sound closed: the device checks for silence at once.
        ASSERT_TRUE(backend->playPcm(5, tone(0.1), kRate, {}));
        backend->close(5);
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(backend->deviceRunning()) << "the music plays on";
        ASSERT_TRUE(backend->channelPlaying(0));
        if (stopped)
            backend->close(0);
        else
            ASSERT_TRUE(test::runUntil([&] { return musicEnded; }));
        EXPECT_TRUE(standsStill());
        backend->close(0);
    }
}

TEST_F(IdleDevice, ASoundStartedAsTheLastOneEndsIsNotCutOff)
{
    test::MixerClock mixer(*backend, 5, test::MixerClock::Silence::Stops);
    ASSERT_TRUE(backend->open(5, test::dataFile("tone-1s.wav")));
    bool ended = false;
    // The end of the first sound runs before the check for silence it asked
    // for: the second starts between the two.
    ASSERT_TRUE(backend->playPcm(6, tone(0.1), kRate, [&] { backend->play(5, [&] { ended = true; }); }));
    ASSERT_TRUE(test::runUntil([&] { return ended; }));
    EXPECT_NEAR(mixer.playedSeconds(), 1.0, 0.02) << "played whole";
    EXPECT_TRUE(standsStill());
    backend->close(5);
    backend->close(6);
}

} // namespace
} // namespace mirtos
