#include "base/SafeFile.h"

#include "../TestFiles.h"
#include "../TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace mirtos {
namespace {

using test::FailingFileWrites;
using test::readFile;
using test::writeFile;

QStringList entries(const QTemporaryDir &dir)
{
    return QDir(dir.path())
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

TEST(SafeFile, WritesTheWholeFileAndKeepsItsPermissions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mirtos.in4"));
    ASSERT_TRUE(writeFile(path, QByteArray(1000, 'o')));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));

    const WriteResult r = writeFileSafely(path, "new");
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_EQ(readFile(path), "new"); // shorter than the old one: nothing of it is left
    const QFileDevice::Permissions user = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser; // who runs the test
    EXPECT_EQ(QFileInfo(path).permissions() & ~user, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(entries(dir), QStringList{QStringLiteral("mirtos.in4")});

    const QString fresh = dir.filePath(QStringLiteral("fresh.bin"));
    EXPECT_TRUE(writeFileSafely(fresh, "").ok);
    EXPECT_TRUE(QFileInfo(fresh).isFile());
}

// A file that holds a secret is the owner's alone from its first byte,
// whether it is new or replaces one that others could read.
TEST(SafeFile, APrivateFileIsTheOwnersAlone)
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("fresh.ini"));
    const QString shared = dir.filePath(QStringLiteral("shared.ini"));
    ASSERT_TRUE(writeFile(shared, "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0644), 0);
    for (const QString &path : {fresh, shared}) {
        ASSERT_TRUE(writePrivateFileSafely(path, "secret").ok) << path.toStdString();
        EXPECT_EQ(readFile(path), "secret");
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << path.toStdString();
    }
    EXPECT_EQ(entries(dir), (QStringList{QStringLiteral("fresh.ini"), QStringLiteral("shared.ini")}));
}

TEST(SafeFile, ALinkIsFollowedNotReplaced)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.in4"));
    const QString link = dir.filePath(QStringLiteral("mirtos.in4"));
    ASSERT_TRUE(writeFile(real, "old"));
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(writeFileSafely(link, "new").ok);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(real), "new");
}

// A failure at any step keeps the old file as it was, leaves no temporary
// and says why.
TEST(SafeFile, AFailureAtAnyStepKeepsTheOldFile)
{
    struct Case {
        const char *name;
        FailingFileWrites::Step step;
        qint64 acceptBytes;
    };
    const Case cases[] = {
        {"open", FailingFileWrites::Open, 0},
        {"write", FailingFileWrites::Write, 0},
        {"write part way", FailingFileWrites::Write, 300},
        {"flush", FailingFileWrites::Flush, 0},
        {"sync", FailingFileWrites::Sync, 0},
        {"close", FailingFileWrites::Close, 0},
        {"rename", FailingFileWrites::Commit, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mirtos.in4"));
        ASSERT_TRUE(writeFile(path, "the old settings"));
        FailingFileWrites failing(c.step, QStringLiteral("No space left on device"), c.acceptBytes);

        const WriteResult r = writeFileSafely(path, QByteArray(488, 'n'));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.path, path);
        EXPECT_EQ(r.error, QStringLiteral("No space left on device"));
        EXPECT_EQ(readFile(path), "the old settings");
        EXPECT_EQ(entries(dir), QStringList{QStringLiteral("mirtos.in4")});
    }
}

// The real device that is always full: writes are taken into the buffer and
// the kernel refuses them at the flush, as a full disk does.
class FullDevice final : public FileWriteBackend {
public:
    FullDevice() : previous_(setFileWriteBackend(this)) {}
    ~FullDevice() override { setFileWriteBackend(previous_); }
    FullDevice(const FullDevice &) = delete;
    FullDevice &operator=(const FullDevice &) = delete;

    bool open(QFile &file, const QString &tempPath, QString &why) override
    {
        if (!FileWriteBackend::open(file, tempPath, why))
            return false;
        file.close();
        file.setFileName(QStringLiteral("/dev/full"));
        return file.open(QIODevice::WriteOnly) || (why = file.errorString(), false);
    }

private:
    FileWriteBackend *previous_;
};

TEST(SafeFile, ADiskThatFillsAtTheFlushKeepsTheOldFile)
{
    if (!QFileInfo(QStringLiteral("/dev/full")).exists())
        GTEST_SKIP() << "no /dev/full";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mirtos.in4"));
    ASSERT_TRUE(writeFile(path, "the old settings"));
    FullDevice full;
    const WriteResult r = writeFileSafely(path, QByteArray(488, 'n'));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, qt_error_string(ENOSPC));
    EXPECT_EQ(readFile(path), "the old settings");
    EXPECT_EQ(entries(dir), QStringList{QStringLiteral("mirtos.in4")});
}

TEST(SafeFile, SeveralFilesAreAllWrittenOrNone)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("1.hy3")), b = dir.filePath(QStringLiteral("1tp.csv")),
                  c = dir.filePath(QStringLiteral("report.txt"));
    ASSERT_TRUE(writeFile(a, "old a"));
    ASSERT_TRUE(writeFile(b, "old b"));
    ASSERT_TRUE(writeFile(c, "old c"));
    const std::vector<FileToWrite> files{{a, "new a"}, {b, "new b"}, {c, "new c"}};
    QStringList written{QStringLiteral("stale")};
    {
        // The last temporary cannot be synced: no file is replaced.
        FailingFileWrites failing(FailingFileWrites::Sync, QStringLiteral("Input/output error"));
        const WriteResult r = writeFilesSafely(files, &written);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.path, a);
        EXPECT_TRUE(written.isEmpty());
        EXPECT_EQ(readFile(a) + readFile(b) + readFile(c), "old aold bold c");
        EXPECT_EQ(entries(dir).size(), 3);
    }
    {
        // A rename after the first fails: the first is in, the rest keep
        // their old versions and no temporary is left.
        FailingFileWrites failing(FailingFileWrites::Commit, QStringLiteral("Read-only file system"));
        failing.failCommitNumber = 2;
        const WriteResult r = writeFilesSafely(files, &written);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.path, b);
        EXPECT_EQ(r.error, QStringLiteral("Read-only file system"));
        EXPECT_EQ(written, QStringList{a});
        EXPECT_EQ(readFile(a) + readFile(b) + readFile(c), "new aold bold c");
        EXPECT_EQ(entries(dir).size(), 3);
    }
    const WriteResult r = writeFilesSafely(files, &written);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(written, (QStringList{a, b, c}));
    EXPECT_EQ(readFile(a) + readFile(b) + readFile(c), "new anew bnew c");
}

TEST(SafeFile, ATargetThatCannotBeReplacedIsReported)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("mirtos.in4"));
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/inside"), "kept"));
    const WriteResult r = writeFileSafely(folder, "new");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, QStringLiteral("not a regular file"));
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(writeFileSafely(pipe, "new").error, QStringLiteral("not a regular file"));
    EXPECT_FALSE(QFileInfo(pipe).isFile());
    EXPECT_EQ(readFile(folder + QStringLiteral("/inside")), "kept");
    EXPECT_EQ(entries(dir), (QStringList{QStringLiteral("mirtos.in4"), QStringLiteral("pipe")}));
}

TEST(SafeFile, OnlyOurTemporariesAreRemoved)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mirtos.in4"));
    ASSERT_TRUE(writeFile(path, "settings"));
    // Left by a killed write: ours (Qt's letters, and the digits and upper
    // case letters of our own names).
    for (const char *name : {"mirtos.in4.AbCdEf", "mirtos.in4.Q7ZK2M", "mirtos.in4.abcde1"})
        ASSERT_TRUE(writeFile(dir.filePath(QString::fromLatin1(name)), "half"));
    // Not ours: other names, other lengths, a plain word, a folder, a link.
    const QStringList foreign{QStringLiteral("mirtos.in4.backup"),  QStringLiteral("mirtos.in4.bak"),
                              QStringLiteral("mirtos.in4.ABCDEFG"), QStringLiteral("other.in4.ABCDEF"),
                              QStringLiteral("mirtos.in4.AB-DEF"),  QStringLiteral("MIRTOS.IN4.ABCDEF"),
                              QStringLiteral("mirtos.in4.new")};
    for (const QString &name : foreign)
        ASSERT_TRUE(writeFile(dir.filePath(name), "keep"));
    ASSERT_TRUE(QDir().mkdir(dir.filePath(QStringLiteral("mirtos.in4.DIRxyz"))));
    ASSERT_TRUE(QFile::link(path, dir.filePath(QStringLiteral("mirtos.in4.LNKxyz"))));

    EXPECT_EQ(removeStaleTemporaries(path), 3);
    QStringList expected = foreign;
    expected << QStringLiteral("mirtos.in4") << QStringLiteral("mirtos.in4.DIRxyz")
             << QStringLiteral("mirtos.in4.LNKxyz");
    expected.sort();
    QStringList left = entries(dir);
    left.sort();
    EXPECT_EQ(left, expected);
    EXPECT_EQ(readFile(path), "settings");
}

} // namespace
} // namespace mirtos
