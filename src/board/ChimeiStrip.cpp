#include "board/ChimeiStrip.h"

#include "base/Cp932.h"
#include "base/MessageService.h"

#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace mirtos {

namespace {

struct SavedField {
    const char *name;
    QVariant (*get)(const ChimeiProperties &);
    void (*set)(ChimeiProperties &, const QVariant &);
};

template <auto Member> QVariant getField(const ChimeiProperties &p)
{
    return QVariant::fromValue(p.*Member);
}

template <auto Member> void setField(ChimeiProperties &p, const QVariant &v)
{
    using T = std::remove_reference_t<decltype(p.*Member)>;
    p.*Member = v.value<T>();
}

#define MIRTOS_FIELD(name)                                                                                             \
    SavedField                                                                                                         \
    {                                                                                                                  \
#name, &getField < &ChimeiProperties::name>, &setField < &ChimeiProperties::name>                              \
    }

const SavedField kSavedFields[] = {
    MIRTOS_FIELD(BackColor),   MIRTOS_FIELD(ForeColor),    MIRTOS_FIELD(Speed),           MIRTOS_FIELD(ScrollStartWait),
    MIRTOS_FIELD(Mode),        MIRTOS_FIELD(Appearance),   MIRTOS_FIELD(FontMode),        MIRTOS_FIELD(FontBold),
    MIRTOS_FIELD(TsugiwaMode), MIRTOS_FIELD(TsugiwaColor), MIRTOS_FIELD(TsugiwaFontMode), MIRTOS_FIELD(TsugiwaBold),
};

#undef MIRTOS_FIELD

} // namespace

QVariantMap ChimeiProperties::toSaved() const
{
    const ChimeiProperties defaults = savedDefaults();
    QVariantMap out;
    for (const SavedField &f : kSavedFields)
        if (f.get(*this) != f.get(defaults))
            out.insert(QString::fromLatin1(f.name), f.get(*this));
    return out;
}

ChimeiProperties ChimeiProperties::fromSaved(const QVariantMap &saved)
{
    ChimeiProperties p = savedDefaults();
    for (const SavedField &f : kSavedFields) {
        const auto it = saved.constFind(QString::fromLatin1(f.name));
        if (it != saved.constEnd())
            f.set(p, *it);
    }
    return p;
}

namespace {

QSize deviceSize(int width, qreal dpr)
{
    return {qCeil(width * dpr), qCeil(kChimeiStripHeight * dpr)};
}

// Canvas numbers, unique among all strips, so a painter that keeps a
// canvas knows it from any other.
std::uint64_t newCanvasId()
{
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

} // namespace

ChimeiStrip::ChimeiStrip(const ChimeiProperties &props, qreal devicePixelRatio)
    : props_(props), dpr_(devicePixelRatio > 0 ? devicePixelRatio : 1.0)
{
    resizeCanvas(kChimeiStripWidth);
}

void ChimeiStrip::setBackColor(OleColor c)
{
    props_.BackColor = c;
    clearCanvas();
    name_.clear();
}

void ChimeiStrip::setSpeed(std::int16_t v)
{
    advance(); // the steps so far ran at the old speed
    props_.Speed = v;
}

void ChimeiStrip::setDevicePixelRatio(qreal dpr)
{
    if (dpr <= 0 || dpr == dpr_)
        return;
    dpr_ = dpr;
    const std::vector<Drawn> drawn = std::move(drawn_);
    resizeCanvas(canvasWidth_);
    for (const Drawn &d : drawn)
        paintDots(d.x, d.y, d.pattern, d.colour);
}

void ChimeiStrip::resizeCanvas(int width)
{
    canvasWidth_ = width;
    const QSize device = deviceSize(width, dpr_);
    if (canvas_.size() != device)
        canvas_ = QImage(device, QImage::Format_RGB32);
    canvas_.setDevicePixelRatio(dpr_);
    clearCanvas();
}

void ChimeiStrip::clearCanvas()
{
    canvas_.fill(toQColor(props_.BackColor));
    drawn_.clear();
    canvasId_ = newCanvasId();
    scaled_.clear();
    lit_.reset();
}

namespace {

// A dot is the 2 x 2 square at (X + 3i, Y + 3j), placed on device pixels.
void fillDots(QImage &canvas, qreal dpr, int X, int Y, const DotPattern &pattern, OleColor colour)
{
    const QRgb rgb = toQColor(colour).rgb();
    const int w = canvas.width(), h = canvas.height();
    const auto dev = [dpr](int v) { return static_cast<int>(std::lround(v * dpr)); };
    for (int j = 0; j < kGlyphBox; ++j) {
        const int y0 = qMax(0, dev(Y + 3 * j)), y1 = qMin(h, dev(Y + 3 * j + 2));
        for (int i = 0; i < kGlyphBox; ++i) {
            if (!dotAt(pattern, i, j))
                continue;
            const int x0 = qMax(0, dev(X + 3 * i)), x1 = qMin(w, dev(X + 3 * i + 2));
            for (int y = y0; y < y1; ++y) {
                auto *line = reinterpret_cast<QRgb *>(canvas.scanLine(y));
                for (int x = x0; x < x1; ++x)
                    line[x] = rgb;
            }
        }
    }
}

} // namespace

void ChimeiStrip::paintDots(int X, int Y, const DotPattern &pattern, OleColor colour)
{
    if (pattern.none())
        return;
    drawn_.push_back({X, Y, pattern, colour});
    canvasId_ = newCanvasId();
    scaled_.clear();
    lit_.reset();
    fillDots(canvas_, dpr_, X, Y, pattern, colour);
}

QImage ChimeiStrip::drawCanvas(int width, OleColor back, const std::vector<Drawn> &drawn, qreal dpr)
{
    QImage image(deviceSize(width, dpr), QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    image.fill(toQColor(back));
    for (const Drawn &d : drawn)
        fillDots(image, dpr, d.x, d.y, d.pattern, d.colour);
    return image;
}

const QImage &ChimeiStrip::canvasAt(qreal devicePixelRatio)
{
    if (devicePixelRatio <= 0 || devicePixelRatio == dpr_)
        return canvas_;
    return scaled_.get(devicePixelRatio,
                       [&] { return drawCanvas(canvasWidth_, props_.BackColor, drawn_, devicePixelRatio); });
}

ChimeiStrip::Still ChimeiStrip::still()
{
    return Still{canvasId_, canvasWidth_, drawn_, props_.BackColor, shownPosition()};
}

QImage ChimeiStrip::Still::canvasAt(qreal devicePixelRatio) const
{
    return drawCanvas(canvasWidth, back, drawn, devicePixelRatio > 0 ? devicePixelRatio : 1.0);
}

void ChimeiStrip::Still::paint(QPainter &painter, qreal devicePixelRatio, const QImage &canvas) const
{
    paintCanvas(painter, devicePixelRatio > 0 ? devicePixelRatio : 1.0, canvas, position, back);
}

void ChimeiStrip::DrawDot54(int X, int Y, QString &text)
{
    if (text.isEmpty())
        return;
    text = substituteUnit(text);
    const ChimeiFace face = nameFace(props_.FontMode, chimeiCharCode(toCp932(text)));
    const DotPattern &pattern = DotGlyphCache::shared().pattern({text, face, kGlyphPixels14pt, props_.FontBold, 0});
    paintDots(X, Y, pattern, props_.ForeColor);
}

void ChimeiStrip::DrawTsugiwa()
{
    const TsugiwaFaces faces = tsugiwaFaces(props_.TsugiwaFontMode);
    const bool small = props_.TsugiwaMode == 1;
    DotGlyphCache &cache = DotGlyphCache::shared();
    paintDots(0, 0, cache.pattern({QStringLiteral("次"), faces.tsugi, kGlyphPixels14pt, props_.TsugiwaBold, 0}),
              props_.TsugiwaColor);
    paintDots(kChimeiCell, 0,
              cache.pattern({QStringLiteral("は"), faces.wa, small ? kGlyphPixels12pt : kGlyphPixels14pt,
                             props_.TsugiwaBold, small ? 4 : 0}),
              props_.TsugiwaColor);
}

void ChimeiStrip::SetChimei(const QString &text)
{
    clearCanvas();
    name_ = text;
    if (text.isEmpty())
        return; // a running scroll goes on over the empty canvas

    // A new name stops the running scroll at once.
    stopScroll_ = true;
    phase_ = Phase::Idle;
    position_ = 0;

    const HexFont *font = nullptr;
    if (language_ != Language::Ja) {
        font = font_ ? font_ : &HexFont::installed();
        if (font->empty()) {
            if (font->firstMissingNotice())
                showMessage(QStringLiteral("英語・中国語・韓国語の文字のフォント（%1）を読めません。"
                                           "これらの言語の停留所名は日本語で表示します。")
                                .arg(HexFont::defaultPath()),
                            MessageKind::Warning);
            font = nullptr;
            if (!japaneseName_.isEmpty())
                name_ = japaneseName_;
        }
    } else {
        japaneseName_ = text;
    }
    if (font ? drawInFont(*font, text) : drawJapanese(name_))
        startScroll();
}

bool ChimeiStrip::drawJapanese(const QString &text)
{
    const bool prefix = props_.TsugiwaMode != 0;
    const ChimeiUnits units = splitChimei(toCp932(text));
    const ChimeiLayout layout = chimeiLayout(units.cells, prefix);
    resizeCanvas(layout.canvasWidth);
    if (prefix)
        DrawTsugiwa();
    for (std::size_t k = 0; k < units.units.size(); ++k) {
        QString unit = chimeiUnitText(units.units[k]);
        DrawDot54(layout.x0 + layout.pitch * static_cast<int>(k), 0, unit);
    }
    return layout.scrolls;
}

bool ChimeiStrip::drawInFont(const HexFont &font, const QString &text)
{
    const auto wide = [&font](char32_t c) {
        const HexFont::Glyph *glyph = hexGlyph(font, c);
        return glyph && glyph->wide;
    };
    // Composed, so a letter and its accent are one glyph.
    const std::vector<std::u32string> units =
        splitByWidth(text.normalized(QString::NormalizationForm_C).toStdU32String(), wide);
    std::vector<std::u32string> prefix;
    if (props_.TsugiwaMode != 0)
        prefix = splitByWidth(prefixText(language_).toStdU32String(), wide);
    const ChimeiLayout layout = chimeiLayout(static_cast<int>(units.size()), static_cast<int>(prefix.size()));
    resizeCanvas(layout.canvasWidth);
    for (std::size_t k = 0; k < prefix.size(); ++k)
        paintDots(kChimeiCell * static_cast<int>(k), 0, hexUnitPattern(font, prefix[k], props_.TsugiwaBold),
                  props_.TsugiwaColor);
    for (std::size_t k = 0; k < units.size(); ++k)
        paintDots(layout.x0 + layout.pitch * static_cast<int>(k), 0, hexUnitPattern(font, units[k], props_.FontBold),
                  props_.ForeColor);
    return layout.scrolls;
}

void ChimeiStrip::startScroll()
{
    stopScroll_ = false;
    if (props_.Speed == 0)
        props_.Speed = 1;
    passWidth_ = canvasWidth_ + kChimeiStripWidth;
    phase_ = Phase::Pausing;
    pauseEnd_ = clock().now() + std::chrono::milliseconds(qMax(0, props_.ScrollStartWait));
    position_ = 0;
}

void ChimeiStrip::advance()
{
    if (phase_ == Phase::Idle)
        return;
    const Clock::TimePoint now = clock().now();
    const std::int64_t way = std::int64_t{passWidth_} * 200; // one pass in 1/200 pixel
    for (;;) {
        if (phase_ == Phase::Pausing) {
            if (now < pauseEnd_)
                return;
            phase_ = Phase::Moving;
            stepOrigin_ = pauseEnd_;
            position_ = 0;
        }
        const std::int64_t steps = (now - stepOrigin_) / kStep;
        const std::int64_t speed = props_.Speed;
        if (speed <= 0) {
            // A stopped or backward speed holds the canvas where it is.
            stepOrigin_ += steps * kStep;
            return;
        }
        // Steps left until the right edge reaches -432.
        const std::int64_t toEnd = (way + position_ + speed - 1) / speed;
        if (steps < toEnd) {
            position_ -= steps * speed;
            stepOrigin_ += steps * kStep;
            return;
        }
        // The pass is over: back to the start, and pause.
        const Clock::TimePoint passEnd = stepOrigin_ + toEnd * kStep;
        const auto wait = std::chrono::milliseconds(qMax(0, props_.ScrollStartWait));
        position_ = 0;
        phase_ = Phase::Pausing;
        pauseEnd_ = passEnd + wait;
        // Skip whole passes at once after a long gap, so catching up is cheap.
        const Clock::Duration cycle = ((way + speed - 1) / speed) * kStep + wait;
        if (now - pauseEnd_ > cycle)
            pauseEnd_ += ((now - pauseEnd_) / cycle) * cycle;
    }
}

Clock::Duration ChimeiStrip::passTime() const
{
    const std::int64_t speed = props_.Speed;
    if (phase_ == Phase::Idle || speed <= 0)
        return Clock::Duration::zero();
    const std::int64_t way = std::int64_t{passWidth_} * 200; // as advance() moves it
    return std::chrono::milliseconds(qMax(0, props_.ScrollStartWait)) + ((way + speed - 1) / speed) * kStep;
}

bool ChimeiStrip::pausing()
{
    advance();
    return phase_ == Phase::Pausing;
}

std::int64_t ChimeiStrip::shownPosition()
{
    advance();
    return phase_ == Phase::Moving ? position_ : 0;
}

double ChimeiStrip::canvasLeft()
{
    return static_cast<double>(shownPosition()) / 200.0;
}

int ChimeiStrip::deviceLeft(std::int64_t position, qreal dpr)
{
    return qRound(static_cast<double>(position) / 200.0 * dpr);
}

ChimeiStrip::LitSpan ChimeiStrip::litSpan(qreal dpr)
{
    if (lit_ && lit_->first == dpr)
        return lit_->second;
    // The dots as fillDots() places them, clipped to the canvas; a row shows
    // between the canvas' top, a design pixel above the strip, and the
    // strip's bottom.
    const QSize size = deviceSize(canvasWidth_, dpr);
    const int top = qRound(dpr), bottom = top + qRound(kChimeiStripHeight * dpr);
    const auto dev = [dpr](int v) { return static_cast<int>(std::lround(v * dpr)); };
    LitSpan span{size.width(), 0};
    for (const Drawn &d : drawn_)
        for (int j = 0; j < kGlyphBox; ++j) {
            const int y0 = std::max({0, top, dev(d.y + 3 * j)}),
                      y1 = std::min({size.height(), bottom, dev(d.y + 3 * j + 2)});
            if (y0 >= y1)
                continue;
            for (int i = 0; i < kGlyphBox; ++i) {
                if (!dotAt(d.pattern, i, j))
                    continue;
                const int x0 = qMax(0, dev(d.x + 3 * i)), x1 = qMin(size.width(), dev(d.x + 3 * i + 2));
                if (x0 < x1) {
                    span.left = qMin(span.left, x0);
                    span.right = qMax(span.right, x1);
                }
            }
        }
    lit_.emplace(dpr, span);
    return span;
}

namespace {

// The first of steps [1, limit) after which the canvas at `position`,
// moving `speed` a step, lies at `target` device pixels or further left;
// `limit` when none is. The guess from the real numbers is corrected
// against deviceLeft() itself, which is what the strip paints.
template <typename DeviceLeft>
std::int64_t firstStepTo(std::int64_t position, std::int64_t speed, std::int64_t target, std::int64_t limit,
                         DeviceLeft deviceLeft)
{
    const auto reached = [&](std::int64_t k) { return deviceLeft(position - k * speed) <= target; };
    if (limit <= 1 || !reached(limit - 1))
        return limit;
    // Bisection: reached() is false up to some step and true from there on.
    std::int64_t lo = 1, hi = limit - 1;
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (reached(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

} // namespace

std::optional<Clock::TimePoint> ChimeiStrip::nextChange(qreal devicePixelRatio)
{
    advance();
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : dpr_;
    const std::int64_t speed = props_.Speed;
    if (drawn_.empty() || phase_ == Phase::Idle || speed <= 0)
        return std::nullopt;
    const LitSpan lit = litSpan(dpr);
    if (lit.left >= lit.right)
        return std::nullopt;

    // What the strip shows: the canvas at a device pixel, or nothing when
    // no dot lies inside it.
    constexpr std::int64_t kBlank = std::numeric_limits<std::int64_t>::min();
    const int width = qRound(kChimeiStripWidth * dpr);
    const auto left = [dpr](std::int64_t p) { return deviceLeft(p, dpr); };
    const auto view = [&](std::int64_t p) -> std::int64_t {
        const std::int64_t x = left(p);
        return (x + lit.right <= 0 || x + lit.left >= width) ? kBlank : x;
    };

    std::int64_t position = phase_ == Phase::Moving ? position_ : 0;
    Clock::TimePoint origin = phase_ == Phase::Moving ? stepOrigin_ : pauseEnd_;
    const std::int64_t shown = view(position);
    const std::int64_t way = std::int64_t{passWidth_} * 200;
    // The rest of this pass, then, if it ends showing the same, the next.
    for (int pass = 0; pass < 2; ++pass) {
        const std::int64_t toEnd = (way + position + speed - 1) / speed;
        const std::int64_t x = left(position);
        // Shown: the next device pixel. Blank on the right: the first dot
        // entering. Blank on the left: nothing until the pass ends.
        const std::int64_t target = shown != kBlank ? x - 1 : x + lit.left >= width ? width - lit.left - 1 : kBlank;
        if (target != kBlank) {
            const std::int64_t k = firstStepTo(position, speed, target, toEnd, left);
            if (k < toEnd && view(position - k * speed) != shown)
                return origin + k * kStep;
        }
        const Clock::TimePoint passEnd = origin + toEnd * kStep;
        if (view(0) != shown)
            return passEnd;
        origin = passEnd + std::chrono::milliseconds(qMax(0, props_.ScrollStartWait));
        position = 0;
    }
    return std::nullopt;
}

void ChimeiStrip::paintCanvas(QPainter &painter, qreal dpr, const QImage &canvas, std::int64_t position,
                              OleColor backColor)
{
    const QColor back = toQColor(backColor);
    const QTransform device = painter.deviceTransform();
    if (device.type() <= QTransform::TxScale && qFuzzyCompare(device.m11(), dpr) && qFuzzyCompare(device.m22(), dpr) &&
        painter.device()) {
        // The canvas is drawn at the target's density already: copied pixel
        // for pixel, never through the painter's scaling, which would
        // resample every pixel of every frame. The strip's corner lands on
        // the nearest whole device pixel.
        const QPoint origin(qRound(device.dx()), qRound(device.dy()));
        const QRect viewport(QPoint(0, 0), QSize(qRound(kChimeiStripWidth * dpr), qRound(kChimeiStripHeight * dpr)));
        const int x = deviceLeft(position, dpr), top = qRound(dpr); // the canvas starts a design pixel above
        painter.save();
        painter.resetTransform();
        const qreal ratio = painter.device()->devicePixelRatio();
        QTransform pixels;
        pixels.scale(1 / ratio, 1 / ratio);
        pixels.translate(origin.x(), origin.y());
        painter.setTransform(pixels);
        const QRect shown = viewport.intersected(QRect(x, -top, canvas.width(), canvas.height()));
        if (shown.isEmpty()) {
            painter.fillRect(viewport, back);
        } else {
            painter.fillRect(QRect(0, 0, shown.left(), shown.bottom() + 1), back);
            painter.fillRect(QRect(shown.right() + 1, 0, viewport.right() - shown.right(), shown.bottom() + 1), back);
            painter.fillRect(QRect(0, shown.bottom() + 1, viewport.width(), viewport.bottom() - shown.bottom()), back);
            // Both rectangles in pixels: the canvas' own density is not applied again.
            painter.drawImage(QRectF(shown), canvas, QRectF(shown.translated(-x, top)));
        }
        painter.restore();
        return;
    }
    const QRectF viewport(0, 0, kChimeiStripWidth, kChimeiStripHeight);
    // Whole device pixels: the canvas moves as smoothly as the screen allows
    // and stays crisp.
    const qreal x = deviceLeft(position, dpr) / dpr;
    // Only the part in the viewport is copied (a long name's canvas is many
    // times the strip's width), and the background only around it.
    const QRectF shown = viewport.intersected(QRectF(x, -1, canvas.width() / dpr, canvas.height() / dpr));
    if (shown.isEmpty()) {
        painter.fillRect(viewport, back);
        return;
    }
    painter.fillRect(QRectF(0, 0, shown.left(), shown.bottom()), back);
    painter.fillRect(QRectF(shown.right(), 0, viewport.right() - shown.right(), shown.bottom()), back);
    painter.fillRect(QRectF(0, shown.bottom(), viewport.width(), viewport.bottom() - shown.bottom()), back);
    painter.drawImage(shown, canvas, QRectF((shown.topLeft() - QPointF(x, -1)) * dpr, shown.size() * dpr));
}

void ChimeiStrip::paint(QPainter &painter)
{
    paint(painter, dpr_);
}

void ChimeiStrip::paint(QPainter &painter, qreal devicePixelRatio)
{
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : dpr_;
    const std::int64_t position = shownPosition();
    paintCanvas(painter, dpr, canvasAt(dpr), position, props_.BackColor);
}

} // namespace mirtos
