// Every input the fuzzers keep (their seeds and the inputs that once made a
// reader fail) goes through both readers here, in every build.
#include "core/FareFile.h"
#include "settings/SettingsFile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

TEST(FuzzRegression, KeptInputsReadWithoutFault)
{
    int inputs = 0;
    for (const char *folder : {"/fuzz/corpus/settings", "/fuzz/corpus/fare", "/fuzz/regressions"}) {
        const QDir dir(QStringLiteral(MIRTOS_SOURCE_DIR) + QString::fromLatin1(folder));
        for (const QString &name : dir.entryList(QDir::Files)) {
            if (name.endsWith(QStringLiteral(".md")))
                continue;
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
            const QByteArray data = f.readAll();
            SettingsRecord record;
            decodeSettings(data, record);
            (void)parseFareFile(data, 32767);
            ++inputs;
        }
    }
    EXPECT_GE(inputs, 2);
}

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
