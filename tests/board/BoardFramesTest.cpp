/*
 * Checks the picture that BoardFrames keeps from one update to the next. Each update must tell
 * whether everything, the strip alone or nothing changed, and the kept image must equal the same
 * scene painted afresh. The fixture holds one board on a clock moved by hand. The first test looks
 * at the reported kinds and areas, the second at the pixels after a run of mixed changes.
 */
#include "board/BoardFrames.h"

#include "base/Clock.h"
#include "board/BoardSnapshot.h"
#include "board/ui/Form1.h"

#include <functional>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

using namespace std::chrono_literals;
using Kind = BoardFrames::Change::Kind;

// Wider than the strip, so it scrolls; a name that fits would stand still.
const QString kLongName = QStringLiteral("県立ミルトス記念公園・美術館前");

class BoardFramesTest : public ::testing::Test {
protected:
    // The second test also calls this by hand before each combination. It leaves the name alone,
    // so that test clears it separately.
    void SetUp() override
    {
        board.ResetAllCells();
        board.Degit(3)->setValue(180);
        // Without a starting pause, even the first small advance of the clock moves a long name.
        board.ChimeiCtl()->setScrollStartWait(0);
    }
    QRect stripAt(int scale) const
    {
        return BoardScene::stripPixels(QRectF(QPointF(0, 0), QSizeF(BoardScene::logicalSize() * scale)));
    }
    ManualClock time;
    // The order of these members matters: the manual clock is in use before the board is built and
    // until after it is destroyed.
    ScopedClock useTime{time};
    Form1 board;
};

TEST_F(BoardFramesTest, TellsWhatEachUpdateChanged)
{
    for (const int scale : {1, 2}) {
        BoardFrames frames(scale, BoardScene::Background::Face, Qt::green);
        board.ChimeiCtl()->SetChimei(kLongName);
        EXPECT_EQ(frames.update(board.scene()),
                  (BoardFrames::Change{Kind::Whole, QRect(0, 0, 614 * scale, 304 * scale)}))
            << "the first picture is whole";
        time.advance(100ms);
        EXPECT_EQ(frames.update(board.scene()), (BoardFrames::Change{Kind::Strip, stripAt(scale)}))
            << "a scrolling name moves the strip alone";
        // The board lives on through both scales, so the fare must differ each time: 210 at scale
        // 1, 220 at scale 2. A repeated value would be no change.
        board.Degit(4)->setValue(200 + 10 * scale);
        EXPECT_EQ(frames.update(board.scene()).kind, Kind::Whole) << "a fare changed";
        board.ChimeiCtl()->SetChimei(QStringLiteral("森林公園"));
        EXPECT_EQ(frames.update(board.scene()).kind, Kind::Strip) << "a new short name";
        time.advance(100ms);
        EXPECT_EQ(frames.update(board.scene()), BoardFrames::Change{}) << "a short name stands still";
        EXPECT_EQ(frames.update(board.scene()), BoardFrames::Change{}) << "nothing moved at all";
        EXPECT_EQ(frames.image(), boardSnapshot(board.scene(), scale, BoardScene::Background::Face, Qt::green));
    }
}

// Whatever came before, the picture is the last scene painted whole, at
// every scale and outside.
TEST_F(BoardFramesTest, PictureIsAlwaysTheLastScenePaintedWhole)
{
    const struct {
        const char *what;
        std::function<void()> apply;
    } steps[] = {
        {"long name", [&] { board.ChimeiCtl()->SetChimei(kLongName); }},
        {"scroll", [&] { time.advance(33ms); }},
        {"scroll", [&] { time.advance(33ms); }},
        {"fare", [&] { board.Degit(12)->setValue(230); }},
        {"scroll far", [&] { time.advance(700ms); }},
        {"outline", [&] { board.applyOutline(); }},
        {"scroll", [&] { time.advance(33ms); }},
        {"short name", [&] { board.ChimeiCtl()->SetChimei(QStringLiteral("森林公園")); }},
        {"still", [&] { time.advance(33ms); }},
        {"cells blank", [&] { board.ResetAllCells(); }},
        {"long name again", [&] { board.ChimeiCtl()->SetChimei(kLongName); }},
        {"scroll", [&] { time.advance(90ms); }},
    };
    const QColor chroma(0, 0, 255);
    for (const auto background :
         {BoardScene::Background::Face, BoardScene::Background::Chroma, BoardScene::Background::Transparent}) {
        for (const int scale : {1, 3}) {
            SetUp();
            board.ChimeiCtl()->SetChimei(QString());
            BoardFrames frames(scale, background, chroma);
            // Takes the first, whole picture out of the way, so the steps below start from a known
            // one.
            frames.update(board.scene());
            int strips = 0;
            for (const auto &step : steps) {
                step.apply();
                strips += frames.update(board.scene()).kind == Kind::Strip;
                ASSERT_EQ(frames.image(), boardSnapshot(board.scene(), scale, background, chroma))
                    << step.what << " scale " << scale << " background " << int(background);
            }
            // The pictures would also match if every update repainted everything, so this makes
            // sure that strip-only updates were really among those compared.
            EXPECT_GE(strips, 4);
        }
    }
}

} // namespace
} // namespace mirtos
