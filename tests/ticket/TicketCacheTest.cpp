#include "ticket/TicketCache.h"

#include "../TestSupport.h"
#include "TicketTestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

using namespace mirtos::test;

TEST_F(TicketPlugin, AFileThatIsNoDesignGivesNothing)
{
    for (const QString &path : {put(QStringLiteral("bad.4SP"), "[info]\nwidth=abc\nheight=9\n"),
                                dir_.filePath(QStringLiteral("missing.4SP")), QString()}) {
        PlgInfo info;
        info.fields.fill(5);
        EXPECT_EQ(QV4_GetPlgInfo(path, info), 0) << path.toStdString();
        EXPECT_EQ(info.fields, PlgInfo{}.fields);
        EXPECT_TRUE(QV4_SetPlgComment(path).isEmpty());
        EXPECT_TRUE(QV4_SetCorpAddList(path).isEmpty());
        QString reason;
        EXPECT_FALSE(readTicketDesign(path, &reason));
        EXPECT_FALSE(reason.isEmpty());
    }
}

TEST_F(TicketPlugin, TheCachePicksUpAChangedFile)
{
    const QString path = put(QStringLiteral("d.4SP"), "[info]\nwidth=100\nheight=50\n[remarks]\nfirst\n");
    PlgInfo info;
    ASSERT_NE(QV4_GetPlgInfo(path, info), 0);
    EXPECT_EQ(info.width(), 100);
    EXPECT_EQ(QV4_SetPlgComment(path), QStringLiteral("first"));

    // Same size, so only the time tells the versions apart.
    ASSERT_TRUE(writeFile(path, "[info]\nwidth=150\nheight=50\n[remarks]\nsecnd\n"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    f.close();
    ASSERT_NE(QV4_GetPlgInfo(path, info), 0);
    EXPECT_EQ(info.width(), 150);
    EXPECT_EQ(QV4_SetPlgComment(path), QStringLiteral("secnd"));

    // Broken now: no longer a design.
    ASSERT_TRUE(writeFile(path, "[info]\nwidth=0\n"));
    EXPECT_EQ(QV4_GetPlgInfo(path, info), 0);
}

TEST_F(TicketPlugin, NoDesignLeavesTheTicketWhite)
{
    QImage white(240, 80, QImage::Format_RGB32);
    white.fill(Qt::white);
    for (const QString &path : {QString(), dir_.filePath(QStringLiteral("none.4SP")),
                                put(QStringLiteral("bad.4SP"), "[info]\nwidth=240\nheight=80\n[layout]\nblob=1\n")})
        EXPECT_EQ(render(path), white) << path.toStdString();
}

TEST_F(TicketPlugin, TheCompanyIsTheChosenName)
{
    const QString path = put(QStringLiteral("c.4SP"), design("text = 0, 0, 240, 80, gothic, 30, 0, left, {company}",
                                                             240, 80, "companies=2\n[companies]\n甲交通\n乙交通\n"));
    QImage white(240, 80, QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_EQ(render(path, {.company = -1}), white);
    EXPECT_EQ(render(path, {.company = 2}), white);
    const QImage first = render(path, {.company = 0});
    const QImage second = render(path, {.company = 1});
    EXPECT_NE(first, white);
    EXPECT_NE(second, white);
    EXPECT_NE(first, second);
}

TEST_F(TicketPlugin, AnInvertedBandPrintsWhiteOnBlack)
{
    const QString path = put(QStringLiteral("i.4SP"), design("frame = 0, 0, 240, 80, 3\ninvert = 0, 0, 120, 80"));
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888}) {
        QImage picture(240, 80, format);
        picture.fill(Qt::white);
        QV4_DrawSeiriken(path, picture, {}, {}, {}, 0, 0, 0, -1);
        EXPECT_EQ(picture.format(), format);
        EXPECT_EQ(qGray(picture.pixel(60, 40)), 0) << format;    // paper inside the band
        EXPECT_EQ(qGray(picture.pixel(1, 40)), 255) << format;   // the frame inside the band
        EXPECT_EQ(qGray(picture.pixel(238, 40)), 0) << format;   // the frame outside it
        EXPECT_EQ(qGray(picture.pixel(180, 40)), 255) << format; // paper outside it
    }
}

} // namespace
} // namespace mirtos
