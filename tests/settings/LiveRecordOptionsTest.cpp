// The 「録画」 toggle's options and their file beside the settings file.
#include "settings/LiveRecordOptions.h"

#include "../QtPrinters.h"
#include "../TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

using Format = LiveRecordOptions::Format;

LiveRecordOptions recordOptions(Format format, bool subtitles, std::optional<QSize> canvas, bool transparent)
{
    LiveRecordOptions o;
    o.format = format;
    o.subtitles = subtitles;
    o.canvas = canvas;
    o.transparent = transparent;
    return o;
}

TEST(LiveRecordOptionsFile, AValueThatCannotBeReadKeepsItsDefault)
{
    struct Case {
        const char *name;
        QByteArray file;
        LiveRecordOptions expected;
    };
    const Case cases[] = {
        {"every value", "[record]\nformat=WebM\nsubtitles=TRUE\ncanvas=1080x1920\ntransparent=true\n",
         recordOptions(Format::Webm, true, QSize(1080, 1920), true)},
        {"the folder", "[record]\nformat=png\n", recordOptions(Format::Folder, false, {}, false)},
        {"an empty file", "", {}},
        {"another section", "[remote]\nformat=mov\nsubtitles=true\n", {}},
        {"an unknown format", "[record]\nformat=avi\nsubtitles=true\n", recordOptions(Format::Mp4, true, {}, false)},
        {"no canvas", "[record]\nformat=mov\ncanvas=\n", recordOptions(Format::Mov, false, {}, false)},
        {"the smallest and largest sides", "[record]\ncanvas=16x4320\n",
         recordOptions(Format::Mp4, false, QSize(16, 4320), false)},
        {"a side too small", "[record]\ncanvas=15x100\ntransparent=true\n",
         recordOptions(Format::Mp4, false, {}, true)},
        {"a side too large", "[record]\ncanvas=8193x100\n", {}},
        {"too many pixels", "[record]\ncanvas=8192x4321\n", {}},
        {"a canvas that is no size", "[record]\ncanvas=1920 by 1080\n", {}},
        {"a list", "[record]\ncanvas=1920x1080, 1\nsubtitles=true\n", recordOptions(Format::Mp4, true, {}, false)},
        {"a switch neither true nor false", "[record]\nsubtitles=1\ntransparent=yes\n", {}},
    };
    QTemporaryDir dir;
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("mirtos%1.record.ini").arg(++n));
        ASSERT_TRUE(test::writeFile(path, c.file));
        // What cannot be read takes the default, not this.
        LiveRecordOptions read = recordOptions(Format::Mkv, true, QSize(100, 100), true);
        ASSERT_TRUE(read.load(path));
        EXPECT_EQ(read, c.expected);
    }
}

TEST(LiveRecordOptionsFile, SavedOptionsReadBackAndAMissingFileKeepsThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mirtos.record.ini"));
    const LiveRecordOptions saved = recordOptions(Format::Mov, true, QSize(1920, 1080), true);
    ASSERT_TRUE(saved.save(path));
    EXPECT_EQ(test::readFile(path),
              QByteArray("[record]\nformat=mov\nsubtitles=true\ncanvas=1920x1080\ntransparent=true\n"));
    LiveRecordOptions read;
    ASSERT_TRUE(read.load(path));
    EXPECT_EQ(read, saved);

    LiveRecordOptions kept = saved;
    EXPECT_FALSE(kept.load(dir.filePath(QStringLiteral("none.record.ini"))));
    EXPECT_EQ(kept, saved);
}

// What a recording is made as: subtitles only in a video, alpha only where
// the format keeps it, a video's canvas even.
TEST(LiveRecordOptions, TheFormatDecidesWhatIsWritten)
{
    const struct {
        Format format;
        const char *suffix;
        bool subtitles;
        bool alpha;
    } cases[] = {
        {Format::Mp4, "mp4", true, false},  {Format::Mov, "mov", true, true},  {Format::Mkv, "mkv", true, false},
        {Format::Webm, "webm", true, true}, {Format::Folder, "", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.suffix);
        const LiveRecordOptions o = recordOptions(c.format, true, QSize(1081, 1921), true);
        EXPECT_EQ(o.suffix(), QString::fromLatin1(c.suffix));
        EXPECT_EQ(o.subtitlesWritten(), c.subtitles);
        EXPECT_EQ(o.transparentWritten(), c.alpha);
        EXPECT_EQ(o.canvasWritten(), c.format == Format::Folder ? QSize(1081, 1921) : QSize(1080, 1920));
        EXPECT_FALSE(recordOptions(c.format, false, {}, false).subtitlesWritten());
        EXPECT_FALSE(recordOptions(c.format, false, {}, false).transparentWritten());
    }
    EXPECT_EQ(LiveRecordOptions().canvasWritten(), std::nullopt) << "the window's size";
    EXPECT_EQ(recordOptions(Format::Mp4, false, QSize(9000, 5000), false).canvasWritten(), QSize(8192, 4320));
    EXPECT_EQ(recordOptions(Format::Mp4, false, QSize(3, 20000), false).canvasWritten(), QSize(16, 8192));
}

} // namespace
} // namespace mirtos
