#include "base/Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(Paths, FindsFilesWithoutRegardToCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    touch(dir.filePath(QStringLiteral("123.HY3")));
    touch(dir.filePath(QStringLiteral("7.hy3")));

    const FoundFile upper = findFileNoCase(dir.path(), QStringLiteral("123.hy3"));
    EXPECT_TRUE(upper.folderExists);
    EXPECT_EQ(upper.path, dir.filePath(QStringLiteral("123.HY3")));
    EXPECT_EQ(findFileNoCase(dir.path() + u'/', QStringLiteral("7.hy3")).path, dir.filePath(QStringLiteral("7.hy3")));

    const FoundFile none = findFileNoCase(dir.path(), QStringLiteral("8.hy3"));
    EXPECT_TRUE(none.folderExists);
    EXPECT_TRUE(none.path.isEmpty());

    const FoundFile noFolder = findFileNoCase(dir.filePath(QStringLiteral("missing")), QStringLiteral("7.hy3"));
    EXPECT_FALSE(noFolder.folderExists);
    EXPECT_TRUE(noFolder.path.isEmpty());
}

TEST(Paths, ADirectoryIsNotAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("5.hy3")));
    EXPECT_TRUE(findFileNoCase(dir.path(), QStringLiteral("5.hy3")).path.isEmpty());
}

} // namespace
} // namespace mirtos
