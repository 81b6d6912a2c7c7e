// The settings fuzzer's seed is a whole file, so mutations start from every
// field. (Each fuzzer's kept inputs are replayed by tests/fuzz.)
#include "settings/SettingsFile.h"

#include <QFile>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

TEST(FuzzRegression, TheSettingsSeedIsACompleteFile)
{
    QFile f(QStringLiteral(MIRTOS_SOURCE_DIR "/fuzz/corpus/settings/seed.in4"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    SettingsRecord record;
    bool complete = false;
    EXPECT_EQ(decodeSettings(f.readAll(), record, &complete), settingsFieldCount());
    EXPECT_TRUE(complete);
    EXPECT_EQ(record.SeiriFixedDate, QStringLiteral("2026/12/20"));
    EXPECT_EQ(record.CellCount, 40);
}

} // namespace
} // namespace mirtos
