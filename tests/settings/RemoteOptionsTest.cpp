#include "settings/RemoteOptions.h"

#include "../TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

QByteArray remoteFileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeRemoteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

TEST(RemoteOptionsFile, SavedOptionsComeBackAsTheyWere)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mirtos.remote.ini"));
    const RemoteOptions options{true, 50123, true};
    ASSERT_TRUE(options.save(path));
    EXPECT_EQ(remoteFileBytes(path), QByteArray("[remote]\nenabled=true\nport=50123\nlan=true\n"));
    RemoteOptions back;
    ASSERT_TRUE(back.load(path));
    EXPECT_EQ(back, options);

    ASSERT_TRUE(RemoteOptions{}.save(path));
    EXPECT_EQ(remoteFileBytes(path), QByteArray("[remote]\nenabled=false\nport=8080\nlan=false\n"));
    ASSERT_TRUE(back.load(path));
    EXPECT_EQ(back, RemoteOptions{});
}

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
        ASSERT_TRUE(writeRemoteFile(path, c.file));
        RemoteOptions read{true, 4000, true}; // what cannot be read takes the default, not this
        ASSERT_TRUE(read.load(path));
        EXPECT_EQ(read.enabled, c.expected.enabled);
        EXPECT_EQ(read.port, c.expected.port);
        EXPECT_EQ(read.lan, c.expected.lan);
    }
}

TEST(RemoteOptionsFile, NoFileKeepsTheValues)
{
    QTemporaryDir dir;
    RemoteOptions options{true, 9000, false};
    EXPECT_FALSE(options.load(dir.filePath(QStringLiteral("none.remote.ini"))));
    EXPECT_FALSE(options.load(dir.path())) << "a folder is no file";
    EXPECT_EQ(options, (RemoteOptions{true, 9000, false}));
}

TEST(RemoteOptionsFile, AFailedSaveSaysSoAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mirtos.remote.ini"));
    ASSERT_TRUE(RemoteOptions{}.save(path));
    const QByteArray old = remoteFileBytes(path);
    for (const auto step : {test::FailingFileWrites::Write, test::FailingFileWrites::Commit}) {
        SCOPED_TRACE(step);
        test::FailingFileWrites full(step);
        const WriteResult r = RemoteOptions{true, 9000, true}.save(path);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, QStringLiteral("No space left on device"));
        EXPECT_EQ(remoteFileBytes(path), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("mirtos.remote.ini")});
    }
    const WriteResult nowhere = RemoteOptions{}.save(dir.filePath(QStringLiteral("no-such-folder/x.remote.ini")));
    EXPECT_FALSE(nowhere.ok);
    EXPECT_FALSE(nowhere.error.isEmpty());
}

} // namespace
} // namespace mirtos
