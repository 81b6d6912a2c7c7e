#include "board/BoardView.h"

#include "../TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace mirtos {
namespace {

QByteArray viewFileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeViewFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

BoardView nonDefaultView()
{
    BoardView v;
    v.zoom = 2.5;
    v.fullScreen = true;
    v.screen = QStringLiteral("@HDMI-1 \"右\", 2nd; x=y ");
    v.background = BoardScene::Background::Chroma;
    v.chroma = QColor(0x12, 0xAB, 0xEF);
    return v;
}

TEST(BoardViewFile, ANonDefaultViewComesBackAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mirtos.board.ini"));
    const BoardView view = nonDefaultView();
    ASSERT_TRUE(view.save(path));
    EXPECT_EQ(viewFileBytes(path),
              QByteArray("[board]\nzoom=2.5\nfullscreen=true\nscreen=\"@@HDMI-1 \\\"右\\\", 2nd; x=y \"\n"
                         "background=chroma\nchroma=\"#12ABEF\"\n"));
    BoardView back;
    ASSERT_TRUE(back.load(path));
    EXPECT_EQ(back, view) << back.screen.toStdString();

    for (const auto background : {BoardScene::Background::Face, BoardScene::Background::Transparent}) {
        BoardView other = view;
        other.background = background;
        other.fullScreen = false;
        other.zoom = 1;
        const QString otherPath = dir.filePath(QStringLiteral("other%1.ini").arg(static_cast<int>(background)));
        ASSERT_TRUE(other.save(otherPath));
        BoardView again;
        ASSERT_TRUE(again.load(otherPath));
        EXPECT_EQ(again, other);
    }
}

TEST(BoardViewFile, AValueThatCannotBeReadKeepsItsDefault)
{
    QTemporaryDir dir;
    const BoardView defaults;
    struct Case {
        const char *name;
        QByteArray text;
        BoardView expected;
    };
    const auto with = [&defaults](auto change) {
        BoardView v = defaults;
        change(v);
        return v;
    };
    const Case cases[] = {
        {"an empty file", "", defaults},
        {"no board group", "[voice]\nzoom=3\n", defaults},
        {"zoom abc", "[board]\nzoom=abc\nfullscreen=true\n", with([](BoardView &v) { v.fullScreen = true; })},
        {"zoom 0", "[board]\nzoom=0\n", with([](BoardView &v) { v.zoom = BoardView::kMinZoom; })},
        {"zoom 99", "[board]\nzoom=99\n", with([](BoardView &v) { v.zoom = BoardView::kMaxZoom; })},
        {"zoom nan", "[board]\nzoom=nan\n", defaults},
        {"zoom 1.5", "[board]\nzoom=1.5\n", with([](BoardView &v) { v.zoom = 1.5; })},
        {"zoom as a list", "[board]\nzoom=2,3\n", defaults},
        {"fullscreen yes", "[board]\nfullscreen=yes\n", defaults},
        {"background purple", "[board]\nbackground=purple\nzoom=3\n", with([](BoardView &v) { v.zoom = 3; })},
        {"background transparent", "[board]\nbackground=transparent\n",
         with([](BoardView &v) { v.background = BoardScene::Background::Transparent; })},
        {"chroma notacolour", "[board]\nchroma=notacolour\nbackground=chroma\n",
         with([](BoardView &v) { v.background = BoardScene::Background::Chroma; })},
        {"chroma a colour name", "[board]\nchroma=red\n", defaults},
        {"chroma with alpha", "[board]\nchroma=\"#80FF0000\"\n", defaults},
        {"chroma unquoted", "[board]\nchroma=#0000FF\n", with([](BoardView &v) { v.chroma = QColor(0, 0, 255); })},
        {"a typed screen", "[board]\nscreen=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n", defaults},
        {"bytes that are no INI", QByteArray("\xff\xfe\0[board\nzoom", 14), defaults},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A file of its own for each case: QSettings keeps what it has read.
        const QString path = dir.filePath(QStringLiteral("damaged%1.ini").arg(++n));
        ASSERT_TRUE(writeViewFile(path, c.text));
        BoardView v;
        ASSERT_TRUE(v.load(path));
        EXPECT_EQ(v.zoom, c.expected.zoom);
        EXPECT_EQ(v.fullScreen, c.expected.fullScreen);
        EXPECT_EQ(v.screen, c.expected.screen);
        EXPECT_EQ(v.background, c.expected.background);
        EXPECT_EQ(v.chroma, c.expected.chroma) << v.chroma.name().toStdString();
        EXPECT_EQ(v, v.clamped());
    }
}

TEST(BoardViewFile, NoFileKeepsTheValues)
{
    QTemporaryDir dir;
    const BoardView view = nonDefaultView();
    for (const QString &path : {dir.filePath(QStringLiteral("missing.ini")), dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        BoardView v = view;
        EXPECT_FALSE(v.load(path));
        EXPECT_EQ(v, view);
    }
}

// Makes `folder` read-only for the program, also when the tests run as root
// (root writes anywhere): `body` runs with the effective user "nobody".
template <typename Body> void withReadOnlyViewFolder(const QString &parent, const QString &folder, Body body)
{
    const QByteArray up = QFile::encodeName(parent);
    const QByteArray at = QFile::encodeName(folder);
    struct stat before {};
    ::stat(up.constData(), &before);
    ::chmod(up.constData(), before.st_mode | S_IXGRP | S_IXOTH);
    ::chmod(at.constData(), 0555);
    const bool root = ::geteuid() == 0;
    constexpr uid_t kNobody = 65534;
    if (!root || ::seteuid(kNobody) == 0) {
        body();
        if (root)
            (void)::seteuid(0);
    }
    ::chmod(at.constData(), 0755);
    ::chmod(up.constData(), before.st_mode);
}

TEST(BoardViewFile, AFailedSaveSaysSoAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const BoardView view = nonDefaultView();

    const WriteResult nowhere = view.save(dir.filePath(QStringLiteral("no-such-folder/mirtos.board.ini")));
    EXPECT_FALSE(nowhere.ok);
    EXPECT_FALSE(nowhere.error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("no-such-folder"))));

    const QString folder = dir.filePath(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("mirtos.board.ini"));
    ASSERT_TRUE(BoardView{}.save(path));
    const QByteArray old = viewFileBytes(path);
    bool ran = false;
    withReadOnlyViewFolder(dir.path(), folder, [&] {
        ran = true;
        const WriteResult r = view.save(path);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, QStringLiteral("Permission denied"));
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(viewFileBytes(path), old);

    for (const auto step : {test::FailingFileWrites::Write, test::FailingFileWrites::Commit}) {
        SCOPED_TRACE(step);
        test::FailingFileWrites full(step);
        const WriteResult r = view.save(path);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, QStringLiteral("No space left on device"));
        EXPECT_EQ(viewFileBytes(path), old);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("mirtos.board.ini")});
    }
}

} // namespace
} // namespace mirtos
