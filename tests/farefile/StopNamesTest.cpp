#include "farefile/StopNames.h"

#include "../TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

TEST(StopNamesFile, ReadsColumnsInAnyOrderShortLinesAndQuotedNames)
{
    const QByteArray file = "\xEF\xBB\xBF"
                            "ko, EN ,ja\r\n"
                            "야코,Yako,矢向\r\n"
                            ",\"Kawasaki Station, West Exit\",川崎駅西口\r\n"
                            "\r\n"
                            "\"\", \"  Sueyoshi \n bashi \",\" 末吉橋 \"\r\n";
    const StopNamesResult r = parseStopNames(file);
    ASSERT_TRUE(r.names) << r.error.toStdString();
    const struct {
        const char16_t *ja, *en, *ko;
        int line;
    } expected[] = {
        {u"矢向", u"Yako", u"야코", 2},
        {u"川崎駅西口", u"Kawasaki Station, West Exit", u"", 3},
        {u"末吉橋", u"Sueyoshi bashi", u"", 5},
    };
    ASSERT_EQ(r.names->stops().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto &e = expected[i];
        const QString ja = QString::fromUtf16(e.ja);
        const StopNames::Stop *stop = r.names->find(ja);
        ASSERT_EQ(stop, &r.names->stops()[i]) << ja.toStdString();
        EXPECT_EQ(stop->line, e.line);
        EXPECT_EQ(r.names->name(ja, Language::Ja), ja);
        EXPECT_EQ(r.names->name(ja, Language::En), QString::fromUtf16(e.en));
        EXPECT_EQ(r.names->name(ja, Language::Ko), QString::fromUtf16(e.ko));
        // A language without a column is absent.
        EXPECT_TRUE(r.names->name(ja, Language::ZhHans).isEmpty());
    }
    EXPECT_EQ(r.names->find(QStringLiteral("尻手駅前")), nullptr);
    // A line shorter than the header keeps its stop: only its first column is there.
    const StopNamesResult shortLine = parseStopNames("ja,en,ko\n尻手駅前\n");
    ASSERT_TRUE(shortLine.names) << shortLine.error.toStdString();
    EXPECT_TRUE(shortLine.names->find(QStringLiteral("尻手駅前")));
}

TEST(StopNamesFile, RefusesWhatIsNotANamesFileWithTheLine)
{
    const struct {
        QByteArray data;
        int line;
        const char16_t *error;
    } cases[] = {
        {"", 0, u"見出し行 ja,en,zh-Hans,zh-Hant,ko がありません"},
        {"ja,en\n\x82\xa0,A\n", 2, u"2行目: UTF-8 の文字ではないバイトがあります"},
        {"ja,en\n\"矢向,Yako\n", 2, u"2行目: CSV として読めません（引用符で始まるフィールドが閉じていません）"},
        {"ja,fr\n", 1, u"1行目: 見出し「fr」は言語の名前ではありません（ja,en,zh-Hans,zh-Hant,ko のどれかです）"},
        {"ja,en,EN\n", 1, u"1行目: 見出し「EN」が二度あります"},
        {"en,ko\nYako,야코\n", 1, u"1行目: 見出しに日本語の停留所名の欄 ja がありません"},
        {"ja,en\n矢向,Yako,야코\n", 2, u"2行目: 欄が 3 個あります（見出しは 2 個）"},
        {"en,ja\nYako, \n", 2, u"2行目: 日本語の停留所名（ja の欄）が空です"},
        {"ja,en\n矢向,Yako\n末吉橋,\n矢向 ,Yakō\n", 4, u"4行目: 「矢向」は 2 行目にもあります"},
        {QByteArray(kMaxStopNamesBytes + 1, 'a'), 0, u"ファイルが大きすぎます（4194305 バイト、上限 4194304 バイト）"},
    };
    for (const auto &c : cases) {
        const StopNamesResult r = parseStopNames(c.data);
        EXPECT_FALSE(r.names) << c.data.left(40).toStdString();
        EXPECT_EQ(r.error, QString::fromUtf16(c.error)) << c.data.left(40).toStdString();
        EXPECT_EQ(r.errorLine, c.line) << c.data.left(40).toStdString();
    }
}

TEST(StopNamesFile, WritesEveryLanguageAndReadsItBack)
{
    StopNames names;
    names.set(QStringLiteral("矢向"), Language::En, QStringLiteral("Yako"));
    names.set(QStringLiteral("矢向"), Language::ZhHans, QStringLiteral("矢向"));
    names.set(QStringLiteral("川崎駅西口"), Language::En, QStringLiteral("Kawasaki Station, \"West\""));
    names.set(QStringLiteral("尻手駅前"), Language::Ja, {});
    EXPECT_EQ(names.set({}, Language::En, QStringLiteral("nothing")), nullptr);
    const QByteArray written = serializeStopNames(names);
    EXPECT_EQ(written, QByteArray("ja,en,zh-Hans,zh-Hant,ko\n"
                                  "矢向,Yako,矢向,,\n"
                                  "川崎駅西口,\"Kawasaki Station, \"\"West\"\"\",,,\n"
                                  "尻手駅前,,,,\n"));
    const StopNamesResult back = parseStopNames(written);
    ASSERT_TRUE(back.names) << back.error.toStdString();
    ASSERT_EQ(back.names->stops().size(), names.stops().size());
    for (std::size_t i = 0; i < names.stops().size(); ++i)
        EXPECT_EQ(back.names->stops()[i].names, names.stops()[i].names);

    // Removing a stop keeps the others found.
    names.remove(QStringLiteral("矢向"));
    EXPECT_EQ(names.find(QStringLiteral("矢向")), nullptr);
    ASSERT_NE(names.find(QStringLiteral("尻手駅前")), nullptr);
    EXPECT_EQ(names.find(QStringLiteral("尻手駅前"))->names[0], QStringLiteral("尻手駅前"));
}

TEST(StopNamesFile, ReadsOnlyARegularFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("names.csv"));
    EXPECT_EQ(readStopNames(path).error, QStringLiteral("ファイルがありません: ") + path);
    EXPECT_EQ(readStopNames(dir.path()).error, QStringLiteral("通常のファイルではありません: ") + dir.path());
    ASSERT_TRUE(test::writeFile(path, "ja,en\n矢向,Yako\n"));
    const StopNamesResult r = readStopNames(path);
    ASSERT_TRUE(r.names) << r.error.toStdString();
    EXPECT_EQ(r.names->name(QStringLiteral("矢向"), Language::En), QStringLiteral("Yako"));
}

} // namespace
} // namespace mirtos
