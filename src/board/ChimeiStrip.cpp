#include "board/ChimeiStrip.h"

#include "base/Cp932.h"

#include <QPainter>

#include <cmath>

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
    scaled_.clear();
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
    scaled_.clear();
    fillDots(canvas_, dpr_, X, Y, pattern, colour);
}

QImage ChimeiStrip::drawnAt(qreal dpr) const
{
    QImage image(deviceSize(canvasWidth_, dpr), QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    image.fill(toQColor(props_.BackColor));
    for (const Drawn &d : drawn_)
        fillDots(image, dpr, d.x, d.y, d.pattern, d.colour);
    return image;
}

const QImage &ChimeiStrip::canvasAt(qreal devicePixelRatio)
{
    if (devicePixelRatio <= 0 || devicePixelRatio == dpr_)
        return canvas_;
    return scaled_.get(devicePixelRatio, [&] { return drawnAt(devicePixelRatio); });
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
    if (text.isEmpty())
        return; // a running scroll goes on over the empty canvas

    // A new name stops the running scroll at once.
    stopScroll_ = true;
    phase_ = Phase::Idle;
    position_ = 0;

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
    if (layout.scrolls)
        startScroll();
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

bool ChimeiStrip::pausing()
{
    advance();
    return phase_ == Phase::Pausing;
}

double ChimeiStrip::canvasLeft()
{
    advance();
    return phase_ == Phase::Moving ? static_cast<double>(position_) / 200.0 : 0.0;
}

std::optional<Clock::TimePoint> ChimeiStrip::nextChange()
{
    advance();
    if (drawn_.empty())
        return std::nullopt;
    switch (phase_) {
    case Phase::Idle: return std::nullopt;
    case Phase::Pausing: return pauseEnd_;
    case Phase::Moving: return props_.Speed > 0 ? std::optional(clock().now()) : std::nullopt;
    }
    return std::nullopt;
}

void ChimeiStrip::paintInDevicePixels(QPainter &painter, qreal dpr)
{
    // The canvas is drawn at the target's density already: copied pixel for
    // pixel, never through the painter's scaling, which would resample
    // every pixel of every frame. The strip's corner lands on the nearest
    // whole device pixel.
    const QTransform device = painter.deviceTransform();
    const QPoint origin(qRound(device.dx()), qRound(device.dy()));
    const QRect viewport(QPoint(0, 0), QSize(qRound(kChimeiStripWidth * dpr), qRound(kChimeiStripHeight * dpr)));
    const QColor back = toQColor(props_.BackColor);
    const QImage &canvas = canvasAt(dpr);
    const int x = qRound(canvasLeft() * dpr), top = qRound(dpr); // the canvas starts a design pixel above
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
}

void ChimeiStrip::paint(QPainter &painter)
{
    paint(painter, dpr_);
}

void ChimeiStrip::paint(QPainter &painter, qreal devicePixelRatio)
{
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : dpr_;
    const QTransform device = painter.deviceTransform();
    if (device.type() <= QTransform::TxScale && qFuzzyCompare(device.m11(), dpr) && qFuzzyCompare(device.m22(), dpr) &&
        painter.device())
        return paintInDevicePixels(painter, dpr);
    const double left = canvasLeft();
    const QColor back = toQColor(props_.BackColor);
    const QRectF viewport(0, 0, kChimeiStripWidth, kChimeiStripHeight);
    // Whole device pixels: the canvas moves as smoothly as the screen allows
    // and stays crisp.
    const qreal x = std::round(left * dpr) / dpr;
    const QImage &canvas = canvasAt(dpr);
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

} // namespace mirtos
