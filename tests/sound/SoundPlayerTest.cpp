/*
 * Checks which backend calls SoundPlayer makes for a path and a channel name, and when it lets its
 * caller go on. The sound files are empty, because the fake backend logs calls such as "open 1
 * Bell.Wav" and the tests compare that log. A test ends a sound itself with end() and moves the
 * clock by hand, so pauses are exact to the millisecond. The two tests at the end cover soundKind
 * and FileExists without a player.
 */
#include "sound/SoundPlayer.h"

#include "FakeSoundBackend.h"
#include "base/Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

using namespace std::chrono_literals;

class SoundChannels : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char *name : {"step.wav", "Bell.Wav", "chime.mp3", "tune.MID", "voice.wma", "song.midi", "long.wave",
                                 "with space's \"quoted\".wav", "UPPER.WAV"})
            touch(QString::fromUtf8(name));
        // Has a playable ending but is a directory, so a check of the name alone would take it for
        // a sound.
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.wav")));
    }
    void touch(const QString &name)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }

    // The order of the members matters: they are built from top to bottom and destroyed in
    // reverse, so the clock outlives `useTime`, and the backend outlives the player that refers to
    // it.
    QTemporaryDir dir;
    ManualClock time;
    ScopedClock useTime{time};
    test::FakeSoundBackend backend;
    SoundPlayer player{backend};
};

// Channel names count from one and backend channels from zero: S2 is channel 1 and S3 is channel
// 2. S5 names no channel.
TEST_F(SoundChannels, WhatEachPathDoesToItsChannel)
{
    // There are three outcomes. An empty log means the call was dropped before it touched the
    // channel, so the old sound plays on. A lone "close" means something matched the path but
    // could not be played. Otherwise the log shows close, open and play in that order.
    const struct {
        const char *what;
        QString path;
        QString channel;
        QStringList log; // after a sound already plays on S2
    } cases[] = {
        {"empty path: nothing at all", QString(), QStringLiteral("S2"), {}},
        {"no such file: nothing at all", path("missing.wav"), QStringLiteral("S2"), {}},
        {"a directory is no file", path("folder.wav"), QStringLiteral("S2"), {}},
        {"other ending: channel closed", path("voice.wma"), QStringLiteral("S2"), {QStringLiteral("close 1")}},
        {".midi is not MID", path("song.midi"), QStringLiteral("S2"), {QStringLiteral("close 1")}},
        {".wave is not WAV", path("long.wave"), QStringLiteral("S2"), {QStringLiteral("close 1")}},
        {"mixed-case ending plays",
         path("Bell.Wav"),
         QStringLiteral("S2"),
         {QStringLiteral("close 1"), QStringLiteral("open 1 Bell.Wav"), QStringLiteral("play 1")}},
        {"MP3",
         path("chime.mp3"),
         QStringLiteral("S2"),
         {QStringLiteral("close 1"), QStringLiteral("open 1 chime.mp3"), QStringLiteral("play 1")}},
        {"MID",
         path("tune.MID"),
         QStringLiteral("S2"),
         {QStringLiteral("close 1"), QStringLiteral("open 1 tune.MID"), QStringLiteral("play 1")}},
        {"spaces and quotes in the path",
         path("with space's \"quoted\".wav"),
         QStringLiteral("S2"),
         {QStringLiteral("close 1"), QStringLiteral("open 1 with space's \"quoted\".wav"), QStringLiteral("play 1")}},
        {"name in another case opens the real file",
         path("upper.wav"),
         QStringLiteral("S2"),
         {QStringLiteral("close 1"), QStringLiteral("open 1 UPPER.WAV"), QStringLiteral("play 1")}},
        {"a wildcard exists but opens nothing", path("*.wav"), QStringLiteral("S2"), {QStringLiteral("close 1")}},
        {"another channel leaves S2 alone",
         path("chime.mp3"),
         QStringLiteral("S3"),
         {QStringLiteral("close 2"), QStringLiteral("open 2 chime.mp3"), QStringLiteral("play 2")}},
        {"no such channel", path("chime.mp3"), QStringLiteral("S5"), {}},
    };
    for (const auto &c : cases) {
        // Gives channel 1 a sound to lose in each round; clearing the log then leaves the calls of
        // the second PlaySnd alone.
        player.PlaySnd(path("step.wav"), QStringLiteral("S2"), 0, 0);
        backend.log.clear();
        bool continued = false;
        // The third argument is 0, which does not wait. The caller goes on before PlaySnd returns,
        // even when the path or the channel was no good.
        player.PlaySnd(c.path, c.channel, 0, 0, [&] { continued = true; });
        EXPECT_EQ(backend.log, c.log) << c.what;
        EXPECT_TRUE(continued) << c.what << ": an asynchronous call goes on at once";
    }
}

TEST_F(SoundChannels, FailedOpenLeavesTheChannelClosed)
{
    backend.failOpen = true;
    bool continued = false;
    // Asks to wait, yet there is no sound whose end could release the caller, so the continuation
    // has to run at once. Without that the caller would hang.
    player.PlaySnd(path("step.wav"), QStringLiteral("S1"), 1, 0, [&] { continued = true; });
    EXPECT_EQ(backend.log, (QStringList{QStringLiteral("close 0"), QStringLiteral("open 0 step.wav")}));
    EXPECT_TRUE(continued);
    EXPECT_FALSE(player.waiting(0));
}

// The 200 ms pause counts from the end of the sound, not from its start: the five seconds before
// end() use up none of it, 199 ms after it are too few, and one more releases the caller.
TEST_F(SoundChannels, SynchronousPlayContinuesAfterTheEndAndThePause)
{
    int continued = 0;
    player.PlaySnd(path("step.wav"), QStringLiteral("S2"), 1, 200, [&] { ++continued; });
    EXPECT_TRUE(player.waiting(1));
    time.advance(5s);
    EXPECT_EQ(continued, 0) << "waits for the sound, however long";
    backend.end(1);
    // waiting() is about the sound alone; it is already false while the pause still runs.
    EXPECT_FALSE(player.waiting(1));
    time.advance(199ms);
    EXPECT_EQ(continued, 0);
    time.advance(1ms);
    EXPECT_EQ(continued, 1);
    // More time must not run the continuation again.
    time.advance(10s);
    EXPECT_EQ(continued, 1);
}

// The second sound on S2 cuts off the first, whose caller then goes on without hearing its end,
// while the caller on S3 is left waiting. The newcomer still needs its own end and its 50 ms
// pause.
TEST_F(SoundChannels, CutOffSynchronousSoundStillContinuesItsCaller)
{
    QStringList order;
    player.PlaySnd(path("step.wav"), QStringLiteral("S2"), 1, 0, [&] { order << QStringLiteral("first"); });
    player.PlaySnd(path("chime.mp3"), QStringLiteral("S3"), 1, 0, [&] { order << QStringLiteral("other"); });
    player.PlaySnd(path("Bell.Wav"), QStringLiteral("S2"), 1, 50, [&] { order << QStringLiteral("second"); });
    // Moves no time but lets the clock run what is already due.
    time.advance(0ms);
    EXPECT_EQ(order, QStringList{QStringLiteral("first")});
    backend.end(1);
    time.advance(50ms);
    EXPECT_EQ(order, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_TRUE(player.waiting(2)) << "the other channel plays on";
}

// Here the waiting caller is dropped, unlike one whose sound is cut off by another. The four
// channels close in order, including those that were idle.
TEST_F(SoundChannels, CloseAllClosesEveryChannelAndDropsWaitingCallers)
{
    bool continued = false;
    player.PlaySnd(path("step.wav"), QStringLiteral("S2"), 1, 0, [&] { continued = true; });
    backend.log.clear();
    player.CloseAllSnd();
    EXPECT_EQ(backend.log, (QStringList{QStringLiteral("close 0"), QStringLiteral("close 1"), QStringLiteral("close 2"),
                                        QStringLiteral("close 3")}));
    // Gives a continuation that was wrongly kept the time to show itself.
    time.advance(1s);
    EXPECT_FALSE(continued);
}

TEST(SoundKindTest, LastThreeCharactersUpperCasedWithoutSpaces)
{
    // The dot plays no part: "xwav" counts as WAV. "a.midi" ends in "idi" and "a.wav " in "av ",
    // neither of which is a kind, so both give an empty string.
    const struct {
        const char16_t *path, *kind;
    } cases[] = {{u"a.wav", u"WAV"}, {u"a.Mp3", u"MP3"}, {u"a.mid", u"MID"}, {u"a.midi", u""},
                 {u"a.wave", u""},   {u"xwav", u"WAV"},  {u"a.wav ", u""},   {u"", u""}};
    for (const auto &c : cases)
        EXPECT_EQ(soundKind(QString::fromUtf16(c.path)), QString::fromUtf16(c.kind))
            << QString::fromUtf16(c.path).toStdString();
}

TEST(FileExistsTest, WildcardsAndCase)
{
    QTemporaryDir dir;
    for (const char *name : {"Step.WAV", "chime.mp3"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    // Case is ignored with and without wildcards, but a plain name must match in full, so
    // "ste.wav" fails. Directories do not count: "s*" is true because of Step.WAV, not because of
    // "sub".
    const struct {
        const char *pattern;
        bool exists;
    } cases[] = {{"Step.WAV", true}, {"step.wav", true}, {"*.wav", true},    {"s?ep.*", true},
                 {"*.MP3", true},    {"*.mid", false},   {"ste.wav", false}, {"sub", false},
                 {"s*", true},       {"", false},        {"x*", false}};
    for (const auto &c : cases)
        EXPECT_EQ(FileExists(dir.filePath(QString::fromLatin1(c.pattern))), c.exists) << c.pattern;
    EXPECT_FALSE(FileExists(QString()));
    // A folder that does not exist is simply no match.
    EXPECT_FALSE(FileExists(dir.filePath(QStringLiteral("nowhere/*.wav"))));
}

} // namespace
} // namespace mirtos
