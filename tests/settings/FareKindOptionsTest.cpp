#include "settings/FareKindOptions.h"

#include "../TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

using K = FareKind;

TEST(FareKindOptionsFile, ReadsWhatItWritesAndDefaultsWhatItCannotRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("mirtos.fares.ini"));
    FareKindOptions options;
    EXPECT_FALSE(options.load(path)) << "no file";
    EXPECT_EQ(options, FareKindOptions{});
    EXPECT_EQ(options.kinds, (std::vector<K>{K::Adult, K::Child, K::Ic, K::ChildIc}));
    EXPECT_EQ(options.seconds, 5);

    const FareKindOptions chosen{{K::Ic, K::Adult}, 12};
    ASSERT_TRUE(chosen.save(path));
    FareKindOptions read;
    ASSERT_TRUE(read.load(path));
    EXPECT_EQ(read, chosen);
    const FareKindOptions none{{}, 5};
    ASSERT_TRUE(none.save(path));
    ASSERT_TRUE(read.load(path));
    EXPECT_EQ(read, none) << "none turned on stays none";

    const struct {
        const char *file;
        FareKindOptions expected;
    } cases[] = {
        {"[fares]\nkinds=child,Adult,child,senior\nseconds=60\n", {{K::Child, K::Adult}, 60}},
        {"[fares]\nkinds=\"childIc\"\nseconds=0\n", {{K::ChildIc}, 5}},
        {"[fares]\nseconds=61\n", {}},
        {"[fares]\nseconds=abc\nkinds=ic\n", {{K::Ic}, 5}},
    };
    // A file of its own for each case: QSettings reads a file it has read
    // again only when its size or time has changed.
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString own = QFileInfo(path).dir().filePath(QStringLiteral("case%1.ini").arg(++n));
        ASSERT_TRUE(test::writeFile(own, c.file));
        FareKindOptions got{{K::Ic}, 9};
        ASSERT_TRUE(got.load(own));
        EXPECT_EQ(got, c.expected);
    }
}

} // namespace
} // namespace mirtos
