#include "record/Subtitles.h"

#include "../QtPrinters.h"

#include <gtest/gtest.h>

namespace {

const std::vector<mirtos::Cue> kCues = {{3000, 5000, QStringLiteral("駅前")},
                                        {5000, 6500, QStringLiteral("市役所\n次は <市役所> & 本町")},
                                        {3723004, 3725000, QStringLiteral("終点")}};

TEST(Subtitles, SubRipNumbersItsCues)
{
    EXPECT_EQ(mirtos::srtText(kCues),
              QStringLiteral("1\n00:00:03,000 --> 00:00:05,000\n駅前\n\n"
                             "2\n00:00:05,000 --> 00:00:06,500\n市役所\n次は <市役所> & 本町\n\n"
                             "3\n01:02:03,004 --> 01:02:05,000\n終点\n\n"));
    EXPECT_EQ(mirtos::srtText({}), QString());
}

TEST(Subtitles, WebVttEscapesItsText)
{
    EXPECT_EQ(mirtos::vttText(kCues),
              QStringLiteral("WEBVTT\n\n00:00:03.000 --> 00:00:05.000\n駅前\n\n"
                             "00:00:05.000 --> 00:00:06.500\n市役所\n次は &lt;市役所&gt; &amp; 本町\n\n"
                             "01:02:03.004 --> 01:02:05.000\n終点\n\n"));
    EXPECT_EQ(mirtos::vttText({}), QStringLiteral("WEBVTT\n\n"));
}

TEST(Subtitles, ALineHasNoBreaks)
{
    EXPECT_EQ(mirtos::cueLine(QStringLiteral(" 次は\r\n市役所\n\nです\r")), QStringLiteral("次は 市役所  です"));
}

} // namespace
