#include "settings/LiveRecordOptions.h"

#include "base/IniText.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>
#include <array>
#include <utility>

namespace mirtos {

namespace {

using Format = LiveRecordOptions::Format;

// The formats by their names in the file, which are also the video endings.
constexpr std::array<std::pair<Format, const char *>, 5> kRecordFormatNames{{
    {Format::Mp4, "mp4"},
    {Format::Mov, "mov"},
    {Format::Mkv, "mkv"},
    {Format::Webm, "webm"},
    {Format::Folder, "png"},
}};

const char *recordFormatName(Format format)
{
    for (const auto &[f, name] : kRecordFormatNames)
        if (f == format)
            return name;
    return "mp4";
}

bool recordText(const QSettings &file, const char *key, QString &text)
{
    return readIniText(file, QStringLiteral("record/") + QLatin1String(key), text);
}

} // namespace

QString LiveRecordOptions::suffix() const
{
    return format == Format::Folder ? QString() : QString::fromLatin1(recordFormatName(format));
}

bool LiveRecordOptions::keepsAlpha() const
{
    return format == Format::Mov || format == Format::Webm || format == Format::Folder;
}

std::optional<QSize> LiveRecordOptions::canvasWritten() const
{
    if (!canvas)
        return std::nullopt;
    int w = std::clamp(canvas->width(), kMinSide, kMaxSide);
    int h = std::clamp(canvas->height(), kMinSide, kMaxSide);
    if (qint64(w) * h > kMaxArea)
        h = static_cast<int>(kMaxArea / w);
    if (format != Format::Folder) {
        w -= w % 2;
        h -= h % 2;
    }
    return QSize(w, h);
}

bool LiveRecordOptions::load(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    const QSettings file(path, QSettings::IniFormat);
    LiveRecordOptions v; // the defaults, for what cannot be read
    QString text;
    if (recordText(file, "format", text))
        for (const auto &[f, name] : kRecordFormatNames)
            if (text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                v.format = f;
    v.subtitles = readIniSwitch(file, QStringLiteral("record/subtitles")).value_or(v.subtitles);
    v.transparent = readIniSwitch(file, QStringLiteral("record/transparent")).value_or(v.transparent);
    if (recordText(file, "canvas", text)) {
        static const QRegularExpression size(QStringLiteral("^([0-9]{1,5})[xX]([0-9]{1,5})$"));
        if (const QRegularExpressionMatch m = size.match(text); m.hasMatch()) {
            const int w = m.captured(1).toInt(), h = m.captured(2).toInt();
            if (w >= kMinSide && w <= kMaxSide && h >= kMinSide && h <= kMaxSide && qint64(w) * h <= kMaxArea)
                v.canvas = QSize(w, h);
        }
    }
    *this = v;
    return true;
}

WriteResult LiveRecordOptions::save(const QString &path) const
{
    QByteArray ini = "[record]\n";
    ini += QByteArray("format=") + recordFormatName(format) + '\n';
    ini += QByteArray("subtitles=") + (subtitles ? "true" : "false") + '\n';
    // Empty: the board window's size.
    ini += "canvas=";
    if (canvas)
        ini += QByteArray::number(canvas->width()) + 'x' + QByteArray::number(canvas->height());
    ini += '\n';
    ini += QByteArray("transparent=") + (transparent ? "true" : "false") + '\n';
    return writeFileSafely(path, ini);
}

} // namespace mirtos
