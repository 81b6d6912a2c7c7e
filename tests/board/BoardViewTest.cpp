// Saving, a missing file and failed saves: tests/settings/OptionFilesTest.cpp.
#include "board/BoardView.h"

#include "../TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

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

TEST(BoardViewFile, EveryBackgroundComesBackAsItWas)
{
    QTemporaryDir dir;
    for (const auto background :
         {BoardScene::Background::Face, BoardScene::Background::Chroma, BoardScene::Background::Transparent}) {
        BoardView view = nonDefaultView();
        view.background = background;
        view.fullScreen = false;
        view.zoom = 1;
        const QString path = dir.filePath(QStringLiteral("view%1.ini").arg(static_cast<int>(background)));
        ASSERT_TRUE(view.save(path));
        BoardView again;
        ASSERT_TRUE(again.load(path));
        EXPECT_EQ(again, view);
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
        ASSERT_TRUE(test::writeFile(path, c.text));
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

} // namespace
} // namespace mirtos
