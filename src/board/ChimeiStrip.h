#pragma once
// The stop-name strip without its window: appearance and scroll properties,
// the layout and dot drawing of a name onto the canvas, and the scroll
// timeline. The canvas is drawn once per name; scrolling only moves it.
//
// Scrolling runs on the injectable clock: the strip computes the canvas'
// position from the time, so nothing loops, sleeps or nests.

#include "base/Clock.h"
#include "base/Language.h"
#include "base/OleColor.h"
#include "board/ChimeiText.h"
#include "board/DotGlyphs.h"
#include "board/HexFont.h"

#include "base/RecentCache.h"

#include <QImage>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

class QPainter;

namespace mirtos {

struct ChimeiProperties {
    OleColor ForeColor = RGB(255, 192, 128);
    OleColor BackColor = RGB(128, 128, 128);
    std::int16_t FontMode = 0;
    bool FontBold = false;
    std::int16_t TsugiwaMode = 0;
    OleColor TsugiwaColor = RGB(255, 185, 121);
    std::int16_t TsugiwaFontMode = 0;
    bool TsugiwaBold = false;
    std::int16_t Speed = 5;
    std::int32_t ScrollStartWait = 1500;
    std::int16_t Mode = 0;
    std::int16_t Appearance = 1;

    // A newly placed strip.
    static ChimeiProperties newStrip() { return {}; }
    // The defaults of the saved-property set (its "ForeColor" differs from a
    // new strip's drawing colour).
    static ChimeiProperties savedDefaults()
    {
        ChimeiProperties p;
        p.ForeColor = RGB(255, 190, 0);
        return p;
    }

    // Saved properties: only those that differ from savedDefaults().
    QVariantMap toSaved() const;
    // Stored values as they stand, without the property checks; missing
    // names take savedDefaults().
    static ChimeiProperties fromSaved(const QVariantMap &saved);

    friend bool operator==(const ChimeiProperties &, const ChimeiProperties &) = default;
};

class ChimeiStrip {
public:
    // One step of the scroll: 1/4000 s.
    static constexpr Clock::Duration kStep = std::chrono::microseconds(250);

    explicit ChimeiStrip(const ChimeiProperties &props = ChimeiProperties::newStrip(), qreal devicePixelRatio = 1.0);

    const ChimeiProperties &properties() const { return props_; }

    // Appearance: none redraws the name; BackColor erases the canvas.
    void setForeColor(OleColor c) { props_.ForeColor = c; }
    void setBackColor(OleColor c);
    void setFontMode(std::int16_t v) { props_.FontMode = v; }
    void setFontBold(bool v) { props_.FontBold = v; }
    // Below 0 or above 2 is stored as 0.
    void setTsugiwaMode(std::int16_t v) { props_.TsugiwaMode = (v < 0 || v > 2) ? std::int16_t{0} : v; }
    void setTsugiwaColor(OleColor c) { props_.TsugiwaColor = c; }
    void setTsugiwaFontMode(std::int16_t v) { props_.TsugiwaFontMode = v; }
    void setTsugiwaBold(bool v) { props_.TsugiwaBold = v; }
    // Scroll: stored unchecked. A running scroll takes a new Speed from its
    // next step, a new ScrollStartWait from its next pause.
    void setSpeed(std::int16_t v);
    void setScrollStartWait(std::int32_t v) { props_.ScrollStartWait = v; }
    void setMode(std::int16_t v) { props_.Mode = v; }
    void setAppearance(std::int16_t v) { props_.Appearance = v; }

    // The language of the next SetChimei text. Japanese is drawn in the
    // Japanese faces; the others in the bitmap font (HexFont), prefix
    // included. Without that font the strip says so once and shows the
    // last Japanese name instead, or the text in the Japanese faces.
    void setLanguage(Language language) { language_ = language; }
    Language language() const { return language_; }
    // The bitmap font; null (the default): HexFont::installed().
    void setFont(const HexFont *font) { font_ = font; }

    // Clears the strip and draws `text`; a name of more than eight cells
    // (prefix included) starts scrolling after the pause. A non-empty name
    // stops a running scroll first; the empty text only clears, and a
    // running scroll goes on invisibly.
    void SetChimei(const QString &text);
    // The name the canvas shows, as given to SetChimei (without the "次は"
    // prefix); empty once the canvas was cleared.
    const QString &name() const { return name_; }
    // One character unit at (X, Y) on the canvas in ForeColor. The unit may
    // be substituted; the substitute is written back.
    void DrawDot54(int X, int Y, QString &text);
    // "次は" into the first two cells in TsugiwaColor.
    void DrawTsugiwa();

    // The canvas: its width in pixels and its picture.
    int canvasWidth() const { return canvasWidth_; }
    const QImage &canvas() const { return canvas_; }
    bool canvasEmpty() const { return drawn_.empty(); }
    void setDevicePixelRatio(qreal dpr);

    // Scroll state at the clock's present time.
    bool StopScroll() const { return stopScroll_; }
    bool scrolling() const { return phase_ != Phase::Idle; }
    bool pausing();
    double canvasLeft(); // the canvas' left edge, in pixels
    // How long the present name takes to scroll through once, the pause
    // before it included; zero when it stands still or its speed holds it.
    Clock::Duration passTime() const;
    // When the picture painted at `devicePixelRatio` next changes by itself:
    // the canvas' next step onto another whole device pixel, its return to
    // the start after a pass that left the strip blank, the first step after
    // a pause; never while the picture stays as it is.
    std::optional<Clock::TimePoint> nextChange(qreal devicePixelRatio);
    std::optional<Clock::TimePoint> nextChange() { return nextChange(dpr_); }

    // What the canvas shows: one dot pattern at (x, y) in one colour.
    struct Drawn {
        int x, y;
        DotPattern pattern;
        OleColor colour;
    };
    // The strip as it shows at this moment, apart from the strip: it shares
    // nothing the strip changes afterwards, so it may be painted later or
    // on another thread. Its painter draws the canvas at its own density
    // (canvasAt()), once for each `canvasId`.
    struct Still {
        std::uint64_t canvasId = 0; // a new number whenever the canvas changes
        int canvasWidth = kChimeiStripWidth;
        std::vector<Drawn> drawn;
        OleColor back = 0;
        std::int64_t position = 0; // the canvas' left edge in 1/200 pixel, as shown

        // The canvas at `devicePixelRatio`.
        QImage canvasAt(qreal devicePixelRatio) const;
        // Paints as the strip did at this moment, with `canvas` from canvasAt(devicePixelRatio).
        void paint(QPainter &painter, qreal devicePixelRatio, const QImage &canvas) const;
        // Whether the two paint alike at `devicePixelRatio`: the same canvas
        // at the same device pixel. False tells nothing.
        bool paintsLike(const Still &other, qreal devicePixelRatio) const
        {
            return canvasId == other.canvasId &&
                   deviceLeft(position, devicePixelRatio) == deviceLeft(other.position, devicePixelRatio);
        }
    };
    // Reads the clock, as painting does.
    Still still();

    // Paints the strip (432 x 56): the viewport's background, then the
    // canvas at its left edge, one pixel above the top.
    void paint(QPainter &painter);
    // The same at `devicePixelRatio` device pixels per strip pixel, whatever
    // the strip's own ratio: the dots stay solid squares at that pitch. The
    // painter clips to the strip's rectangle.
    void paint(QPainter &painter, qreal devicePixelRatio);

    // The canvas drawn at `devicePixelRatio`. Pictures at ratios other than
    // the strip's own are kept until the canvas changes, so a scroll frame
    // at any scale only moves a picture.
    const QImage &canvasAt(qreal devicePixelRatio);

private:
    enum class Phase { Idle, Pausing, Moving };

    void clearCanvas();
    // Draws `text` on a cleared canvas; true when it is to scroll.
    bool drawJapanese(const QString &text);
    bool drawInFont(const HexFont &font, const QString &text);
    void resizeCanvas(int width);
    void paintDots(int X, int Y, const DotPattern &pattern, OleColor colour);
    static QImage drawCanvas(int width, OleColor back, const std::vector<Drawn> &drawn, qreal dpr);
    static void paintCanvas(QPainter &painter, qreal dpr, const QImage &canvas, std::int64_t position, OleColor back);
    // The canvas' left edge at `position` on whole device pixels, as painted.
    static int deviceLeft(std::int64_t position, qreal dpr);
    std::int64_t shownPosition();
    // The canvas columns [left, right) at `dpr` holding a dot that shows in
    // the strip's rows; left >= right when none does.
    struct LitSpan {
        int left = 0, right = 0;
    };
    LitSpan litSpan(qreal dpr);
    void startScroll();
    void advance();

    ChimeiProperties props_;
    qreal dpr_;
    int canvasWidth_ = kChimeiStripWidth;
    QImage canvas_;
    QString name_;
    Language language_ = Language::Ja;
    const HexFont *font_ = nullptr;
    QString japaneseName_; // the last name drawn in Japanese

    // What the canvas shows, kept to redraw it at another pixel density.
    std::vector<Drawn> drawn_;
    std::uint64_t canvasId_ = 0;
    // The canvas at other ratios, dropped whenever the canvas changes.
    // A few scales at once at most (a window and its snapshots).
    RecentCache<qreal, QImage, 4> scaled_;
    std::optional<std::pair<qreal, LitSpan>> lit_; // dropped with scaled_

    bool stopScroll_ = true;
    Phase phase_ = Phase::Idle;
    Clock::TimePoint pauseEnd_{};
    Clock::TimePoint stepOrigin_{};
    std::int64_t position_ = 0; // canvas' left edge in 1/200 pixel
    int passWidth_ = 0;         // canvas width + 432: the way of one pass
};

} // namespace mirtos
