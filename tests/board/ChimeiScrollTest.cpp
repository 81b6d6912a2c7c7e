#include "board/ChimeiStrip.h"
#include "board/ui/ChimeiCtl_C2.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <functional>
#include <limits>
#include <optional>

namespace mirtos {
namespace {

using namespace std::chrono_literals;

// Nine cells without the prefix: a canvas of 486 pixels, so a pass moves
// 486 + 432 = 918 pixels: 36720 steps of 5/200 pixel.
const QString kLong = QStringLiteral("一二三四五六七八九");
constexpr auto kStep = ChimeiStrip::kStep;

class ChimeiScroll : public ::testing::Test {
protected:
    ManualClock time;
    ScopedClock useTime{time};
    ChimeiStrip strip;
};

TEST_F(ChimeiScroll, PausesThenMovesSpeedOver200PixelsPerStep)
{
    strip.SetChimei(kLong);
    EXPECT_TRUE(strip.scrolling());
    EXPECT_FALSE(strip.StopScroll());
    time.advance(1499ms);
    EXPECT_TRUE(strip.pausing());
    EXPECT_EQ(strip.canvasLeft(), 0.0);
    time.advance(1ms + kStep);
    EXPECT_FALSE(strip.pausing());
    EXPECT_DOUBLE_EQ(strip.canvasLeft(), -0.025);
    time.advance(1s - kStep); // 4000 steps a second: 100 pixels at speed 5
    EXPECT_DOUBLE_EQ(strip.canvasLeft(), -100.0);
}

TEST_F(ChimeiScroll, PassEndsAtMinus432ThenRestartsAtTheStart)
{
    strip.SetChimei(kLong);
    time.advance(1500ms + 36719 * kStep);
    EXPECT_DOUBLE_EQ(strip.canvasLeft(), -917.975); // right edge at -431.975: still moving
    time.advance(kStep);
    EXPECT_TRUE(strip.pausing());
    EXPECT_EQ(strip.canvasLeft(), 0.0) << "back at the start, not sliding in";
    time.advance(1500ms - 1ms);
    EXPECT_TRUE(strip.pausing());
    time.advance(1ms + 40 * kStep);
    EXPECT_DOUBLE_EQ(strip.canvasLeft(), -1.0);
}

TEST_F(ChimeiScroll, ZeroWaitMovesAtOnceAndRestartsWithoutPause)
{
    strip.setScrollStartWait(0);
    strip.SetChimei(kLong);
    time.advance(4 * kStep);
    EXPECT_DOUBLE_EQ(strip.canvasLeft(), -0.1);
    time.advance((36720 - 4) * kStep); // the pass ends here
    time.advance(8 * kStep);
    EXPECT_DOUBLE_EQ(strip.canvasLeft(), -0.2);
}

TEST_F(ChimeiScroll, SpeedZeroBecomesOneWhenAScrollStarts)
{
    strip.setSpeed(0);
    strip.SetChimei(kLong);
    EXPECT_EQ(strip.properties().Speed, 1);
    time.advance(1500ms + 200 * kStep);
    EXPECT_DOUBLE_EQ(strip.canvasLeft(), -1.0);
}

TEST_F(ChimeiScroll, NewSpeedAppliesFromTheNextStepWithoutRestarting)
{
    strip.SetChimei(kLong);
    time.advance(1500ms + 1000 * kStep);
    EXPECT_DOUBLE_EQ(strip.canvasLeft(), -25.0);
    strip.setSpeed(200); // one pixel a step
    time.advance(10 * kStep);
    EXPECT_DOUBLE_EQ(strip.canvasLeft(), -35.0);
    // The pass still ends when the right edge reaches -432.
    time.advance(883 * kStep - 1ns);
    EXPECT_DOUBLE_EQ(strip.canvasLeft(), -917.0);
    time.advance(1ns);
    EXPECT_TRUE(strip.pausing());
}

TEST_F(ChimeiScroll, NewWaitAppliesFromTheNextPause)
{
    strip.SetChimei(kLong);
    time.advance(500ms);
    strip.setScrollStartWait(100);
    time.advance(999ms);
    EXPECT_TRUE(strip.pausing()) << "the running pause keeps its length";
    time.advance(1ms + 36720 * kStep + 100ms + 40 * kStep);
    EXPECT_DOUBLE_EQ(strip.canvasLeft(), -1.0);
}

TEST_F(ChimeiScroll, ANewNameStopsTheScrollAtOnce)
{
    strip.SetChimei(kLong);
    time.advance(2s);
    ASSERT_LT(strip.canvasLeft(), 0.0);
    strip.SetChimei(QStringLiteral("森"));
    EXPECT_FALSE(strip.scrolling());
    EXPECT_TRUE(strip.StopScroll());
    EXPECT_EQ(strip.canvasLeft(), 0.0);
    time.advance(10s);
    EXPECT_EQ(strip.canvasLeft(), 0.0);

    // During a pause too: the new long name starts its own pause now.
    strip.SetChimei(kLong);
    time.advance(1s);
    strip.SetChimei(kLong + QStringLiteral("十"));
    EXPECT_EQ(strip.canvasWidth(), 540);
    time.advance(1499ms);
    EXPECT_TRUE(strip.pausing());
    time.advance(1ms + 40 * kStep);
    EXPECT_DOUBLE_EQ(strip.canvasLeft(), -1.0);
}

TEST_F(ChimeiScroll, EmptyNameClearsButKeepsTheScrollRunning)
{
    strip.SetChimei(kLong);
    time.advance(2s);
    strip.SetChimei(QString());
    EXPECT_TRUE(strip.canvasEmpty());
    EXPECT_TRUE(strip.scrolling());
    EXPECT_FALSE(strip.StopScroll());
    EXPECT_FALSE(strip.nextChange()) << "nothing visible moves";
    time.advance(1s);
    EXPECT_DOUBLE_EQ(strip.canvasLeft(), -150.0);
    strip.SetChimei(QStringLiteral("森"));
    EXPECT_FALSE(strip.scrolling());
}

TEST_F(ChimeiScroll, LongGapsCatchUpInBoundedWork)
{
    strip.setScrollStartWait(0);
    strip.setSpeed(32767);
    strip.SetChimei(kLong);
    time.advance(std::chrono::hours(24 * 365)); // a year of passes of 6 steps each
    const double left = strip.canvasLeft();
    EXPECT_LE(left, 0.0);
    EXPECT_GT(left, -918.0);
}

TEST_F(ChimeiScroll, NonPositiveSpeedMidPassHoldsTheCanvas)
{
    strip.SetChimei(kLong);
    time.advance(1500ms + 400 * kStep);
    strip.setSpeed(-5);
    time.advance(10s);
    EXPECT_DOUBLE_EQ(strip.canvasLeft(), -10.0);
    EXPECT_FALSE(strip.nextChange());
    strip.setSpeed(200);
    time.advance(5 * kStep);
    EXPECT_DOUBLE_EQ(strip.canvasLeft(), -15.0);
}

// The time of one pass, pause included, is when the canvas is back at the
// start: one step earlier it is still on its way.
TEST_F(ChimeiScroll, PassTimeIsWhenTheNameIsBackAtTheStart)
{
    const struct {
        const char *name;
        QString text;
        std::int16_t speed;
        std::int32_t wait;
        Clock::Duration expected;
    } cases[] = {
        {"the defaults", kLong, 5, 1500, 1500ms + 36720 * kStep},
        {"no pause, faster", kLong, 10, 0, 18360 * kStep},
        {"a speed that does not divide the way", kLong, 7, 200, 200ms + 26229 * kStep},
        {"eight cells stand still", QStringLiteral("一二三四五六七八"), 5, 1500, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChimeiStrip fresh;
        fresh.setSpeed(c.speed);
        fresh.setScrollStartWait(c.wait);
        fresh.SetChimei(c.text);
        EXPECT_EQ(fresh.passTime(), c.expected);
        if (c.expected == Clock::Duration::zero())
            continue;
        time.advance(c.expected - kStep);
        EXPECT_LT(fresh.canvasLeft(), 0.0) << "still on its way";
        time.advance(kStep);
        EXPECT_EQ(fresh.canvasLeft(), 0.0) << "back at the start";
        EXPECT_EQ(fresh.passTime(), c.expected) << "the same for every pass";
    }
    strip.SetChimei(kLong);
    strip.setSpeed(-5);
    EXPECT_EQ(strip.passTime(), Clock::Duration::zero()) << "a held scroll never ends";
}

// The widget: frames on the clock while moving, one wake-up at a pause's end,
// none while still or hidden; what it paints follows the timeline.
// A name too long in another language scrolls as a Japanese name of as
// many cells does: the same canvas, pause and speed, pass after pass.
TEST_F(ChimeiScroll, LongNamesInOtherLanguagesScrollAsJapaneseOnes)
{
    const struct {
        Language language;
        const char16_t *name;
        int prefixMode;
        const char16_t *japanese; // as many cells, prefix included
        bool scrolls;
    } cases[] = {
        {Language::En, u"Kawasaki Station West Exit", 0, u"一二三四五六七八九十一二三", true},
        {Language::En, u"Kawasaki Station W", 0, u"一二三四五六七八九", true},
        {Language::En, u"Kawasaki Station", 0, u"一二三四五六七八", false},
        {Language::En, u"Kawasaki Stati", 2, u"一二三四五六七", true},
        // 다음은 takes three cells; the Japanese prefix two.
        {Language::Ko, u"가와사키역 서쪽 출구", 2, u"一二三四五六七八九十一二", true},
        {Language::ZhHans, u"川崎站西口", 1, u"一二三四五六", false},
        {Language::ZhHant, u"川崎站西口前", 1, u"一二三四五六七", true},
    };
    for (const auto &c : cases) {
        const std::string name = QString::fromUtf16(c.name).toStdString();
        const Clock::TimePoint start = time.now();
        ChimeiStrip japanese;
        japanese.setTsugiwaMode(static_cast<std::int16_t>(c.prefixMode));
        japanese.SetChimei(QString::fromUtf16(c.japanese));
        ChimeiStrip other;
        other.setLanguage(c.language);
        other.setTsugiwaMode(static_cast<std::int16_t>(c.prefixMode));
        other.SetChimei(QString::fromUtf16(c.name));
        EXPECT_EQ(other.canvasWidth(), japanese.canvasWidth()) << name;
        EXPECT_EQ(other.scrolling(), c.scrolls) << name;
        EXPECT_EQ(japanese.scrolling(), c.scrolls) << name;
        const std::int64_t pass = (other.canvasWidth() + kChimeiStripWidth) * 200 / 5; // steps at speed 5
        for (const Clock::Duration at : {Clock::Duration(1499ms), 1500ms + kStep, 2500ms + kStep, 1500ms + pass * kStep,
                                         3000ms + (pass + 40) * kStep}) {
            time.advance(start + at - time.now());
            EXPECT_EQ(other.canvasLeft(), japanese.canvasLeft()) << name << " at " << at.count();
            EXPECT_EQ(other.pausing(), japanese.pausing()) << name << " at " << at.count();
        }
        EXPECT_EQ(other.canvasLeft() != 0.0, c.scrolls) << name << ": a second pass runs";
    }
}

TEST(ChimeiWidget, FramesFollowTheTimelineAndPaintTheMovedCanvas)
{
    ManualClock time;
    ScopedClock useTime(time);
    ChimeiCtl_C2 strip;
    strip.show();
    strip.SetChimei(QStringLiteral("森"));
    EXPECT_FALSE(strip.frameScheduled());

    strip.SetChimei(kLong);
    ASSERT_TRUE(strip.frameScheduled());
    EXPECT_EQ(time.pendingCount(), 1u);
    time.advance(1500ms);
    EXPECT_TRUE(strip.frameScheduled()) << "moving: the next frame is due";

    // What the strip shows is the canvas, moved left by the way so far and
    // one pixel up.
    const auto showsCanvasAt = [&](int shift) {
        const QImage shot = strip.grab().toImage();
        const QImage &canvas = strip.strip().canvas();
        const QRgb back = toQColor(strip.strip().properties().BackColor).rgb();
        int lit = 0;
        for (int y = 0; y < kChimeiStripHeight; ++y)
            for (int x = 0; x < kChimeiStripWidth; ++x) {
                const int cx = x + shift, cy = y + 1;
                const QRgb want = (cx < canvas.width() && cy < canvas.height()) ? canvas.pixel(cx, cy) : back;
                if (shot.pixel(x, y) != want)
                    return false;
                lit += want != back;
            }
        return lit > 0;
    };
    EXPECT_TRUE(showsCanvasAt(0));
    time.advance(1s);
    EXPECT_TRUE(showsCanvasAt(100));
    strip.hide();
    EXPECT_FALSE(strip.frameScheduled());
    strip.show();
    EXPECT_TRUE(strip.frameScheduled());
    strip.SetChimei(QStringLiteral("森"));
    EXPECT_FALSE(strip.frameScheduled());
    EXPECT_EQ(time.pendingCount(), 0u);
}

// Frames while a long name passes once, painted at a scale as the board
// paints the strip: each frame shows a new picture, none is late, and they
// keep the refresh grid.
struct FramePass {
    std::int16_t speed;
    qreal scale;
};

class ChimeiFrames : public ::testing::TestWithParam<FramePass> {};

TEST_P(ChimeiFrames, AFrameForEachNewPictureOnTheRefreshGrid)
{
    const auto [speed, scale] = GetParam();
    ManualClock time;
    ScopedClock useTime(time);
    ChimeiCtl_C2 widget;
    widget.setDrawnByParent(true);
    widget.setPaintScale(scale);
    widget.setSpeed(speed);
    widget.show();
    widget.SetChimei(kLong);
    ChimeiStrip &strip = widget.strip();
    const qreal dpr = scale * widget.devicePixelRatioF();
    const Clock::Duration interval = widget.frameInterval();

    // What a picture is, from the picture: the columns of the canvas with a
    // lit dot in the strip's rows, and where the canvas lies.
    const QImage canvas = strip.canvasAt(dpr);
    const QRgb back = toQColor(strip.properties().BackColor).rgb();
    const int top = qRound(dpr), rows = qRound(kChimeiStripHeight * dpr), width = qRound(kChimeiStripWidth * dpr);
    int litLeft = canvas.width(), litRight = 0;
    for (int y = top; y < qMin(canvas.height(), top + rows); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (canvas.pixel(x, y) != back) {
                litLeft = qMin(litLeft, x);
                litRight = qMax(litRight, x + 1);
            }
    ASSERT_LT(litLeft, litRight);
    constexpr int kBlank = std::numeric_limits<int>::min();
    const auto shows = [&] {
        const int x = qRound(strip.canvasLeft() * dpr);
        return (x + litRight <= 0 || x + litLeft >= width) ? kBlank : x;
    };
    const auto render = [&] {
        QImage image(width, rows, QImage::Format_RGB32);
        QPainter p(&image);
        p.scale(dpr, dpr);
        strip.paint(p, dpr);
        return image;
    };

    std::vector<Clock::TimePoint> frames;
    std::vector<bool> followed;
    int repeated = 0, blankFrames = 0, late = 0;
    int shown = shows();
    QImage picture = render();
    std::optional<Clock::TimePoint> due; // a change not yet shown, and by when
    QObject::connect(&widget, &ChimeiCtl_C2::changed, [&] {
        frames.push_back(time.now());
        followed.push_back(widget.lastFrameFollowed());
        QImage next = render();
        repeated += next == picture;
        picture = std::move(next);
        shown = shows();
        blankFrames += shown == kBlank;
        due.reset();
    });

    // Through the pause, the pass and the next pause, step by step.
    const std::int64_t passSteps = (std::int64_t{strip.canvasWidth() + kChimeiStripWidth} * 200 + speed - 1) / speed;
    const Clock::TimePoint end = time.now() + 3000ms + passSteps * kStep;
    while (time.now() < end) {
        time.advance(kStep);
        if (due && time.now() > *due)
            ++late, due.reset();
        if (!due && shows() != shown)
            due = time.now() + interval;
    }
    EXPECT_EQ(repeated, 0) << "of " << frames.size() << " frames";
    EXPECT_EQ(late, 0);
    EXPECT_EQ(blankFrames, 1) << "one frame clears the strip, none follows while it is blank";
    ASSERT_FALSE(frames.empty());
    int offGrid = 0;
    for (const Clock::TimePoint t : frames)
        offGrid += (t - frames.front()) % interval != Clock::Duration::zero();
    EXPECT_EQ(offGrid, 0);
    EXPECT_EQ(shows(), 0) << "paused at the start again";
    // A frame counts as part of a movement exactly when it came one refresh
    // after the frame before it.
    int misread = 0, moving = 0;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        misread += followed[i] != (frames[i] - frames[i - 1] == interval);
        moving += followed[i];
    }
    EXPECT_EQ(misread, 0);
    if (speed * scale >= 4) { // a device pixel or more each refresh
        EXPECT_GT(moving, 0);
    }
    EXPECT_EQ(widget.frameCount(), frames.size());
}

INSTANTIATE_TEST_SUITE_P(SpeedsAndScales, ChimeiFrames,
                         ::testing::Values(FramePass{1, 1.0}, FramePass{5, 1.0}, FramePass{1, 4.0}, FramePass{5, 4.0}),
                         [](const ::testing::TestParamInfo<FramePass> &pass) {
                             return "Speed" + std::to_string(pass.param.speed) + "Scale" +
                                    std::to_string(static_cast<int>(pass.param.scale));
                         });

// A picture that stays as it is asks for no frame, not even at a pause's end.
TEST(ChimeiWidget, AStillPictureAsksForNoFrame)
{
    const struct {
        const char *what;
        QString name;
        std::function<void(ChimeiCtl_C2 &)> then;
    } cases[] = {
        {"a short name", QStringLiteral("森"), [](ChimeiCtl_C2 &) {}},
        {"speed 0 during the pause", kLong, [](ChimeiCtl_C2 &w) { w.setSpeed(0); }},
        {"speed -5 while moving", kLong,
         [](ChimeiCtl_C2 &w) {
             static_cast<ManualClock &>(clock()).advance(1600ms);
             w.setSpeed(-5);
         }},
        {"the empty name over a running scroll", kLong, [](ChimeiCtl_C2 &w) { w.SetChimei(QString()); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ManualClock time;
        ScopedClock useTime(time);
        ChimeiCtl_C2 widget;
        widget.show();
        widget.SetChimei(c.name);
        c.then(widget);
        int frames = 0;
        QObject::connect(&widget, &ChimeiCtl_C2::changed, [&] { ++frames; });
        time.advance(60s);
        EXPECT_EQ(frames, 0);
        EXPECT_FALSE(widget.frameScheduled());
    }
}

} // namespace
} // namespace mirtos
