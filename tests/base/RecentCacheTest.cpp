#include "base/RecentCache.h"

#include <gtest/gtest.h>

#include <string>

namespace mirtos {
namespace {

TEST(RecentCache, MakesEachValueOnceAndDropsTheOldestWhenFull)
{
    RecentCache<int, std::string, 2> cache;
    int made = 0;
    const auto get = [&](int key) {
        return cache.get(key, [&] {
            ++made;
            return std::to_string(key);
        });
    };
    const struct {
        int key;
        int madeAfter; // how many values were made by then
    } steps[] = {
        {1, 1}, {1, 1}, // kept
        {2, 2}, {1, 2}, // both fit
        {3, 3},         // full: 1, the oldest, goes
        {2, 3}, {1, 4}, // 2 stayed, 1 is made again (and 2 goes)
        {3, 4},
    };
    for (const auto &s : steps) {
        EXPECT_EQ(get(s.key), std::to_string(s.key));
        EXPECT_EQ(made, s.madeAfter) << "after key " << s.key;
        EXPECT_LE(cache.size(), 2u);
    }
    cache.clear();
    get(3);
    EXPECT_EQ(made, 5) << "cleared means made again";
}

} // namespace
} // namespace mirtos
