// The settings fuzzer's seed is a whole file, so mutations start from every
// field. (Each fuzzer's kept inputs are replayed by tests/fuzz.)
#include "settings/SettingsFile.h"

#include "../TestFiles.h"

#include <gtest/gtest.h>

namespace mirtos {
namespace {

TEST(FuzzRegression, TheSettingsSeedIsACompleteFile)
{
    const QByteArray seed = test::readFile(QStringLiteral(MIRTOS_SOURCE_DIR "/fuzz/corpus/settings/seed.in4"));
    ASSERT_FALSE(seed.isEmpty());
    SettingsRecord record;
    bool complete = false;
    EXPECT_EQ(decodeSettings(seed, record, &complete), settingsFieldCount());
    EXPECT_TRUE(complete);
    EXPECT_EQ(record.SeiriFixedDate, QStringLiteral("2026/12/20"));
    EXPECT_EQ(record.CellCount, 40);
}

} // namespace
} // namespace mirtos
