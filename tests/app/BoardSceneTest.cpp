#include "app/Simulator.h"

#include "SimulatorHarness.h"

#include "../TestSupport.h"
#include "../sound/FakeSoundBackend.h"
#include "base/Clock.h"
#include "board/BoardGeometry.h"
#include "board/BoardScene.h"
#include "settings/ColourSets.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

using namespace std::chrono_literals;

// The scene drawn at the board's own size is the board window's picture.
class BoardSceneOnRoute : public ::testing::Test, protected test::SimulatorHarness {
protected:
    void SetUp() override
    {
        sim.options().FareDir = QStringLiteral(MIRTOS_SAMPLE_DIR);
        sim.start();
        sim.keypad().RouteField = QStringLiteral("1");
        sim.keypad().SectionField = QStringLiteral("1");
        sim.postSetRoute(1);
        time.advance(3s);
        ASSERT_FALSE(sim.board().ChimeiCtl()->strip().canvasEmpty()) << "the route is set";
        const int first = sim.route().CurRow;
        sim.commands().post([this](CommandQueue::Done done) { sim.display().StepData(1, done); });
        time.advance(3s);
        ASSERT_FALSE(sim.commands().busy());
        ASSERT_EQ(sim.route().CurRow, first + 1);
    }

    // Where the two pictures differ: empty when they are the same.
    static std::string firstDifference(const QImage &a, const QImage &b)
    {
        if (a.size() != b.size())
            return "sizes differ";
        int count = 0;
        std::string first;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y) && count++ == 0)
                    first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(a.pixel(x, y)) +
                            " != " + std::to_string(b.pixel(x, y));
        return count ? std::to_string(count) + " pixels, first at " + first : std::string();
    }

    QImage scenePicture()
    {
        QImage image(614, 304, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        sim.board().scene().paint(p, QRectF(0, 0, 614, 304));
        return image;
    }
    QImage windowPicture()
    {
        QImage shot = sim.board().grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The window is cut to its outline: what lies outside is no picture.
        const QRegion outside = QRegion(shot.rect()) - sim.board().mask();
        QPainter p(&shot);
        for (const QRect &r : outside)
            p.fillRect(r, Qt::black);
        return shot;
    }
};

// Pixels of exactly `colour` inside `r`.
int pixelsOf(const QImage &image, const QRect &r, QColor colour)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

// The window and the scene paint alike, and both as the options say: the
// colours are checked against the options' own values at the geometry's
// places, so a scene wrong in both pictures fails too.
TEST_F(BoardSceneOnRoute, AtTheBoardsSizeEqualsTheWindow)
{
    const QColor red(255, 0, 0), blue(0, 0, 255), white(255, 255, 255);
    const QRect firstCaption = board::captionRect(1), lastCaption = board::captionRect(40);
    const struct {
        const char *what;
        std::function<void(Simulator &, ManualClock &)> change;
        std::function<void(const QImage &)> expect;
    } cases[] = {
        {"after a route set and a step", [](Simulator &, ManualClock &) {},
         [&](const QImage &image) {
             // The first backlight's caption colour.
             EXPECT_GT(pixelsOf(image, firstCaption, toQColor(sim.options().SeiriNumColor[0])), 0);
         }},
        {"captions counting from zero, padded, in another colour",
         [](Simulator &s, ManualClock &) {
             s.options().SeiriNumStyle = 1;
             s.options().SeiriNumZeroPad = 1;
             s.options().SeiriNumColor = {RGB(255, 0, 0), RGB(0, 0, 255), RGB(255, 255, 255)};
             s.SetProp();
         },
         [&](const QImage &image) {
             EXPECT_GT(pixelsOf(image, firstCaption, red), 0);
             EXPECT_GT(pixelsOf(image, lastCaption, red), 0);
             EXPECT_EQ(pixelsOf(image, firstCaption, toQColor(firstStartColourSet().colours.captions[0])), 0)
                 << "the old colour gone";
             EXPECT_EQ(pixelsOf(image, firstCaption, white), 0) << "another backlight's colour";
         }},
        {"a word for the first caption",
         [](Simulator &s, ManualClock &) {
             s.options().SeiriNumStyle = 4;
             s.SetProp();
         },
         [&](const QImage &image) { EXPECT_GT(pixelsOf(image, firstCaption, red), 0); }},
        {"the other backlight", [](Simulator &s, ManualClock &) { s.setBacklight(2); },
         [&](const QImage &image) {
             EXPECT_GT(pixelsOf(image, firstCaption, white), 0) << "the third backlight's caption colour";
             EXPECT_EQ(pixelsOf(image, firstCaption, red), 0);
             EXPECT_EQ(pixelsOf(image, firstCaption, blue), 0);
         }},
        {"hidden captions and cells in other colours",
         [](Simulator &s, ManualClock &) {
             s.options().AutoSeiriNum = 0;
             s.options().DegitBackColor = RGB(20, 40, 60);
             s.options().DegitLitColor = RGB(0, 255, 0);
             s.SetProp();
         },
         [&](const QImage &image) {
             EXPECT_EQ(pixelsOf(image, firstCaption, white), 0) << "no caption drawn";
             const QRect lit = board::cellRect(1), dark = board::cellRect(40);
             EXPECT_GT(pixelsOf(image, lit, QColor(0, 255, 0)), 20) << "the first cell shows its fare";
             EXPECT_EQ(pixelsOf(image, dark, QColor(0, 255, 0)), 0) << "the last cell is dark";
             EXPECT_EQ(image.pixelColor(dark.center()), QColor(20, 40, 60)) << "the cell's own back colour";
         }},
        {"a long name in mid-scroll",
         [](Simulator &s, ManualClock &t) {
             s.board().ChimeiCtl()->setScrollStartWait(0);
             s.board().ChimeiCtl()->SetChimei(QStringLiteral("県立ミルトス記念公園・美術館前"));
             t.advance(1234567us);
             ASSERT_LT(s.board().ChimeiCtl()->strip().canvasLeft(), -10.0);
         },
         [](const QImage &) {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.change(sim, time);
        const QImage scene = scenePicture();
        EXPECT_EQ(firstDifference(scene, windowPicture()), "");
        c.expect(scene);
    }
}

} // namespace
} // namespace mirtos
