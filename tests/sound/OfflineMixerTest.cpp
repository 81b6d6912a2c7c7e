#include "sound/OfflineMixer.h"
#include "sound/SdlSoundBackend.h"
#include "sound/SoundPlayer.h"
#include "sound/Speaker.h"

#include "../TestFiles.h"
#include "MidiBytes.h"
#include "SoundTestSupport.h"
#include "WavFixture.h"
#include "base/ByteWriter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace mirtos {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kRate = OfflineMixer::kDefaultSampleRate;
// One video frame at 30 frames a second, as a recording advances the clock.
constexpr Clock::Duration kVideoFrame = std::chrono::nanoseconds(1s) / 30;

// A stereo frame of the track.
struct StereoFrame {
    std::int16_t left = 0, right = 0;
    friend bool operator==(const StereoFrame &, const StereoFrame &) = default;
};

class OfflineMixing : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(mixer.ready()) << "SDL's dummy driver always opens";
    }

    // A 48 kHz stereo WAV of the frames given.
    QString wav(const char *name, const std::vector<StereoFrame> &frames)
    {
        ByteWriter bytes;
        for (const StereoFrame &f : frames) {
            bytes.writeI16(f.left);
            bytes.writeI16(f.right);
        }
        return write(name, test::wavFile(static_cast<int>(kRate), 2, 16, bytes.data()));
    }
    QString constant(const QByteArray &name, std::size_t frames, std::int16_t value)
    {
        return wav(name.constData(), std::vector<StereoFrame>(frames, StereoFrame{value, value}));
    }
    QString write(const char *name, const QByteArray &data)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(test::writeFile(path, data)) << name;
        return path;
    }
    // The next `frames` frames of the track, rendered in pieces of a video
    // frame's length (1600 frames) as the recorder takes them.
    std::vector<StereoFrame> render(std::size_t frames)
    {
        std::vector<StereoFrame> out(frames);
        for (std::size_t done = 0; done < frames;) {
            const std::size_t n = std::min<std::size_t>(1600, frames - done);
            EXPECT_EQ(mixer.render(&out[done].left, n), n);
            done += n;
        }
        return out;
    }
    static std::int64_t firstSounding(const std::vector<StereoFrame> &track)
    {
        const auto it = std::find_if(track.begin(), track.end(), [](StereoFrame f) { return f != StereoFrame{}; });
        return it == track.end() ? -1 : it - track.begin();
    }
    static std::int64_t lastSounding(const std::vector<StereoFrame> &track)
    {
        const auto it = std::find_if(track.rbegin(), track.rend(), [](StereoFrame f) { return f != StereoFrame{}; });
        return it == track.rend() ? -1 : track.rend() - it - 1;
    }
    // Advances the clock to `t` in video frames and then exactly to it.
    void advanceTo(Clock::TimePoint t)
    {
        while (time.now() + kVideoFrame <= t)
            time.advance(kVideoFrame);
        time.advance(t - time.now());
    }

    QTemporaryDir dir;
    ManualClock time;
    ScopedClock useTime{time};
    OfflineMixer mixer;
};

TEST_F(OfflineMixing, ASoundStartsAtTheSampleOfItsClockTimeUnchanged)
{
    std::vector<StereoFrame> click;
    for (int i = 0; i < 100; ++i)
        click.push_back({static_cast<std::int16_t>(100 + i), static_cast<std::int16_t>(-100 - 3 * i)});
    ASSERT_TRUE(mixer.open(0, wav("click.wav", click)));
    time.advance(1234567us);
    bool ended = false;
    mixer.play(0, [&] { ended = true; });

    const std::int64_t start = 1234567 * kRate / 1000000; // floor
    EXPECT_EQ(start, 59259);
    const std::vector<StereoFrame> track = render(2 * kRate);
    ASSERT_EQ(firstSounding(track), start);
    EXPECT_EQ(lastSounding(track), start + 99);
    EXPECT_TRUE(std::equal(click.begin(), click.end(), track.begin() + start)) << "at full volume, as written";
    EXPECT_EQ(mixer.voiceCount(), 0u) << "forgotten once rendered";

    // The end falls at the first instant of the sample after the last.
    const Clock::TimePoint endsAt = mixer.timeOfSample(start + 100);
    EXPECT_EQ(mixer.sampleAt(endsAt), start + 100);
    EXPECT_EQ(mixer.sampleAt(endsAt - 1ns), start + 99);
    time.advance(endsAt - time.now() - 1ns);
    EXPECT_FALSE(ended);
    time.advance(1ns);
    EXPECT_TRUE(ended);
}

TEST_F(OfflineMixing, AChainOfSoundsAbutsWhileTheClockMovesInVideoFrames)
{
    // Each shorter than a video frame: a chain that waited for the next
    // frame would leave gaps.
    const QString first = constant("first.wav", 1000, 1000);
    const QString second = constant("second.wav", 700, 2000);
    const QString third = constant("third.wav", 500, 3000);
    SoundPlayer player(mixer);
    bool done = false;
    time.advance(17 * kVideoFrame);
    const std::int64_t start = mixer.sampleAt(time.now());
    // As an announcement plays them: two synchronous sounds, the second
    // with a pause after it, then one asynchronous on another channel.
    player.PlaySnd(first, QStringLiteral("S1"), 1, 0, [&] {
        player.PlaySnd(second, QStringLiteral("S1"), 1, 100,
                       [&] { player.PlaySnd(third, QStringLiteral("S2"), 0, 0, [&] { done = true; }); });
    });
    for (int i = 0; i < 30 && !done; ++i)
        time.advance(kVideoFrame);
    ASSERT_TRUE(done);

    const std::int64_t pause = kRate / 10;
    const std::vector<StereoFrame> track = render(static_cast<std::size_t>(mixer.sampleAt(time.now()) + kRate));
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(track.size()); ++i) {
        std::int16_t expected = 0;
        if (i >= start && i < start + 1000)
            expected = 1000;
        else if (i >= start + 1000 && i < start + 1700)
            expected = 2000;
        else if (i >= start + 1700 + pause && i < start + 1700 + pause + 500)
            expected = 3000;
        ASSERT_EQ(track[static_cast<std::size_t>(i)].left, expected) << "at sample " << i << " from " << start;
    }
}

TEST_F(OfflineMixing, CloseAndReplayCutAtTheirSampleAndDropTheEnd)
{
    const QString tone = constant("tone.wav", static_cast<std::size_t>(kRate), 1000);
    ASSERT_TRUE(mixer.open(0, tone));
    ASSERT_TRUE(mixer.open(1, tone));
    int ends = 0;
    time.advance(100ms);
    mixer.play(0, [&] { ends += 1; });
    mixer.play(1, [&] { ends += 10; });
    time.advance(5 * kVideoFrame + 123us);
    const std::int64_t closedAt = mixer.sampleAt(time.now());
    mixer.close(0);
    // Channel 1 plays its sound again: the first play stops where the
    // second starts.
    time.advance(250ms);
    const std::int64_t replayedAt = mixer.sampleAt(time.now());
    mixer.play(1, [&] { ends += 100; });
    time.advance(2s);
    EXPECT_EQ(ends, 100) << "only the replay ends";

    const std::vector<StereoFrame> track = render(static_cast<std::size_t>(3 * kRate));
    const std::int64_t start = kRate / 10;
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(track.size()); ++i) {
        const bool zero = i >= start && i < closedAt;
        const bool one = (i >= start && i < replayedAt) || (i >= replayedAt && i < replayedAt + kRate);
        ASSERT_EQ(track[static_cast<std::size_t>(i)].left, (zero ? 1000 : 0) + (one ? 1000 : 0)) << "at sample " << i;
    }
}

// A fade falls linearly from the sample it is asked at to silence at its
// length, where the voice ends and its `ended` runs; nothing playing, none.
TEST_F(OfflineMixing, AFadeRampsTheVoiceToSilenceAndEndsItThere)
{
    const QString tone = constant("fade.wav", static_cast<std::size_t>(kRate), 1000);
    ASSERT_TRUE(mixer.open(0, tone));
    EXPECT_FALSE(mixer.fadeOut(0, 100ms)) << "nothing plays yet";
    std::optional<std::int64_t> endedAt;
    mixer.play(0, [&] { endedAt = mixer.sampleAt(time.now()); });
    advanceTo(Clock::TimePoint(250ms));
    const std::int64_t from = mixer.sampleAt(time.now());
    ASSERT_TRUE(mixer.fadeOut(0, 100ms));
    const std::int64_t to = from + kRate / 10;
    advanceTo(Clock::TimePoint(2s));
    ASSERT_TRUE(endedAt);
    EXPECT_EQ(*endedAt, to) << "the voice's end is the fade's";
    const std::vector<StereoFrame> track = render(static_cast<std::size_t>(kRate));
    EXPECT_EQ(track[static_cast<std::size_t>(from - 1)].left, 1000);
    EXPECT_EQ(track[static_cast<std::size_t>(from)].left, 1000);
    EXPECT_NEAR(track[static_cast<std::size_t>((from + to) / 2)].left, 500, 1);
    EXPECT_NEAR(track[static_cast<std::size_t>(to - 1)].left, 0, 1);
    EXPECT_LT(lastSounding(track), to) << "silent from the fade's end";
    EXPECT_GT(lastSounding(track), to - 10);
}

TEST_F(OfflineMixing, ChannelsAddUpAsSdlMixerAddsThemClampedAfterEach)
{
    const struct {
        std::int16_t a, b, c;
        std::int16_t mixed;
    } cases[] = {
        {1000, 2000, -500, 2500},
        {20000, 20000, 0, 32767},
        {-20000, -20000, 0, -32768},
        // Clamped after the second channel, then the third is added.
        {30000, 30000, -30000, 2767},
        {-30000, -30000, 30000, -2768},
    };
    for (const auto &c : cases) {
        const auto at = mixer.renderedFrames();
        // Files of their own: the cache knows a file by its time and size.
        const QByteArray name = QByteArray::number(at);
        ASSERT_TRUE(mixer.open(0, constant(name + "a.wav", 10, c.a)));
        ASSERT_TRUE(mixer.open(1, constant(name + "b.wav", 10, c.b)));
        ASSERT_TRUE(mixer.open(2, constant(name + "c.wav", 10, c.c)));
        time.advance(mixer.timeOfSample(at) - time.now());
        for (int channel = 0; channel < 3; ++channel)
            mixer.play(channel, {});
        const std::vector<StereoFrame> track = render(10);
        EXPECT_EQ(track.front(), (StereoFrame{c.mixed, c.mixed})) << c.a << " " << c.b << " " << c.c;
        EXPECT_EQ(track.back(), (StereoFrame{c.mixed, c.mixed})) << c.a << " " << c.b << " " << c.c;
    }
}

TEST_F(OfflineMixing, RawSamplesAreResampledToTheTrackRate)
{
    const struct {
        int rate;
        std::size_t samples;
        std::int64_t frames;
    } cases[] = {{22050, 22050, 48000}, {22050, 11025, 24000}, {16000, 8000, 24000}, {48000, 4800, 4800}};
    for (const auto &c : cases) {
        const std::int64_t start = mixer.sampleAt(time.now());
        std::optional<std::int64_t> endedAt;
        ASSERT_TRUE(mixer.playPcm(kSpeechChannel, std::vector<std::int16_t>(c.samples, 5000), c.rate,
                                  [&] { endedAt = mixer.sampleAt(time.now()); }));
        while (!endedAt && time.now() < 10s * (1 + mixer.renderedFrames() / kRate))
            time.advance(kVideoFrame);
        ASSERT_TRUE(endedAt) << c.rate;
        EXPECT_NEAR(static_cast<double>(*endedAt - start), static_cast<double>(c.frames), 1.0) << c.rate;
        const std::vector<StereoFrame> track =
            render(static_cast<std::size_t>(mixer.sampleAt(time.now()) - mixer.renderedFrames()));
        const std::int64_t offset = mixer.renderedFrames() - static_cast<std::int64_t>(track.size());
        EXPECT_NEAR(static_cast<double>(offset + firstSounding(track)), static_cast<double>(start), 1.0) << c.rate;
        EXPECT_NEAR(static_cast<double>(offset + lastSounding(track)), static_cast<double>(*endedAt - 1), 1.0)
            << c.rate;
        EXPECT_NEAR(track[static_cast<std::size_t>(start - offset + c.frames / 2)].left, 5000, 50) << c.rate;
    }
    EXPECT_FALSE(mixer.playPcm(kSpeechChannel, {}, 22050, {})) << "nothing to play";
    EXPECT_FALSE(mixer.playPcm(kSpeechChannel, {1, 2}, 0, {})) << "no rate";
    EXPECT_FALSE(mixer.playPcm(OfflineMixer::kMixerChannels, {1, 2}, 22050, {})) << "no such channel";
}

TEST_F(OfflineMixing, MidiAndMp3DecodeAsTheLiveMixerDecodesThem)
{
    const QString midi = write("note.mid", test::heldNoteMidi(1));
    for (const QString &path : {midi, test::dataFile("tone-1s.mp3"), test::dataFile("tone-1s.wav")}) {
        const auto at = mixer.renderedFrames();
        time.advance(mixer.timeOfSample(at) - time.now());
        ASSERT_TRUE(mixer.open(3, path)) << path.toStdString();
        std::optional<std::int64_t> endedAt;
        mixer.play(3, [&] { endedAt = mixer.sampleAt(time.now()); });
        time.advance(2s);
        ASSERT_TRUE(endedAt) << path.toStdString();
        EXPECT_NEAR(static_cast<double>(*endedAt - at), static_cast<double>(kRate), kRate * 0.05) << path.toStdString();
        const std::vector<StereoFrame> track = render(static_cast<std::size_t>(2 * kRate));
        int peak = 0;
        for (const StereoFrame f : track)
            peak = std::max({peak, std::abs(f.left), std::abs(f.right)});
        EXPECT_GT(peak, 4000) << path.toStdString() << ": heard at the level of the other kinds";
    }
}

TEST_F(OfflineMixing, AFileThatCannotBeDecodedDoesNotOpen)
{
    QByteArray brokenWav = test::wavFile(static_cast<int>(kRate), 2, 16, QByteArray(400, '\x01'));
    brokenWav[22] = 0; // no channels
    const QString cases[] = {
        test::dataFile("README.md"),
        dir.filePath(QStringLiteral("missing.wav")),
        write("noise.wav", QByteArray(2000, '\x5A')),
        write("broken.wav", brokenWav),
    };
    const QString good = constant("good.wav", 100, 1000);
    for (const QString &path : cases) {
        ASSERT_TRUE(mixer.open(0, good));
        EXPECT_FALSE(mixer.open(0, path)) << path.toStdString();
        bool ended = false;
        mixer.play(0, [&] { ended = true; });
        time.advance(1s);
        EXPECT_FALSE(ended) << path.toStdString() << ": the channel was left closed";
    }
    EXPECT_EQ(lastSounding(render(static_cast<std::size_t>(5 * kRate))), -1);
}

// Hands the speaker's samples on to the mixer, noting each line and the
// clock's time when it came.
class NotingBackend final : public SoundBackend {
public:
    explicit NotingBackend(OfflineMixer &mixer) : mixer_(mixer) {}
    bool open(int channel, const QString &path) override { return mixer_.open(channel, path); }
    void play(int channel, std::function<void()> ended) override { mixer_.play(channel, std::move(ended)); }
    void close(int channel) override { mixer_.close(channel); }
    bool playPcm(int channel, const std::vector<std::int16_t> &mono, int sampleRate,
                 std::function<void()> ended) override
    {
        lines.push_back(Line{mono, sampleRate, clock().now()});
        return mixer_.playPcm(channel, mono, sampleRate, std::move(ended));
    }
    struct Line {
        std::vector<std::int16_t> mono;
        int rate = 0;
        Clock::TimePoint at;
    };
    std::vector<Line> lines;

private:
    OfflineMixer &mixer_;
};

QString sampleRouteReadings()
{
    return QStringLiteral(MIRTOS_SOURCE_DIR "/samples/readings.txt");
}

TEST_F(OfflineMixing, ASpokenLineIsPreparedThenStartsAtTheSampleOfItsSpeakCall)
{
    NotingBackend noting(mixer);
    auto speaker = makeJapaneseSpeaker(noting, sampleRouteReadings());
    ASSERT_TRUE(speaker->available());
    EXPECT_FALSE(speaker->preparing());

    time.advance(2345678us);
    const std::int64_t asked = mixer.sampleAt(time.now());
    speaker->speak(QStringLiteral("次は、市役所前です。"));
    EXPECT_TRUE(speaker->preparing());
    // The clock stands still while the line is prepared, as in a recording.
    bool endedEarly = false;
    ASSERT_TRUE(test::runUntil([&] {
        endedEarly = endedEarly || (!speaker->preparing() && noting.lines.empty());
        return !speaker->preparing();
    }));
    EXPECT_FALSE(endedEarly) << "prepared until the samples reached the mixer";
    ASSERT_EQ(noting.lines.size(), 1u);
    EXPECT_TRUE(speaker->speaking());
    EXPECT_EQ(speaker->status(), 0);

    const NotingBackend::Line &line = noting.lines[0];
    const auto lineFrames = static_cast<std::int64_t>(line.mono.size()) * kRate / line.rate;
    while (speaker->speaking() && time.now() < 60s)
        time.advance(kVideoFrame);
    EXPECT_FALSE(speaker->speaking()) << "the line ended on the clock";
    const std::vector<StereoFrame> track = render(static_cast<std::size_t>(asked + lineFrames + kRate));
    const auto firstVoiced = std::find_if(line.mono.begin(), line.mono.end(), [](std::int16_t s) { return s != 0; });
    const std::int64_t voicedAt = asked + (firstVoiced - line.mono.begin()) * kRate / line.rate;
    EXPECT_GE(firstSounding(track), asked);
    EXPECT_LE(firstSounding(track), voicedAt + 2);
    EXPECT_NEAR(static_cast<double>(lastSounding(track)), static_cast<double>(asked + lineFrames), 0.01 * kRate);

    // Stopped while it is prepared: no longer prepared, and nothing comes.
    speaker->speak(QStringLiteral("次は、終点です。"));
    EXPECT_TRUE(speaker->preparing());
    speaker->stop();
    EXPECT_FALSE(speaker->preparing());
    // Nothing to say: prepared until the synthesis gives nothing.
    speaker->speak(QStringLiteral("、。"));
    EXPECT_TRUE(speaker->preparing());
    ASSERT_TRUE(test::runUntil([&] { return !speaker->preparing(); }));
    EXPECT_EQ(speaker->status(), -1);
    EXPECT_EQ(noting.lines.size(), 1u) << "the stopped line never played";
}

TEST(OfflineMixerBeside, ALiveMixerLeavesTheOfflineOneUnready)
{
    ManualClock time;
    ScopedClock useTime(time);
    {
        SdlSoundBackend live;
        ASSERT_TRUE(live.ready());
        OfflineMixer offline;
        EXPECT_FALSE(offline.ready());
        EXPECT_FALSE(offline.open(0, test::dataFile("tone-1s.wav")));
        EXPECT_TRUE(live.open(0, test::dataFile("tone-1s.wav"))) << "the live mixer goes on";
    }
    OfflineMixer alone;
    EXPECT_TRUE(alone.ready());
    EXPECT_EQ(alone.sampleRate(), 48000);
}

} // namespace
} // namespace mirtos
