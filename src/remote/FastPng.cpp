#include "remote/FastPng.h"

#include <QImage>

#include <zlib.h>

#include <array>
#include <cstring>
#include <vector>

namespace mirtos {

namespace {

void pngPutUint32(QByteArray &out, quint32 v)
{
    const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    out.append(bytes, 4);
}

void pngPutChunk(QByteArray &out, const char type[4], const unsigned char *data, size_t size)
{
    pngPutUint32(out, static_cast<quint32>(size));
    const qsizetype start = out.size();
    out.append(type, 4);
    if (size > 0)
        out.append(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto *typed = reinterpret_cast<const Bytef *>(out.constData() + start);
    pngPutUint32(out, static_cast<quint32>(crc32(0, typed, static_cast<uInt>(size + 4))));
}

// The image's colours as a palette and one index a pixel; false when it
// has more than 256.
bool pngPaletteRows(const QImage &image, const QRect &rect, std::vector<QRgb> &palette,
                    std::vector<unsigned char> &rows)
{
    const int w = rect.width(), h = rect.height();
    rows.resize(static_cast<size_t>(w + 1) * static_cast<size_t>(h));
    palette.clear();
    QRgb last = 0;
    unsigned char lastIndex = 0;
    bool any = false;
    unsigned char *out = rows.data();
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(rect.top() + y)) + rect.left();
        *out++ = 0; // filter: none
        for (int x = 0; x < w; ++x) {
            const QRgb c = line[x];
            if (!any || c != last) {
                size_t i = 0;
                while (i < palette.size() && palette[i] != c)
                    ++i;
                if (i == palette.size()) {
                    if (palette.size() == 256)
                        return false;
                    palette.push_back(c);
                }
                last = c;
                lastIndex = static_cast<unsigned char>(i);
                any = true;
            }
            *out++ = lastIndex;
        }
    }
    return true;
}

void pngTrueColourRows(const QImage &image, const QRect &rect, bool alpha, std::vector<unsigned char> &rows)
{
    const int w = rect.width(), h = rect.height();
    const size_t channels = alpha ? 4 : 3;
    rows.resize((static_cast<size_t>(w) * channels + 1) * static_cast<size_t>(h));
    unsigned char *out = rows.data();
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(rect.top() + y)) + rect.left();
        *out++ = 0;
        for (int x = 0; x < w; ++x) {
            const QRgb c = line[x];
            *out++ = static_cast<unsigned char>(qRed(c));
            *out++ = static_cast<unsigned char>(qGreen(c));
            *out++ = static_cast<unsigned char>(qBlue(c));
            if (alpha)
                *out++ = static_cast<unsigned char>(qAlpha(c));
        }
    }
}

} // namespace

void appendFastPng(QByteArray &out, const QImage &source, QRect rect)
{
    rect = rect.isNull() ? source.rect() : rect.intersected(source.rect());
    const bool alpha = source.hasAlphaChannel();
    const QImage image = source.format() == (alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32)
                             ? source
                             : source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    out.append(reinterpret_cast<const char *>(kSignature), 8);

    thread_local std::vector<QRgb> palette;
    thread_local std::vector<unsigned char> rows;
    const bool indexed = pngPaletteRows(image, rect, palette, rows);
    if (!indexed)
        pngTrueColourRows(image, rect, alpha, rows);

    unsigned char header[13];
    const auto be32 = [](unsigned char *p, quint32 v) {
        p[0] = static_cast<unsigned char>(v >> 24);
        p[1] = static_cast<unsigned char>(v >> 16);
        p[2] = static_cast<unsigned char>(v >> 8);
        p[3] = static_cast<unsigned char>(v);
    };
    be32(header, static_cast<quint32>(rect.width()));
    be32(header + 4, static_cast<quint32>(rect.height()));
    header[8] = 8;                            // bits a sample (or an index)
    header[9] = indexed ? 3 : alpha ? 6 : 2;  // palette, RGBA or RGB
    header[10] = header[11] = header[12] = 0; // deflate, adaptive filters, no interlace
    pngPutChunk(out, "IHDR", header, sizeof header);
    if (indexed) {
        std::array<unsigned char, 256 * 3> colours{};
        std::array<unsigned char, 256> alphas{};
        size_t lastTranslucent = 0;
        for (size_t i = 0; i < palette.size(); ++i) {
            colours[i * 3] = static_cast<unsigned char>(qRed(palette[i]));
            colours[i * 3 + 1] = static_cast<unsigned char>(qGreen(palette[i]));
            colours[i * 3 + 2] = static_cast<unsigned char>(qBlue(palette[i]));
            alphas[i] = static_cast<unsigned char>(alpha ? qAlpha(palette[i]) : 255);
            if (alphas[i] != 255)
                lastTranslucent = i + 1;
        }
        pngPutChunk(out, "PLTE", colours.data(), palette.size() * 3);
        if (lastTranslucent > 0)
            pngPutChunk(out, "tRNS", alphas.data(), lastTranslucent);
    }

    thread_local std::vector<unsigned char> packed;
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    packed.resize(size);
    compress2(packed.data(), &size, rows.data(), static_cast<uLong>(rows.size()), 1);
    pngPutChunk(out, "IDAT", packed.data(), size);
    pngPutChunk(out, "IEND", nullptr, 0);
}

} // namespace mirtos
