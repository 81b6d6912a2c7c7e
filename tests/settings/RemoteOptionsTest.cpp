// Saving, a missing file and failed saves: OptionFilesTest.cpp.
#include "settings/RemoteOptions.h"

#include "../TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace mirtos {
namespace {

TEST(RemoteOptionsFile, AValueThatCannotBeReadKeepsItsDefault)
{
    struct Case {
        const char *name;
        QByteArray file;
        RemoteOptions expected;
    };
    const Case cases[] = {
        {"every value", "[remote]\nenabled=TRUE\nport= 1024 \nlan=True\n", {true, 1024, true}},
        {"the highest port", "[remote]\nport=65535\n", {false, 65535, false}},
        {"an empty file", "", {}},
        {"another section", "[board]\nenabled=true\nport=9000\n", {}},
        {"a port below 1024", "[remote]\nenabled=true\nport=80\n", {true, 8080, false}},
        {"a port above 65535", "[remote]\nport=65536\n", {}},
        {"a port that is no number", "[remote]\nport=eighty\nlan=true\n", {false, 8080, true}},
        {"a list", "[remote]\nport=9000, 9001\nenabled=true\n", {true, 8080, false}},
        {"a switch neither true nor false", "[remote]\nenabled=1\nlan=yes\nport=9000\n", {false, 9000, false}},
        {"a typed value", "[remote]\nport=@Variant(\\0\\0\\0\\x2\\0\\0#()\nenabled=true\n", {true, 8080, false}},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mirtos.remote.ini"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(test::writeFile(path, c.file));
        RemoteOptions read{true, 4000, true}; // what cannot be read takes the default, not this
        ASSERT_TRUE(read.load(path));
        EXPECT_EQ(read.enabled, c.expected.enabled);
        EXPECT_EQ(read.port, c.expected.port);
        EXPECT_EQ(read.lan, c.expected.lan);
    }
}

// A token is kept only in its own form: URL-safe text of 128 bits or more;
// anything else leaves none, and a new one is made when it is needed.
TEST(RemoteOptionsFile, OnlyATokenOfItsFormIsKept)
{
    const QString good = QStringLiteral("Ab-_0123456789xyzXYZ-_Q");
    const struct {
        const char *name;
        QByteArray line;
        QString expected;
    } cases[] = {
        {"the shortest", "token=" + good.toLatin1() + "\n", good},
        {"the longest", "token=" + QByteArray(128, 'k') + "\n", QString(128, u'k')},
        {"one too short", "token=" + good.toLatin1().chopped(2) + "\n", {}},
        {"one too long", "token=" + QByteArray(129, 'k') + "\n", {}},
        {"a padding sign", "token=" + good.toLatin1() + "=\n", {}},
        {"a plus of plain base64", "token=" + good.toLatin1() + "+\n", {}},
        {"a space inside", "token=\"Ab-_01234567 9xyzXYZ-_Q\"\n", {}},
        {"none", "", {}},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mirtos.remote.ini"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(test::writeFile(path, "[remote]\nport=9000\n" + c.line));
        RemoteOptions read;
        read.token = QStringLiteral("not-this-one-but-none-at-all");
        ASSERT_TRUE(read.load(path));
        EXPECT_EQ(read.token, c.expected);
        EXPECT_EQ(read.port, 9000);
    }
}

TEST(RemoteOptionsFile, NewTokensAreLongAndUrlSafe)
{
    const QString first = RemoteOptions::newToken();
    const QString second = RemoteOptions::newToken();
    EXPECT_EQ(first.size(), 43) << "256 bits in base64url";
    EXPECT_TRUE(RemoteOptions::validToken(first));
    EXPECT_TRUE(RemoteOptions::validToken(second));
    EXPECT_NE(first, second);
}

// A file holding a token that others could read (written by hand, or by a
// version that knew no token) becomes the owner's alone when it is read.
TEST(RemoteOptionsFile, AFileWithATokenBecomesTheOwnersAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mirtos.remote.ini"));
    const auto mode = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        return st.st_mode & 0777;
    };
    ASSERT_TRUE(test::writeFile(path, "[remote]\nport=9000\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    RemoteOptions read;
    ASSERT_TRUE(read.load(path));
    EXPECT_EQ(mode(), 0644u) << "no secret, nothing to hide";

    ASSERT_TRUE(test::writeFile(path, "[remote]\nport=9000\ntoken=Ab-_0123456789xyzXYZ-_Q\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0664), 0);
    ASSERT_TRUE(read.load(path));
    EXPECT_EQ(mode(), 0600u);

    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    ASSERT_TRUE(read.save(path));
    EXPECT_EQ(mode(), 0600u) << "a save too";
}

} // namespace
} // namespace mirtos
