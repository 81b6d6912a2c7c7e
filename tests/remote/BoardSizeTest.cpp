#include "remote/BoardSize.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

const QString kScaleError = QStringLiteral("「scale」は 1〜8 の整数にしてください");
const QString kWidthError = QStringLiteral("「width」は 614〜4912 の整数にしてください");
const QString kHeightError = QStringLiteral("「height」は 304〜2432 の整数にしてください");
const QString kAspectError = QStringLiteral("「width」と「height」は表示器の縦横比 614:304 に合わせてください");
const QString kBothError = QStringLiteral("「scale」と「width」「height」は一緒に使えません");

TEST(BoardSize, TakesAWholeScaleOrAPixelSizeWithinScalesOneToEight)
{
    const struct {
        const char *query;
        QSize size;    // empty: refused
        QString error; // the Japanese reason
    } cases[] = {
        {"", {614, 304}, {}},
        {"background=chroma", {614, 304}, {}},
        {"scale=1", {614, 304}, {}},
        {"scale=3", {1842, 912}, {}},
        {"scale=8", {4912, 2432}, {}},
        {"scale=0", {}, kScaleError},
        {"scale=9", {}, kScaleError},
        {"scale=2.5", {}, kScaleError},
        {"scale=", {}, kScaleError},
        // The sizes the board page asks for: full HD, a phone at ratio 3, 1366 x 768 at 1.25.
        {"width=1920&height=951", {1920, 951}, {}},
        {"width=1236&height=612", {1236, 612}, {}},
        {"width=1707&height=845", {1707, 845}, {}},
        // Within one pixel of the height at the width: 950.6 here.
        {"width=1920&height=950", {1920, 950}, {}},
        {"width=1920&height=952", {}, kAspectError},
        {"width=1920&height=1080", {}, kAspectError},
        // One side alone: the other follows the board's aspect.
        {"width=1920", {1920, 951}, {}},
        {"height=951", {1921, 951}, {}},
        {"width=614", {614, 304}, {}},
        {"height=2432", {4912, 2432}, {}},
        // The bounds: scales 1 and 8.
        {"width=614&height=304", {614, 304}, {}},
        {"width=4912&height=2432", {4912, 2432}, {}},
        {"width=613", {}, kWidthError},
        {"width=4913", {}, kWidthError},
        {"height=303", {}, kHeightError},
        {"height=2433", {}, kHeightError},
        {"width=4912&height=2433", {}, kHeightError},
        {"width=1920.5", {}, kWidthError},
        {"width=wide", {}, kWidthError},
        {"width=-1920", {}, kWidthError},
        {"width=99999999999", {}, kWidthError},
        // One form at a time.
        {"scale=2&width=1228", {}, kBothError},
        {"scale=2&height=608", {}, kBothError},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        const AskedBoardSize asked = askedBoardSize(QUrlQuery(QString::fromLatin1(c.query)));
        EXPECT_EQ(asked.size, c.size);
        EXPECT_EQ(asked.error, c.error);
        if (!c.size.isEmpty()) {
            EXPECT_TRUE(boardSizeTaken(asked.size));
        }
    }
}

// What a stream or picture may be painted at, whoever asked for it.
TEST(BoardSize, TakenSizesKeepTheBoundsAndTheAspect)
{
    for (const QSize size : {QSize(614, 304), QSize(4912, 2432), QSize(1920, 951), QSize(1920, 950)})
        EXPECT_TRUE(boardSizeTaken(size)) << size.width() << "x" << size.height();
    for (const QSize size : {QSize(613, 303), QSize(4914, 2433), QSize(1920, 1080), QSize(), QSize(0, 0)})
        EXPECT_FALSE(boardSizeTaken(size)) << size.width() << "x" << size.height();
}

} // namespace
} // namespace mirtos
