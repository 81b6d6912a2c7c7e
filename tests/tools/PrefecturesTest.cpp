#include "Prefectures.h"

#include <gtest/gtest.h>

namespace mirtos {
namespace {

TEST(FeedPrefecture, TheStopsVoteAndTheAddressTellsWhenThereAreNone)
{
    const struct {
        const char *what;
        std::vector<std::pair<double, double>> points;
        const char16_t *address;
        int prefecture;
    } cases[] = {
        {"室蘭 and 登別", {{42.3152, 140.9738}, {42.4128, 141.1066}}, u"", 1},
        {"函館, nearer 青森's office than 札幌's", {{41.7738, 140.7263}}, u"", 1},
        {"川崎, between Tokyo and Yokohama", {{35.5315, 139.6956}, {35.5300, 139.7000}}, u"", 14},
        {"那覇", {{26.2125, 127.6792}}, u"", 47},
        {"奄美, in Kagoshima", {{28.3772, 129.4938}}, u"", 46},
        {"a majority", {{33.59, 130.40}, {33.60, 130.41}, {34.69, 135.50}}, u"", 40},
        {"no points: the address", {}, u"北海道室蘭市東町３丁目", 1},
        {"a point outside Japan counts for nothing", {{0.0, 0.0}}, u"沖縄県那覇市", 47},
        {"nothing tells", {}, u"川崎市川崎区中瀬", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(feedPrefecture(c.points, QString::fromUtf16(c.address)), c.prefecture) << c.what;
    EXPECT_EQ(prefectureName(47), QStringLiteral("沖縄県"));
    EXPECT_TRUE(prefectureName(48).isEmpty());
}

} // namespace
} // namespace mirtos
