#include "record/Chapters.h"

#include "../QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using mirtos::Chapter;

// The list starts at 0:00 whatever the first chapter's time, rounds down
// to the second, and takes the hours in from an hour on.
TEST(Chapters, TheListVideoSitesRead)
{
    const struct {
        const char *what;
        std::vector<Chapter> chapters;
        const char *text;
    } cases[] = {
        {"none", {}, ""},
        {"the first at 0:00",
         {{3000, QStringLiteral("駅前")}, {5999, QStringLiteral("市役所")}, {65000, QStringLiteral("終点")}},
         "0:00 駅前\n0:05 市役所\n1:05 終点\n"},
        {"hours",
         {{0, QStringLiteral("a")},
          {3599999, QStringLiteral("b")},
          {3600000, QStringLiteral("c")},
          {36061000, QStringLiteral("d")}},
         "0:00 a\n59:59 b\n1:00:00 c\n10:01:01 d\n"},
        {"a line break in a name", {{0, QStringLiteral("北\n口")}}, "0:00 北 口\n"},
        {"stops passed in no time",
         {{0, QStringLiteral("a")},
          {0, QStringLiteral("b")},
          {18000, QStringLiteral("c")},
          {18000, QStringLiteral("d")},
          {18500, QStringLiteral("e")}},
         "0:00 b\n0:18 d\n0:18 e\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mirtos::chapterListText(c.chapters), QString::fromUtf8(c.text)) << c.what;
}

TEST(Chapters, BesideTheVideo)
{
    EXPECT_EQ(mirtos::besideVideo(QStringLiteral("/v/trip.mp4"), QStringLiteral(".chapters.txt")),
              QStringLiteral("/v/trip.chapters.txt"));
    EXPECT_EQ(mirtos::besideVideo(QStringLiteral("/v/a.b.mkv"), QStringLiteral(".srt")), QStringLiteral("/v/a.b.srt"));
}

} // namespace
