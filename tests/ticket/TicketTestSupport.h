#pragma once
// What the ticket tests share: design files in a temporary folder, the
// picture the program draws for them, and ways to look at it.

#include "../TestFiles.h"
#include "ticket/TicketCache.h"
#include "ticket/TicketDesign.h"

#include <QByteArray>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mirtos::test {

inline const QString kSamples = QStringLiteral(MIRTOS_SOURCE_DIR "/samples/");

// A design of the given size whose layout is `layout` (UTF-8 lines).
inline QByteArray design(const QByteArray &layout, int width = 240, int height = 80, const QByteArray &more = {})
{
    return "[info]\nwidth=" + QByteArray::number(width) + "\nheight=" + QByteArray::number(height) + "\n" + more +
           "\n[layout]\n" + layout + "\n";
}

struct Printed {
    int ticket = 7;
    int row = 5;
    std::int32_t route = 12;
    int company = -1;
    QString stop = QStringLiteral("市役所前");
};

inline QImage render(const QString &path, const Printed &p = {}, QSize size = {240, 80})
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QV4_DrawSeiriken(path, picture, p.stop, QStringLiteral("2026/12/20"), QStringLiteral("10:42"), p.route,
                     static_cast<std::int16_t>(p.ticket), static_cast<std::int16_t>(p.row),
                     static_cast<std::int16_t>(p.company));
    return picture;
}

inline int darkPixels(const QImage &image, const QRect &area)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++n;
    return n;
}

class TicketPlugin : public ::testing::Test {
protected:
    QString put(const QString &name, const QByteArray &data)
    {
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(writeFile(path, data)) << path.toStdString();
        return path;
    }
    QTemporaryDir dir_;
};

} // namespace mirtos::test
