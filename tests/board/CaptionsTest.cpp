/*
 * Checks the captions made for each style from 0 to 11 by sampling the first, second, tenth and
 * last text, and that a style outside that range gives no set.
 */
#include "board/Captions.h"

#include "../QtPrinters.h"

#include <gtest/gtest.h>

namespace mirtos {
namespace {

TEST(CaptionsTest, AllTwelveStylesWithAndWithoutLeadingZeros)
{
    // Styles whose second caption is 1 end at 39, those with 2 end at 40. Padding touches single
    // digits only: ０９, but １０. An empty first caption, as in styles 10 and 11, still counts as a
    // word.
    const struct {
        int style;
        bool pad;
        const char16_t *first, *second, *tenth, *last;
        bool word;
    } cases[] = {
        {0, false, u"１", u"２", u"１０", u"４０", false},    {0, true, u"０１", u"０２", u"１０", u"４０", false},
        {1, false, u"０", u"１", u"９", u"３９", false},      {1, true, u"００", u"０１", u"０９", u"３９", false},
        {2, false, u"な し", u"１", u"９", u"３９", true},    {3, false, u"な し", u"２", u"１０", u"４０", true},
        {4, true, u"無 券", u"０１", u"０９", u"３９", true}, {5, false, u"無 券", u"２", u"１０", u"４０", true},
        {6, false, u"券なし", u"１", u"９", u"３９", true},   {7, true, u"券なし", u"０２", u"１０", u"４０", true},
        {8, false, u"券無し", u"１", u"９", u"３９", true},   {9, false, u"券無し", u"２", u"１０", u"４０", true},
        {10, false, u"", u"１", u"９", u"３９", true},        {11, true, u"", u"０２", u"１０", u"４０", true},
    };
    for (const auto &c : cases) {
        const auto set = seirikenCaptions(c.style, c.pad);
        ASSERT_TRUE(set) << c.style;
        EXPECT_EQ(set->texts[0], QString::fromUtf16(c.first)) << c.style;
        EXPECT_EQ(set->texts[1], QString::fromUtf16(c.second)) << c.style;
        EXPECT_EQ(set->texts[9], QString::fromUtf16(c.tenth)) << c.style;
        EXPECT_EQ(set->texts[39], QString::fromUtf16(c.last)) << c.style;
        EXPECT_EQ(set->firstIsWord, c.word) << c.style;
    }
    // Guards the table itself: with a full-width space typed there, style 2 would be compared with
    // the wrong text.
    EXPECT_EQ(QString::fromUtf16(u"な し").at(1), QChar(u' ')) << "an ordinary one-byte space";
    EXPECT_FALSE(seirikenCaptions(12, false));
    EXPECT_FALSE(seirikenCaptions(-1, false));
}

} // namespace
} // namespace mirtos
