#include "sound/MidiDuration.h"

#include "../TestFiles.h"

#include <QByteArray>

#include "SoundTestSupport.h"

#include <gtest/gtest.h>

namespace mirtos {
namespace {

QByteArray track(const QByteArray &events)
{
    return "MTrk" + test::bigEndian(static_cast<std::uint32_t>(events.size()), 4) + events;
}

QByteArray smf(int division, std::initializer_list<QByteArray> tracks)
{
    QByteArray out = "MThd" + test::bigEndian(6, 4) + test::bigEndian(1, 2) +
                     test::bigEndian(static_cast<std::uint32_t>(tracks.size()), 2) +
                     test::bigEndian(static_cast<std::uint32_t>(division), 2);
    for (const QByteArray &t : tracks)
        out += t;
    return out;
}

const QByteArray kEnd("\x00\xFF\x2F\x00", 4);

TEST(MidiDurationTest, FollowsTheTempoMapAndTheLongestTrack)
{
    // 480 ticks a beat. Track 1: tempo 120 bpm, after 960 ticks 60 bpm.
    const QByteArray tempo = QByteArray("\x00\xFF\x51\x03", 4) + test::bigEndian(500000, 3) +
                             QByteArray("\x87\x40\xFF\x51\x03", 5) + test::bigEndian(1000000, 3) + kEnd;
    // Track 2: a note held 1920 ticks (960 at 120 bpm = 1 s, 960 at 60 bpm = 2 s),
    // with running status for the note off.
    const QByteArray notes = QByteArray("\x00\x90\x45\x64\x8F\x00\x45\x00", 8) + kEnd;
    const auto seconds = midiDurationSeconds(smf(480, {track(tempo), track(notes)}));
    ASSERT_TRUE(seconds);
    EXPECT_DOUBLE_EQ(*seconds, 3.0);
}

TEST(MidiDurationTest, SmpteDivisionAndDefaultTempo)
{
    // 25 frames a second, 40 ticks a frame: 1000 ticks a second.
    const QByteArray notes = QByteArray("\x00\xC0\x13\x87\x68\xFF\x2F\x00", 8); // program change, end at 1000
    const auto smpte = midiDurationSeconds(smf(0xE728, {track(notes)}));
    ASSERT_TRUE(smpte);
    EXPECT_DOUBLE_EQ(*smpte, 1.0);
    const auto plain = midiDurationSeconds(smf(500, {track(notes)})); // 120 bpm: 1000 ticks = 1 s
    ASSERT_TRUE(plain);
    EXPECT_DOUBLE_EQ(*plain, 1.0);
}

TEST(MidiDurationTest, DamagedFilesReadAsNothing)
{
    const QByteArray good = smf(480, {track(QByteArray("\x00\x90\x45\x64\x83\x60\x80\x45\x00", 9) + kEnd)});
    ASSERT_TRUE(midiDurationSeconds(good));
    for (qsizetype n = 0; n < good.size() - 4; ++n)
        EXPECT_FALSE(midiDurationSeconds(QByteArrayView(good).first(n))) << n;
    EXPECT_FALSE(midiDurationSeconds("RIFF....WAVEfmt "));
    // A track length beyond the data.
    QByteArray lying = good;
    lying.replace(18, 4, test::bigEndian(0x7FFFFFFF, 4));
    EXPECT_FALSE(midiDurationSeconds(lying));
    // Running status with nothing to run on.
    EXPECT_FALSE(midiDurationSeconds(smf(480, {track(QByteArray("\x00\x45\x64", 3) + kEnd)})));
}

TEST(MidiDurationTest, TheTestDataLastsWhatItSays)
{
    const QByteArray midi = test::readFile(QStringLiteral(MIRTOS_SOURCE_DIR "/tests/data/note-2s.mid"));
    ASSERT_FALSE(midi.isEmpty());
    const auto seconds = midiDurationSeconds(midi);
    ASSERT_TRUE(seconds);
    EXPECT_DOUBLE_EQ(*seconds, 2.0);
}

} // namespace
} // namespace mirtos
