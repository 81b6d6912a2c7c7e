#include "sound/Announcements.h"

#include "../QtPrinters.h"
#include "../TestFiles.h"
#include "../TestSupport.h"
#include "FakeSoundBackend.h"
#include "MixerClock.h"
#include "SoundTestSupport.h"
#include "base/Clock.h"
#include "base/Cp932.h"
#include "sound/SoundPlayer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

using namespace std::chrono_literals;

constexpr auto kEnglishPauseLess = Announcements::kEnglishPause - 1ms;

class FakeSpeaker final : public Speaker {
public:
    explicit FakeSpeaker(QStringList &log) : log_(log) {}
    bool available() const override { return ok; }
    void speak(const QString &text) override { log_ << QStringLiteral("speak ") + text; }
    void stop() override { ++stops; }
    void useRouteFolder(const QString &folder) override { routeFolders << folder; }
    int status() const override { return ok ? 0 : -1; }
    bool speaking() const override { return false; }
    bool ok = true;
    int stops = 0;
    QStringList routeFolders;

private:
    QStringList &log_;
};

// Logs the channel and file of every sound into the same log as the speech.
class LoggingBackend final : public SoundBackend {
public:
    explicit LoggingBackend(QStringList &log) : log_(log) {}
    bool open(int channel, const QString &path) override
    {
        log_ << QStringLiteral("sound S%1 %2").arg(channel + 1).arg(QFileInfo(path).fileName());
        return true;
    }
    void play(int channel, std::function<void()> ended) override { ends[channel] = std::move(ended); }
    void close(int channel) override { ends.erase(channel); }
    std::map<int, std::function<void()>> ends;

private:
    QStringList &log_;
};

TEST(TapeFile, FieldsQuotesLineEndsAndShiftJis)
{
    const QByteArray data = toCp932(
        QStringLiteral("次は、駅前です。,1,2\r\n\"お降りの方は、\"\"ボタン\"\"を\",0,1\nテキストだけ\n,x,3\r\n"));
    const auto lines = parseTapeFile(data);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 4u);
    EXPECT_EQ((*lines)[0], (TapeLine{QStringLiteral("次は、駅前です。"), 1, 2, std::nullopt, std::nullopt}));
    EXPECT_EQ((*lines)[1], (TapeLine{QStringLiteral("お降りの方は、\"ボタン\"を"), 0, 1, std::nullopt, std::nullopt}));
    EXPECT_EQ((*lines)[2], (TapeLine{QStringLiteral("テキストだけ"), 0, 0, std::nullopt, std::nullopt}))
        << "missing fields read as 0";
    EXPECT_EQ((*lines)[3], (TapeLine{QString(), 0, 3, std::nullopt, std::nullopt}));
    EXPECT_FALSE(parseTapeFile("\"never closed,1,1\r\n"));
    const auto bom = parseTapeFile("\xEF\xBB\xBF\xE6\xAC\xA1,1,0\n");
    ASSERT_TRUE(bom);
    EXPECT_EQ(bom->front().Text, QStringLiteral("次"));

    // A cut never splits a surrogate pair.
    const QString pairAtTheLimit = QString(kMaxSpokenLength - 1, u'a') + QStringLiteral("𠮷b");
    std::vector<int> cut;
    const auto cutLines = parseTapeFile("\xEF\xBB\xBF" + pairAtTheLimit.toUtf8() + ",0,0\n", &cut);
    ASSERT_TRUE(cutLines);
    EXPECT_EQ(cutLines->front().Text, QString(kMaxSpokenLength - 1, u'a'));
    EXPECT_EQ(cut, std::vector<int>{1});
}

TEST(TapeFile, Utf8WithoutAMarkShiftJisAndUtf8WithAMarkReadAlike)
{
    const struct {
        const char *what;
        const char *text;
    } files[] = {
        {"kana, kanji and punctuation", "次は、駅前です。,1,2\r\n\"お降りの方は、ボタンを\",0,1\r\nｱﾅｳﾝｽ,0,3\r\n"},
        // The UTF-8 bytes of these lines also pair up into valid Shift-JIS.
        {"UTF-8 that is valid Shift-JIS too", "二番,0,2\n三番,1,4\n"},
    };
    for (const auto &f : files) {
        const QString text = QString::fromUtf8(f.text);
        const auto expected = parseTapeFile(toCp932(text));
        ASSERT_TRUE(expected) << f.what;
        ASSERT_EQ(expected->front().Text, text.section(u',', 0, 0).remove(u'"')) << f.what;
        for (const QByteArray &bytes : {text.toUtf8(), QByteArray("\xEF\xBB\xBF") + text.toUtf8()}) {
            const auto lines = parseTapeFile(bytes);
            ASSERT_TRUE(lines) << f.what;
            EXPECT_EQ(*lines, *expected) << f.what << (bytes.startsWith('\xEF') ? " with a mark" : " without a mark");
        }
    }
    EXPECT_EQ(tapeFileEncoding("plain,1,1\n"), TapeEncoding::Cp932) << "ASCII reads the same either way";
    EXPECT_FALSE(tapeFileEncoding("\x82,1,1\n")) << "a lone lead byte is neither";
    EXPECT_FALSE(parseTapeFile("\x82,1,1\n"));
}

TEST(TapeFareField, FormsThatReadAndFormsThatDoNot)
{
    using K = FareKind;
    const struct {
        const char *field;
        std::optional<TapeFares> fares;
        const char *error; // "": none
    } cases[] = {
        {"", std::nullopt, ""},
        {"   ", std::nullopt, "" /* spaces ask for nothing either */},
        {"fare=adult@3", TapeFares{{K::Adult}, 3}, ""},
        {"fare=adult+child@3", TapeFares{{K::Adult, K::Child}, 3}, ""},
        {" FARE = childIC + Adult @ 40 ", TapeFares{{K::ChildIc, K::Adult}, 40}, "" /* case, spaces, order kept */},
        {"ｆａｒｅ＝ｉｃ＋ｃｈｉｌｄ＠１", TapeFares{{K::Ic, K::Child}, 1}, "" /* typed full-width */},
        {"adult@3", std::nullopt, "「fare=」で始まっていません（例: fare=adult+child@3）。"},
        {"fares=adult@3", std::nullopt, "「fare=」で始まっていません（例: fare=adult+child@3）。"},
        {"fare=adult", std::nullopt, "整理券番号がありません（「@」の後に書きます。例: fare=adult+child@3）。"},
        {"fare=@3", std::nullopt, "運賃の種類がありません（adult、child、ic、childIc を「+」でつなぎます）。"},
        {"fare=adult++child@3", std::nullopt,
         "運賃の種類がありません（adult、child、ic、childIc を「+」でつなぎます）。"},
        {"fare=senior@3", std::nullopt, "運賃の種類「senior」はありません（adult、child、ic、childIc のどれかです）。"},
        {"fare=adult+Adult@3", std::nullopt, "運賃の種類「Adult」が 2 度あります。"},
        {"fare=adult@0", std::nullopt, "整理券番号「0」は 1〜40 の数ではありません。"},
        {"fare=adult@41", std::nullopt, "整理券番号「41」は 1〜40 の数ではありません。"},
        {"fare=adult@three", std::nullopt, "整理券番号「three」は 1〜40 の数ではありません。"},
        {"fare=adult@", std::nullopt, "整理券番号「」は 1〜40 の数ではありません。"},
    };
    for (const auto &c : cases) {
        const TapeFaresRead read = parseTapeFares(QString::fromUtf8(c.field));
        EXPECT_EQ(read.fares, c.fares) << c.field;
        EXPECT_EQ(read.error, QString::fromUtf8(c.error)) << c.field;
    }
}

// The fourth field in a file: a three-field line and an empty fourth field
// read as before; a field that does not read is put with the line its record
// starts on, and the line keeps its text and flags.
TEST(TapeFareField, ReadFromTheFileWithTheLinesOfTheFaults)
{
    const QString text = QStringLiteral("三つの欄,1,2\r\n"
                                        "空の四つ目,1,2,\r\n"
                                        "整理券3番の方,0,1,fare=adult+child@3\r\n"
                                        "\"二行に\r\nわたる\",1,0,fare=adult@99\r\n"
                                        "五つ目は読まない,0,0,fare=ic@2,fare=oops\r\n"
                                        "全角,0,0,ｆａｒｅ＝ｃｈｉｌｄＩＣ＠５\r\n"
                                        "種類違い,0,3,fare=kid@1\r\n");
    for (const QByteArray &bytes : {toCp932(text), text.toUtf8()}) {
        const char *encoding = bytes == text.toUtf8() ? "UTF-8" : "Shift-JIS";
        std::vector<TapeFareError> errors;
        const auto lines = parseTapeFile(bytes, nullptr, &errors);
        ASSERT_TRUE(lines) << encoding;
        ASSERT_EQ(lines->size(), 7u) << encoding;
        EXPECT_EQ((*lines)[0], (TapeLine{QStringLiteral("三つの欄"), 1, 2, std::nullopt, std::nullopt})) << encoding;
        EXPECT_EQ((*lines)[1], (TapeLine{QStringLiteral("空の四つ目"), 1, 2, std::nullopt, std::nullopt})) << encoding;
        EXPECT_EQ((*lines)[2], (TapeLine{QStringLiteral("整理券3番の方"), 0, 1,
                                         TapeFares{{FareKind::Adult, FareKind::Child}, 3}, std::nullopt}))
            << encoding;
        EXPECT_EQ((*lines)[3], (TapeLine{QStringLiteral("二行に\r\nわたる"), 1, 0, std::nullopt, std::nullopt}))
            << encoding;
        EXPECT_EQ((*lines)[4].Fares, (TapeFares{{FareKind::Ic}, 2})) << encoding;
        EXPECT_EQ((*lines)[5].Fares, (TapeFares{{FareKind::ChildIc}, 5})) << encoding;
        EXPECT_EQ((*lines)[6], (TapeLine{QStringLiteral("種類違い"), 0, 3, std::nullopt, std::nullopt})) << encoding;
        EXPECT_EQ(
            errors,
            (std::vector<TapeFareError>{
                {4, QStringLiteral("整理券番号「99」は 1〜40 の数ではありません。")},
                {8, QStringLiteral("運賃の種類「kid」はありません（adult、child、ic、childIc のどれかです）。")}}))
            << encoding;
    }
}

TEST(TapeEnglishField, FormsThatReadAndFormsThatDoNot)
{
    const struct {
        const char *field;
        std::optional<const char *> english; // none: the sentence made from the stop's name
    } cases[] = {
        {"en=The next stop is Kawasaki Station West Exit.", "The next stop is Kawasaki Station West Exit."},
        {" EN = Thank you for riding. ", "Thank you for riding." /* case and spaces */},
        {"ｅｎ＝Please hold on.", "Please hold on." /* the keyword typed full-width */},
        {"en=a=b", "a=b" /* the first "=" ends the keyword */},
        {"en=", "" /* no English for this line */},
        {"en=   ", ""},
        {"", std::nullopt},
        {"The next stop is Kawasaki.", std::nullopt /* no keyword: read as before, not at all */},
        {"eng=Hello.", std::nullopt},
        {"fare=adult@3", std::nullopt},
        {"memo", std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<QString> read = parseEnglishField(QString::fromUtf8(c.field));
        const std::optional<QString> want =
            c.english ? std::optional<QString>(QString::fromUtf8(*c.english)) : std::nullopt;
        EXPECT_EQ(read, want) << c.field;
    }
}

// The fifth field in a file: lines without it read as before; it comes
// after the fare field, which may be empty; a sixth field is not read.
TEST(TapeEnglishField, ReadFromTheFifthFieldOfTheFile)
{
    const QString text = QStringLiteral("次は、川崎駅西口です。,1,0\r\n"
                                        "次は、市役所前です。,1,0,,en=The next stop is City Hall.\r\n"
                                        "整理券3番の方,0,1,fare=adult@3,\"en=Ticket 3, please.\"\r\n"
                                        "英語なし,1,0,,en=\r\n"
                                        "読まない,1,0,,memo,en=Not read.\r\n"
                                        "六つ目,0,0,,en=Read.,en=Not read.\r\n");
    for (const QByteArray &bytes : {toCp932(text), text.toUtf8()}) {
        const char *encoding = bytes == text.toUtf8() ? "UTF-8" : "Shift-JIS";
        std::vector<TapeFareError> errors;
        const auto lines = parseTapeFile(bytes, nullptr, &errors);
        ASSERT_TRUE(lines) << encoding;
        ASSERT_EQ(lines->size(), 6u) << encoding;
        EXPECT_EQ((*lines)[0], (TapeLine{QStringLiteral("次は、川崎駅西口です。"), 1, 0, std::nullopt, std::nullopt}))
            << encoding;
        EXPECT_EQ((*lines)[1], (TapeLine{QStringLiteral("次は、市役所前です。"), 1, 0, std::nullopt,
                                         QStringLiteral("The next stop is City Hall.")}))
            << encoding;
        EXPECT_EQ((*lines)[2], (TapeLine{QStringLiteral("整理券3番の方"), 0, 1, TapeFares{{FareKind::Adult}, 3},
                                         QStringLiteral("Ticket 3, please.")}))
            << encoding;
        EXPECT_EQ((*lines)[3].English, QString()) << encoding;
        EXPECT_EQ((*lines)[4].English, std::nullopt) << encoding;
        EXPECT_EQ((*lines)[5].English, QStringLiteral("Read.")) << encoding;
        EXPECT_TRUE(errors.empty()) << encoding;
    }
    // An overlong English line is cut and reported with its line, once.
    std::vector<int> cut;
    const QByteArray longLine = "a,1,0,,en=" + QByteArray(kMaxSpokenLength + 5, 'x');
    const auto lines = parseTapeFile("short,0,0\r\n" + longLine + "\r\n", &cut);
    ASSERT_TRUE(lines);
    EXPECT_EQ((*lines)[1].English->size(), kMaxSpokenLength);
    EXPECT_EQ(cut, std::vector<int>{2});
}

TEST(TapeEnglishText, TheStopsSentenceTheLinesOwnOrNone)
{
    const auto line = [](std::optional<QString> english) {
        return TapeLine{QStringLiteral("次は、市役所前です。"), 1, 0, std::nullopt, std::move(english)};
    };
    const struct {
        const char *what;
        TapeLine line;
        bool steps;
        EnglishStop stop;
        const char *spoken;
    } cases[] = {
        {"a stop on the way",
         line(std::nullopt),
         true,
         {QStringLiteral("City Hall"), false},
         "The next stop is City Hall."},
        {"the last stop",
         line(std::nullopt),
         true,
         {QStringLiteral("Okanoue Terminal"), true},
         "The next stop is Okanoue Terminal, the last stop."},
        {"spaces around the name",
         line(std::nullopt),
         true,
         {QStringLiteral(" City Hall "), false},
         "The next stop is City Hall."},
        {"no English name", line(std::nullopt), true, {QString(), false}, ""},
        {"a name of spaces", line(std::nullopt), true, {QStringLiteral("  "), true}, ""},
        {"a line that does not step", line(std::nullopt), false, {QStringLiteral("City Hall"), false}, ""},
        {"the line's own",
         line(QStringLiteral("This bus goes to City Hall.")),
         true,
         {QStringLiteral("City Hall"), false},
         "This bus goes to City Hall."},
        {"its own, on a line that does not step",
         line(QStringLiteral("Thank you for riding.")),
         false,
         {},
         "Thank you for riding."},
        {"its own, even without a name", line(QStringLiteral("Next, City Hall.")), true, {}, "Next, City Hall."},
        {"its own is empty: none", line(QString()), true, {QStringLiteral("City Hall"), false}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(englishLineText(c.line, c.steps, c.stop), QString::fromUtf8(c.spoken)) << c.what;
}

class Tape : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char *name : {"every.wav", "f1.wav", "f2.wav", "f3.wav"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        options.PreTapeSnd = dir.filePath(QStringLiteral("every.wav"));
        for (int f = 1; f <= 3; ++f)
            options.PreTapeSndByValue[static_cast<std::size_t>(f)] = dir.filePath(QStringLiteral("f%1.wav").arg(f));
        options.PreTapeSndSync = 1;
        write("12Tp.csv", "一番,1,1\r\n二番,0,2\r\n三番,1,4\r\n");
        tape.setGroupEnabled = [this](bool on) { log << QStringLiteral("group %1").arg(on); };
        tape.setButtonsEnabled = [this](bool on) { log << QStringLiteral("buttons %1").arg(on); };
        tape.setGroupCaption = [this](const QString &c) { log << c; };
        tape.InitSpeech();
        tape.LoadTapeData(dir.path() + u'/', QStringLiteral("12"));
        log.clear();
    }
    void write(const char *name, const char *text)
    {
        ASSERT_TRUE(test::writeFile(dir.filePath(QString::fromLatin1(name)), toCp932(QString::fromUtf8(text))));
    }

    QTemporaryDir dir;
    QStringList log;
    ManualClock time;
    ScopedClock useTime{time};
    LoggingBackend backend{log};
    SoundPlayer player{backend};
    Options options;
    FakeSpeaker speaker{log};
    Announcements tape{options, &speaker, player};
};

TEST_F(Tape, PositionsFollowTheTableAtTheStartInsideAndAtTheEnd)
{
    options.PreTapeSndByFlag = 1;
    ASSERT_EQ(tape.GetTapeCount(), 3);
    EXPECT_EQ(tape.GetTapePos(), 0);
    const struct {
        bool forward;
        int pos;
        const char *spoken; // nullptr: nothing spoken
    } steps[] = {
        {false, 1, nullptr},                                                    // 0 -> 1 going back: nothing
        {true, 2, "speak 二番"},  {true, 3, "speak 三番"},  {true, 3, nullptr}, // stays at n
        {false, 2, "speak 二番"}, {false, 1, "speak 一番"}, {false, 1, nullptr},
    };
    for (const auto &s : steps) {
        log.clear();
        s.forward ? tape.TapeNext() : tape.TapeBack();
        EXPECT_EQ(tape.GetTapePos(), s.pos);
        const QStringList spoken = log.filter(QStringLiteral("speak"));
        EXPECT_EQ(spoken, s.spoken ? QStringList{QString::fromUtf8(s.spoken)} : QStringList{});
        if (!s.spoken) {
            EXPECT_TRUE(log.isEmpty()) << "no sound either";
        }
    }
    // The step flag is that of the position reached, even without a move.
    EXPECT_EQ(tape.GetTapeStepFlag(tape.GetTapePos()), 1);
    EXPECT_EQ(tape.GetTapeStepFlag(0), 0);
    EXPECT_EQ(tape.GetTapeStepFlag(4), 0);
}

TEST_F(Tape, PreAnnouncementSoundsByFlagOrForEveryLineAndTheirChannels)
{
    options.PreTapeSndByFlag = 0; // one sound for every line going forward
    tape.TapeNext();
    tape.TapeNext();
    tape.TapeBack(); // back: by flag, on S2
    EXPECT_EQ(log, (QStringList{QStringLiteral("sound S3 every.wav"), QStringLiteral("speak 一番"),
                                QStringLiteral("sound S3 every.wav"), QStringLiteral("speak 二番"),
                                QStringLiteral("sound S2 f1.wav"), QStringLiteral("speak 一番")}));
    log.clear();
    options.PreTapeSndByFlag = 1;
    tape.TapeNext(); // line 2, flag 2
    tape.TapeNext(); // line 3, flag 4: no sound
    EXPECT_EQ(log, (QStringList{QStringLiteral("sound S3 f2.wav"), QStringLiteral("speak 二番"),
                                QStringLiteral("speak 三番")}));
}

TEST_F(Tape, SynchronousSoundSpeaksAfterItEnds)
{
    options.PreTapeSndSync = 0;
    bool started = false;
    tape.TapeNext([&] { started = true; });
    EXPECT_EQ(log, QStringList{QStringLiteral("sound S3 every.wav")});
    EXPECT_FALSE(started);
    backend.ends[2]();
    time.advance(0ms);
    EXPECT_TRUE(started);
    EXPECT_EQ(log.back(), QStringLiteral("speak 一番"));
}

TEST_F(Tape, MissingFileDisablesTheGroupAndKeepsTheList)
{
    tape.LoadTapeData(dir.path() + u'/', QStringLiteral("99"));
    EXPECT_EQ(log, QStringList{QStringLiteral("group 0")});
    EXPECT_EQ(tape.GetTapeCount(), 3);
    write("13tp.csv", "\"broken,1,1\r\n");
    log.clear();
    tape.LoadTapeData(dir.path() + u'/', QStringLiteral("13"));
    EXPECT_EQ(log, QStringList{QStringLiteral("group 0")}) << "an unreadable file leaves nothing half-loaded";
    EXPECT_EQ(tape.lines().front().Text, QStringLiteral("一番"));
}

TEST_F(Tape, EveryLoadGivesTheSpeakerTheRoutesFolder)
{
    const QString folder = dir.path() + u'/';
    EXPECT_EQ(speaker.routeFolders, QStringList{folder}) << "the fixture's route set";
    tape.LoadTapeData(folder, QStringLiteral("12"));
    tape.LoadTapeData(folder, QStringLiteral("99")); // no announcements, yet its readings count
    EXPECT_EQ(speaker.routeFolders, (QStringList{folder, folder, folder}));
}

TEST_F(Tape, AFileInNeitherEncodingIsRefusedByName)
{
    // A Shift-JIS line, then a UTF-8 one.
    ASSERT_TRUE(
        test::writeFile(dir.filePath(QStringLiteral("15tp.csv")),
                        toCp932(QStringLiteral("一番,1,1\r\n")) + QStringLiteral("次は、駅前です。,0,0\r\n").toUtf8()));
    test::RecordingMessages shown;
    tape.LoadTapeData(dir.path() + u'/', QStringLiteral("15"));
    ASSERT_EQ(shown.shown.size(), 1u);
    EXPECT_EQ(shown.shown[0].kind, MessageKind::Warning);
    EXPECT_EQ(shown.shown[0].text,
              QStringLiteral("アナウンスファイル %1 は Shift-JIS でも UTF-8 でもないため、読み込めません。")
                  .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("15tp.csv")))));
    EXPECT_EQ(log, QStringList{QStringLiteral("group 0")});
    EXPECT_EQ(tape.lines().front().Text, QStringLiteral("一番")) << "the old list stays";

    shown.shown.clear();
    ASSERT_TRUE(
        test::writeFile(dir.filePath(QStringLiteral("17tp.csv")), QStringLiteral("次は、駅前です。,0,0\r\n").toUtf8()));
    tape.LoadTapeData(dir.path() + u'/', QStringLiteral("17"));
    EXPECT_TRUE(shown.shown.empty());
    ASSERT_EQ(tape.GetTapeCount(), 1);
    EXPECT_EQ(tape.lines().front().Text, QStringLiteral("次は、駅前です。"));
}

TEST_F(Tape, OverlongLinesAreCutAndReportedOnce)
{
    const QString longText(kMaxSpokenLength + 500, u'あ');
    write("14tp.csv", (QStringLiteral("一番,0,0\r\n") + longText + QStringLiteral(",1,0\r\n\"三\r\n番\",0,0\r\n") +
                       longText + u'い' + QStringLiteral(",0,0\r\n"))
                          .toUtf8()
                          .constData());
    test::RecordingMessages shown;
    tape.LoadTapeData(dir.path() + u'/', QStringLiteral("14"));
    ASSERT_EQ(tape.GetTapeCount(), 4);
    ASSERT_EQ(shown.shown.size(), 1u);
    EXPECT_EQ(shown.shown[0].kind, MessageKind::Warning);
    EXPECT_EQ(shown.shown[0].text,
              QStringLiteral("アナウンスファイル %1 の 2、5 行目は長すぎるため、先頭の 2000 文字だけを読み上げます。")
                  .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("14tp.csv")))));
    tape.TapeNext();
    log.clear();
    tape.TapeNext();
    const QStringList spoken = log.filter(QStringLiteral("speak "));
    ASSERT_EQ(spoken.size(), 1);
    EXPECT_EQ(spoken[0].size(), 6 + kMaxSpokenLength);
    EXPECT_TRUE(spoken[0] == QStringLiteral("speak ") + longText.left(kMaxSpokenLength));
    EXPECT_EQ(tape.GetTapeStepFlag(2), 1) << "the flags after the text are kept";

    shown.shown.clear();
    tape.LoadTapeData(dir.path() + u'/', QStringLiteral("12"));
    EXPECT_TRUE(shown.shown.empty()) << "short lines: no warning";
}

TEST_F(Tape, FareFieldsThatDoNotReadAreReportedWithTheCutLinesInOneWarning)
{
    const QString longText(kMaxSpokenLength + 1, u'あ');
    write("16tp.csv", (QStringLiteral("一番,0,0,fare=adult@3\r\n") + longText +
                       QStringLiteral(",1,0\r\n二番,0,0,fare=adult@\r\n三番,0,0,運賃\r\n"))
                          .toUtf8()
                          .constData());
    test::RecordingMessages shown;
    tape.LoadTapeData(dir.path() + u'/', QStringLiteral("16"));
    ASSERT_EQ(tape.GetTapeCount(), 4) << "the lines are kept, without their fares";
    ASSERT_EQ(shown.shown.size(), 1u);
    const QString file = QDir::toNativeSeparators(dir.filePath(QStringLiteral("16tp.csv")));
    EXPECT_EQ(shown.shown[0].kind, MessageKind::Warning);
    EXPECT_EQ(
        shown.shown[0].text,
        QStringLiteral("アナウンスファイル %1 の 2 行目は長すぎるため、先頭の 2000 文字だけを読み上げます。\n"
                       "アナウンスファイル %1 の 3、4 行目の運賃の指定（4 番目の欄）は読めないため、運賃を付けずに"
                       "読み上げます。")
            .arg(file));
    EXPECT_EQ(shown.shown[0].details,
              QStringLiteral("3 行目: 整理券番号「」は 1〜40 の数ではありません。\n"
                             "4 行目: 「fare=」で始まっていません（例: fare=adult+child@3）。"));
    EXPECT_EQ(tape.lines()[2].Fares, std::nullopt);

    shown.shown.clear();
    write("18tp.csv", "一番,0,0,fare=child@1\r\n");
    tape.LoadTapeData(dir.path() + u'/', QStringLiteral("18"));
    EXPECT_TRUE(shown.shown.empty()) << "a field that reads: no warning";
}

TEST(TapeSpokenText, TheFaresFollowTheTextNamedAsRidersHearThem)
{
    using K = FareKind;
    // Ticket 3's fares on a route without a child IC table.
    const TapeFareOf fareOf = [](FareKind kind, int ticket) -> std::optional<int> {
        if (ticket != 3)
            return std::nullopt;
        switch (kind) {
        case K::Adult: return 220;
        case K::Child: return 110;
        case K::Ic: return 216;
        case K::ChildIc: break;
        }
        return std::nullopt;
    };
    const struct {
        const char *what;
        const char *text;
        std::optional<TapeFares> fares;
        const char *spoken;
    } cases[] = {
        {"adult and child", "整理券3番の方", TapeFares{{K::Adult, K::Child}, 3},
         "整理券3番の方、大人 220円、小児 110円"},
        {"after punctuation", "次は、駅前です。", TapeFares{{K::Child, K::Adult}, 3},
         "次は、駅前です。小児 110円、大人 220円"},
        {"cash and IC", "運賃は", TapeFares{{K::Adult, K::Ic}, 3}, "運賃は、大人・現金 220円、大人・IC 216円"},
        {"IC alone", "ICカードでは", TapeFares{{K::Ic}, 3}, "ICカードでは、大人 216円"},
        {"a kind the route lacks", "運賃は", TapeFares{{K::Ic, K::ChildIc}, 3}, "運賃は、大人 216円"},
        {"cash beside an IC kind the route lacks", "運賃は", TapeFares{{K::Child, K::ChildIc}, 3},
         "運賃は、小児 110円"},
        {"every kind lacking", "整理券4番の方", TapeFares{{K::Adult}, 4}, "整理券4番の方"},
        {"no text", "", TapeFares{{K::Adult}, 3}, "大人 220円"},
        {"no fare field", "整理券3番の方", std::nullopt, "整理券3番の方"},
    };
    for (const auto &c : cases) {
        const TapeLine line{QString::fromUtf8(c.text), 0, 0, c.fares, std::nullopt};
        EXPECT_EQ(spokenTapeText(line, fareOf), QString::fromUtf8(c.spoken)) << c.what;
    }
    EXPECT_EQ(spokenTapeText(TapeLine{QStringLiteral("運賃は"), 0, 0, TapeFares{{K::Adult}, 3}, std::nullopt}, {}),
              QStringLiteral("運賃は"))
        << "no fares without a source";
    const QString longest(kMaxSpokenLength - 4, u'あ');
    EXPECT_EQ(spokenTapeText(TapeLine{longest, 0, 0, TapeFares{{K::Adult}, 3}, std::nullopt}, fareOf),
              longest + QStringLiteral("、大人 "))
        << "cut as the speaker cuts it";
}

// A line's fares are those of the row the board shows while it is heard:
// past the step 送り or 戻し makes with it, or the one a drive made before.
TEST_F(Tape, TheFaresAreAskedForTheRowAfterTheLinesStep)
{
    write("19tp.csv", "歓迎,0,0,fare=adult@1\r\n次は一番,1,0,fare=adult@1\r\n次は二番,1,0,fare=child@2\r\n");
    tape.LoadTapeData(dir.path() + u'/', QStringLiteral("19"));
    QStringList asked;
    tape.fareShown = [&](FareKind kind, int ticket, int rowsAhead) -> std::optional<int> {
        asked << QStringLiteral("%1@%2 %3").arg(fareKindName(kind)).arg(ticket).arg(rowsAhead);
        return 100 + 10 * rowsAhead;
    };
    const struct {
        bool forward;
        Announcements::LineStep step;
        const char *asked;
        const char *spoken;
    } presses[] = {
        {true, Announcements::LineStep::ToCome, "adult@1 0", "speak 歓迎、大人 100円"},
        {true, Announcements::LineStep::ToCome, "adult@1 1", "speak 次は一番、大人 110円"},
        {true, Announcements::LineStep::Made, "child@2 0", "speak 次は二番、小児 100円"},
        {false, Announcements::LineStep::ToCome, "adult@1 -1", "speak 次は一番、大人 90円"},
        {false, Announcements::LineStep::Made, "adult@1 0", "speak 歓迎、大人 100円"},
    };
    options.PreTapeSndByFlag = 1;
    for (const auto &p : presses) {
        asked.clear();
        log.clear();
        p.forward ? tape.TapeNext({}, p.step) : tape.TapeBack({}, p.step);
        EXPECT_EQ(asked, QStringList{QString::fromUtf8(p.asked)}) << p.spoken;
        EXPECT_EQ(log.filter(QStringLiteral("speak")), QStringList{QString::fromUtf8(p.spoken)});
    }
}

TEST_F(Tape, NoEngineMeansUnavailableAndAFailedSpeechIsStopped)
{
    speaker.ok = false;
    tape.InitSpeech();
    EXPECT_EQ(log, (QStringList{QStringLiteral("音合使用不可"), QStringLiteral("group 0")}));
    EXPECT_FALSE(tape.SpeechAvailable());
    log.clear();
    tape.LoadTapeData(dir.path() + u'/', QStringLiteral("12"));
    EXPECT_TRUE(log.isEmpty()) << "the buttons stay off without an engine";
    const int stopsBefore = speaker.stops;
    tape.TapeNext();
    EXPECT_EQ(speaker.stops, stopsBefore + 2) << "stopped before speaking, and again at status -1";
}

// A voice whose line lasts until the test ends it, told in a shared log.
class LineSpeaker final : public Speaker {
public:
    LineSpeaker(QStringList &log, QString name) : log_(log), name_(std::move(name)) {}
    bool available() const override { return true; }
    void speak(const QString &text) override
    {
        talking = !failing;
        log_ << name_ + u' ' + text;
    }
    void stop() override { talking = false; }
    void fadeOut(std::chrono::milliseconds) override
    {
        if (talking)
            log_ << name_ + QStringLiteral(" fades");
        fading = talking;
    }
    int status() const override { return failing ? -1 : 0; }
    bool speaking() const override { return talking; }
    // The line plays to its end (a fade ends it without a word).
    void finish()
    {
        talking = false;
        if (!std::exchange(fading, false))
            tellLineEnded();
    }
    bool talking = false, fading = false, failing = false;

private:
    QStringList &log_;
    QString name_;
};

// With English announcements on, each line's English line follows once the
// Japanese one has ended by itself and kEnglishPause has passed.
class EnglishTape : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(test::writeFile(dir.filePath(QStringLiteral("7tp.csv")),
                                    toCp932(QStringLiteral("ご乗車ありがとうございます,0,0\r\n"
                                                           "次は一番,1,0\r\n"
                                                           "次は二番,1,0,,\"en=Next, number two.\"\r\n"
                                                           "次は終点,1,0\r\n"))));
        options.EnglishAnnouncements = 1;
        tape.setEnglishSpeaker(&english);
        tape.englishStop = [this](int rowsAhead) {
            const int stop = row + rowsAhead;
            return EnglishStop{names.value(stop), stop == names.size() - 1};
        };
        tape.InitSpeech();
        tape.LoadTapeData(dir.path() + u'/', QStringLiteral("7"));
        ASSERT_EQ(tape.GetTapeCount(), 4);
    }
    // Back before the first stepping line, at the first stop.
    void restart()
    {
        tape.SetTapePos(1);
        row = 0;
    }
    // 送り: the line, and the board's step when it has the flag.
    void next()
    {
        tape.TapeNext();
        row += tape.GetTapeStepFlag(tape.GetTapePos()) == 1;
    }

    QTemporaryDir dir;
    QStringList log;
    ManualClock time;
    ScopedClock useTime{time};
    test::FakeSoundBackend backend;
    SoundPlayer player{backend};
    Options options;
    LineSpeaker japanese{log, QStringLiteral("ja")};
    LineSpeaker english{log, QStringLiteral("en")};
    Announcements tape{options, &japanese, player};
    QStringList names{QStringLiteral("Start"), QStringLiteral("Number One"), QStringLiteral("Number Two"),
                      QStringLiteral("Terminal")};
    int row = 0;
};

TEST_F(EnglishTape, EachLineIsFollowedByItsEnglishLineAfterThePause)
{
    const struct {
        const char *japanese;
        const char *english; // "": none follows
    } lines[] = {
        {"ja ご乗車ありがとうございます", "" /* a line that steps nothing names no stop */},
        {"ja 次は一番", "en The next stop is Number One."},
        {"ja 次は二番", "en Next, number two." /* the file's own */},
        {"ja 次は終点", "en The next stop is Terminal, the last stop."},
    };
    for (const auto &l : lines) {
        SCOPED_TRACE(l.japanese);
        log.clear();
        next();
        EXPECT_EQ(log, QStringList{QString::fromUtf8(l.japanese)});
        EXPECT_EQ(tape.lineSpoken(), QString::fromUtf8(l.japanese).mid(3));
        time.advance(5s);
        EXPECT_EQ(log.size(), 1) << "the English line waits for the Japanese one";
        japanese.finish();
        EXPECT_EQ(tape.Speaking(), *l.english != 0) << "the pause belongs to the line";
        EXPECT_EQ(tape.lineSpoken(), QString()) << "nothing is heard in the pause";
        time.advance(kEnglishPauseLess);
        EXPECT_EQ(log.size(), 1) << "not before the pause is over";
        time.advance(1ms);
        if (!*l.english) {
            EXPECT_EQ(log.size(), 1);
            continue;
        }
        EXPECT_EQ(log.value(1), QString::fromUtf8(l.english));
        EXPECT_EQ(tape.lineSpoken(), QString::fromUtf8(l.english).mid(3)) << "the captions show the English line";
        EXPECT_TRUE(tape.Speaking());
        english.finish();
        EXPECT_FALSE(tape.Speaking());
    }
}

TEST_F(EnglishTape, NoneWhenOffWithoutANameOrWithoutAVoice)
{
    const struct {
        const char *what;
        bool on;
        bool named;
        bool voice;
    } cases[] = {
        {"off, as by default", false, true, true},
        {"no English name for the stop", true, false, true},
        {"no English voice", true, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        options.EnglishAnnouncements = c.on ? 1 : 0;
        tape.setEnglishSpeaker(c.voice ? &english : nullptr);
        if (!c.named)
            names = QStringList{QString(), QString(), QString(), QString()};
        restart();
        log.clear();
        next();
        japanese.finish();
        EXPECT_FALSE(tape.Speaking());
        time.advance(1s);
        EXPECT_EQ(log, QStringList{QStringLiteral("ja 次は一番")});
    }
}

// A line that does not end by itself takes its English line with it; an
// English line still spoken ends with the next line, or fades with the
// Japanese at a drive's departure.
TEST_F(EnglishTape, StoppedFadedOrCutOffLinesTakeTheirEnglishWithThem)
{
    restart();
    const struct {
        const char *what;
        std::function<void(Announcements &)> during; // while the Japanese line speaks
    } cases[] = {
        {"■", [](Announcements &t) { t.StopSpeech(); }},
        {"a departure's fade", [](Announcements &t) { t.fadeOutSpeech(300ms); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        log.clear();
        next();
        c.during(tape);
        japanese.finish();
        time.advance(1s);
        EXPECT_EQ(log.filter(QStringLiteral("en ")), QStringList{});
        EXPECT_FALSE(tape.Speaking());
    }

    // In the pause, then while English speaks.
    restart();
    next();
    japanese.finish();
    tape.StopSpeech();
    time.advance(1s);
    EXPECT_FALSE(tape.Speaking()) << "■ in the pause";
    restart();
    next();
    japanese.finish();
    time.advance(kEnglishPauseLess + 1ms);
    ASSERT_TRUE(english.talking);
    log.clear();
    tape.fadeOutSpeech(300ms);
    EXPECT_EQ(log, QStringList{QStringLiteral("en fades")});
    english.finish();
    next();
    EXPECT_FALSE(english.talking);
    english.talking = true;
    next();
    EXPECT_FALSE(english.talking) << "the next line cuts the English line off";
}

TEST_F(EnglishTape, AJapaneseLineThatCouldNotBeSpokenStillHasItsEnglishLine)
{
    japanese.failing = true;
    restart();
    next();
    time.advance(kEnglishPauseLess + 1ms);
    EXPECT_EQ(log, (QStringList{QStringLiteral("ja 次は一番"), QStringLiteral("en The next stop is Number One.")}));
}

// The chime before a line plays on the real mixer, synchronously.
class TapeOnTheMixer : public test::SdlBackendSuite {
protected:
    void SetUp() override
    {
        test::SdlBackendSuite::SetUp();
        options.PreTapeSnd = test::dataFile("tone-1s.wav");
        options.PreTapeSndSync = 0;
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(test::writeFile(dir.filePath(QStringLiteral("1tp.csv")),
                                    toCp932(QStringLiteral("一番,0,0\r\n二番,0,0\r\n"))));
        tape.InitSpeech();
        tape.LoadTapeData(dir.path() + u'/', QStringLiteral("1"));
        ASSERT_EQ(tape.GetTapeCount(), 2);
    }
    void TearDown() override { player.CloseAllSnd(); }

    QTemporaryDir dir;
    QStringList log;
    ManualClock time;
    ScopedClock useTime{time};
    test::MixerClock mixer{*backend, soundChannelIndex(QStringLiteral("S3"))};
    SoundPlayer player{*backend};
    Options options;
    FakeSpeaker speaker{log};
    Announcements tape{options, &speaker, player};
};

TEST_F(TapeOnTheMixer, StopDuringTheChimeCancelsTheLineAndTheNextLineSpeaks)
{
    int done = 0;
    tape.TapeNext([&] { ++done; });
    ASSERT_TRUE(test::runUntil([&] { return mixer.playedSeconds() > 0.3; }));
    ASSERT_TRUE(player.waiting(2)) << "the chime still plays";
    tape.StopSpeech();
    ASSERT_TRUE(test::runUntil([&] { return !player.waiting(2); }));
    EXPECT_NEAR(mixer.playedSeconds(), 1.0, 0.05) << "the chime itself plays on";
    time.advance(0ms);
    EXPECT_EQ(done, 1) << "the step goes on";
    EXPECT_TRUE(log.filter(QStringLiteral("speak")).isEmpty()) << log.join(u'|').toStdString();

    // "■" cancels only the line it met: the next one is spoken after its chime.
    mixer.restart();
    tape.TapeNext([&] { ++done; });
    ASSERT_TRUE(test::runUntil([&] { return !player.waiting(2); }));
    EXPECT_NEAR(mixer.playedSeconds(), 1.0, 0.05);
    time.advance(0ms);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(log.filter(QStringLiteral("speak")), QStringList{QStringLiteral("speak 二番")});
}

} // namespace
} // namespace mirtos
