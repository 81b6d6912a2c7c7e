#include "sound/SoundLength.h"
#include "sound/SdlSoundBackend.h"
#include "sound/SoundDecoding.h"

#include "../TestFiles.h"
#include "WavFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "SoundTestSupport.h"

#include <gtest/gtest.h>

namespace mirtos {
namespace {

QByteArray varLen(std::uint32_t v)
{
    QByteArray out(1, static_cast<char>(v & 0x7F));
    while (v >>= 7)
        out.prepend(static_cast<char>(0x80 | (v & 0x7F)));
    return out;
}

// A few dozen bytes: one beat a second, a note held `seconds` beats.
QByteArray midiLasting(std::uint32_t seconds)
{
    const QByteArray events = QByteArray("\x00\xFF\x51\x03", 4) + test::bigEndian(1000000, 3) +
                              QByteArray("\x00\x90\x45\x64", 4) + varLen(seconds) +
                              QByteArray("\x80\x45\x00\x00\xFF\x2F\x00", 7);
    return "MThd" + test::bigEndian(6, 4) + test::bigEndian(0, 2) + test::bigEndian(1, 2) + test::bigEndian(1, 2) +
           "MTrk" + test::bigEndian(static_cast<std::uint32_t>(events.size()), 4) + events;
}

// 44.1 kHz 16-bit stereo whose header claims `seconds` of samples; only a
// few hundred are there.
QByteArray wavClaiming(double seconds)
{
    QByteArray samples;
    for (int i = 0; i < 1000; ++i)
        samples.append(static_cast<char>(i % 2 ? 0x10 : 0x00));
    return test::wavFile(44100, 2, 16, samples, static_cast<std::int32_t>(seconds * 44100 * 4));
}

// MPEG-1 layer III frames at 128 kbit/s, 44.1 kHz: 417 bytes, 1152 samples each.
QByteArray mp3Frames(int frames)
{
    QByteArray frame(417, '\0');
    frame[0] = '\xFF';
    frame[1] = '\xFB';
    frame[2] = '\x90';
    frame[3] = '\x44';
    QByteArray out = "ID3" + QByteArray("\x04\x00\x00\x00\x00\x00\x05", 7) + QByteArray(5, 'x');
    out.reserve(out.size() + frames * frame.size());
    for (int i = 0; i < frames; ++i)
        out += frame;
    return out;
}

TEST(SoundLengthTest, FromTheHeadersByTheContentsNotTheName)
{
    constexpr double kFrame = 1152.0 / 44100;
    const struct {
        const char *what;
        QByteArray data;
        std::optional<SoundFormat> format;
        double seconds;
    } cases[] = {
        {"WAV of the test data", test::readFile(test::dataFile("tone-1s.wav")), SoundFormat::Wav, 1.0},
        {"MIDI of the test data", test::readFile(test::dataFile("note-2s.mid")), SoundFormat::Midi, 2.0},
        {"a WAV header's claim", wavClaiming(3600), SoundFormat::Wav, 3600.0},
        {"a long MIDI in a few bytes", midiLasting(6 * 3600), SoundFormat::Midi, 6 * 3600.0},
        {"MP3 frames after an ID3 tag", mp3Frames(100), SoundFormat::Mp3, 100 * kFrame},
        {"MP3 frames counted only past the limit", mp3Frames(40000), SoundFormat::Mp3,
         (std::floor(kMaxSoundSeconds / kFrame) + 1) * kFrame},
        {"Ogg", QByteArray("OggS\0\x02", 6) + QByteArray(100, '\0'), std::nullopt, 0},
        {"RIFF but not WAVE", QByteArray("RIFF\x04\0\0\0AVI ", 12), std::nullopt, 0},
        {"a WAV without its format chunk", wavClaiming(1).remove(12, 24), std::nullopt, 0},
        {"a WAV without its data chunk", wavClaiming(1).first(36), std::nullopt, 0},
        {"an odd-sized data chunk, padded, before the format",
         QByteArray("RIFF\x30\0\0\0WAVEdata\x03\0\0\0abc\0", 24) + wavClaiming(1).sliced(12, 24), SoundFormat::Wav,
         3.0 / (44100 * 4)},
        {"a WAV of byte rate 0", wavClaiming(1).replace(28, 4, QByteArray(4, '\0')), std::nullopt, 0},
        {"a damaged MIDI", midiLasting(10).chopped(3), std::nullopt, 0},
        {"nothing", QByteArray(), std::nullopt, 0},
    };
    for (const auto &c : cases) {
        const auto length = soundLength(c.data);
        ASSERT_EQ(length.has_value(), c.format.has_value()) << c.what;
        if (!length)
            continue;
        EXPECT_EQ(length->format, *c.format) << c.what;
        EXPECT_NEAR(length->seconds, c.seconds, 1e-6) << c.what;
    }
    const auto mp3 = soundLength(test::readFile(test::dataFile("tone-2s.mp3")));
    ASSERT_TRUE(mp3);
    EXPECT_EQ(mp3->format, SoundFormat::Mp3);
    EXPECT_NEAR(mp3->seconds, 2.0, 0.1) << "the encoder's padding frames count";
}

class SoundLimits : public test::SdlBackendSuite {
protected:
    void SetUp() override
    {
        SdlBackendSuite::SetUp();
        ASSERT_TRUE(dir.isValid());
    }
    QString write(const char *name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(test::writeFile(path, bytes)) << name;
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(SoundLimits, TooLongSoundsAreRefusedBeforeDecodingAndTheirChannelCloses)
{
    const struct {
        const char *name;
        QByteArray bytes;
        bool opens;
    } cases[] = {
        {"eleven-minutes.mid", midiLasting(11 * 60), false},
        {"seven-hours.mid", midiLasting(7 * 3600), false},

        {"an-hour.wav", wavClaiming(3600), false},
        {"just-over.wav", wavClaiming(kMaxSoundSeconds + 1), false},
        {"at-the-limit.wav", wavClaiming(kMaxSoundSeconds), true},
        {"over-ten-minutes.mp3", mp3Frames(23100), false},
        {"ogg-named.wav", test::readFile(test::dataFile("tone-1s.wav")).replace(0, 4, "OggS"), false},
    };
    for (const auto &c : cases) {
        const QString path = write(c.name, c.bytes);
        ASSERT_TRUE(backend->open(1, test::dataFile("tone-1s.wav")));
        backend->play(1, {});
        ASSERT_TRUE(test::runUntil([&] { return backend->channelPlaying(1); })) << "once decoded";
        const auto decodes = backend->decodes();
        EXPECT_EQ(backend->open(1, path), c.opens) << c.name;
        EXPECT_EQ(backend->decodes(), decodes + (c.opens ? 1 : 0)) << c.name << ": refused without decoding";
        EXPECT_FALSE(backend->channelPlaying(1)) << c.name << ": the old sound has stopped";
    }
    backend->close(1);
}

TEST_F(SoundLimits, AHugeFileIsRefusedByItsSize)
{
    // A one-second WAV header at the start of two sparse gigabytes.
    const QString path = write("huge.wav", wavClaiming(1));
    ASSERT_TRUE(backend->open(2, path)) << "the same file, small";
    backend->close(2);
    QFile f(path);
    ASSERT_TRUE(f.resize(qint64(2) * 1024 * 1024 * 1024 - 1));
    const auto decodes = backend->decodes();
    EXPECT_FALSE(backend->open(2, path));
    EXPECT_EQ(backend->decodes(), decodes);
    EXPECT_EQ(backend->length(path), std::chrono::microseconds(0));
}

// A sound is read in its own size, not the cap's: a recording opens its
// sounds again and again, and a read that reserves the cap (256 MB) each
// time leaves the program's memory growing.
TEST_F(SoundLimits, ASoundIsReadInItsOwnSize)
{
    const QByteArray wav = wavClaiming(0.001);
    const std::optional<SoundSource> source = readSoundSource(write("small.wav", wav));
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(source->data, wav);
    EXPECT_LT(source->data.capacity(), 2 * wav.size());
}

} // namespace
} // namespace mirtos
