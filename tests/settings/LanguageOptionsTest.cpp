#include "settings/LanguageOptions.h"

#include "../TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

using L = Language;

TEST(LanguageOptionsFile, ReadsWhatItWritesAndKeepsJapaneseFirst)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("mirtos.languages.ini"));
    LanguageOptions options;
    EXPECT_FALSE(options.load(path)) << "no file";
    EXPECT_EQ(options, LanguageOptions{});
    EXPECT_EQ(options.languages, std::vector<L>{L::Ja}) << "the board as it always was";
    EXPECT_EQ(options.seconds, 5);

    const LanguageOptions chosen{{L::Ja, L::Ko, L::En}, 12};
    ASSERT_TRUE(chosen.save(path));
    LanguageOptions read;
    ASSERT_TRUE(read.load(path));
    EXPECT_EQ(read, chosen);

    const struct {
        const char *file;
        LanguageOptions expected;
    } cases[] = {
        {"[languages]\non=en,KO,en,fr\nseconds=60\n", {{L::Ja, L::En, L::Ko}, 60}},
        {"[languages]\non=\"zh-Hant,ja\"\nseconds=0\n", {{L::Ja, L::ZhHant}, 5}},
        {"[languages]\non=\nseconds=61\n", {}},
        {"[languages]\nseconds=abc\n", {}},
    };
    // A file of its own for each case: QSettings keeps a file it has read
    // and reads it again only when its size or time has changed, which two
    // cases of one size written within a millisecond need not do.
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString own = dir.filePath(QStringLiteral("case%1.ini").arg(++n));
        ASSERT_TRUE(test::writeFile(own, c.file));
        LanguageOptions got{{L::Ja, L::Ko}, 9};
        ASSERT_TRUE(got.load(own));
        EXPECT_EQ(got, c.expected);
    }
}

} // namespace
} // namespace mirtos
