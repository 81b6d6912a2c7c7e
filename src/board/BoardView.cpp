#include "board/BoardView.h"

#include "base/IniText.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QtGlobal>

#include <cmath>

namespace mirtos {

BoardView BoardView::clamped() const
{
    BoardView v = *this;
    v.zoom = std::isnan(zoom) ? 1.0 : qBound(kMinZoom, zoom, kMaxZoom);
    v.chroma.setAlpha(255);
    return v;
}

namespace {

using Background = BoardScene::Background;

struct BackgroundName {
    Background value;
    const char *name;
};
constexpr BackgroundName kBackgroundNames[] = {
    {Background::Face, "face"},
    {Background::Chroma, "chroma"},
    {Background::Transparent, "transparent"},
};

bool boardText(const QSettings &file, const char *key, QString &text)
{
    return readIniText(file, QStringLiteral("board/") + QLatin1String(key), text);
}

} // namespace

bool BoardView::load(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    const QSettings file(path, QSettings::IniFormat);
    BoardView v = *this;
    QString text;
    if (boardText(file, "zoom", text)) {
        bool ok = false;
        const double zoomRead = text.toDouble(&ok);
        if (ok)
            v.zoom = zoomRead;
    }
    if (boardText(file, "fullscreen", text)) {
        if (text.compare(u"true", Qt::CaseInsensitive) == 0)
            v.fullScreen = true;
        else if (text.compare(u"false", Qt::CaseInsensitive) == 0)
            v.fullScreen = false;
    }
    // The screen's name as it was written: edge spaces are part of it.
    const QVariant screenRead = file.value(QStringLiteral("board/screen"));
    if (screenRead.typeId() == QMetaType::QString)
        v.screen = screenRead.toString();
    if (boardText(file, "background", text)) {
        for (const BackgroundName &b : kBackgroundNames)
            if (text.compare(QLatin1String(b.name), Qt::CaseInsensitive) == 0)
                v.background = b.value;
    }
    static const QRegularExpression rgb(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (boardText(file, "chroma", text) && rgb.match(text).hasMatch())
        v.chroma = QColor(text);
    *this = v.clamped();
    return true;
}

WriteResult BoardView::save(const QString &path) const
{
    const BoardView v = clamped();
    QByteArray ini = "[board]\n";
    const auto line = [&ini](const char *key, const QByteArray &value) { ini += key + ('=' + value) + '\n'; };
    line("zoom", QByteArray::number(v.zoom));
    line("fullscreen", v.fullScreen ? "true" : "false");
    line("screen", iniText(v.screen));
    for (const BackgroundName &b : kBackgroundNames)
        if (b.value == v.background)
            line("background", b.name);
    line("chroma", iniText(v.chroma.name(QColor::HexRgb).toUpper()));
    return writeFileSafely(path, ini);
}

} // namespace mirtos
