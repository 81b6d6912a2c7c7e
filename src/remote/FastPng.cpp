#include "remote/FastPng.h"

#include <QImage>

#include <png.h>

#include <array>
#include <vector>

namespace mirtos {

namespace {

// All libpng needs to write one picture, as plain data: the function that
// runs libpng is left by longjmp on an error, which must skip no destructor.
struct PngPicture {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int colourType = PNG_COLOR_TYPE_RGB;
    png_bytepp rows = nullptr; // one pointer a row
    png_const_colorp palette = nullptr;
    int paletteSize = 0;
    png_const_bytep alphas = nullptr; // the palette's alphas up to its last translucent entry
    int alphaCount = 0;
};

void pngAppendBytes(png_structp png, png_bytep data, size_t size)
{
    auto *out = static_cast<QByteArray *>(png_get_io_ptr(png));
    bool appended = true;
    try {
        out->append(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    } catch (...) {
        appended = false; // an exception must not cross libpng's C frames
    }
    if (!appended)
        png_error(png, "out of memory");
}

void pngFlushNothing(png_structp) {}

// libpng's calls, alone in one function so that its setjmp has no C++
// object in scope. False when libpng failed; `out` may then hold a part.
bool pngWrite(png_structp png, png_infop info, const PngPicture &picture, QByteArray *out)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, pngAppendBytes, pngFlushNothing);
    png_set_IHDR(png, info, picture.width, picture.height, 8, picture.colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (picture.colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, picture.palette, picture.paletteSize);
        if (picture.alphaCount > 0)
            png_set_tRNS(png, info, picture.alphas, picture.alphaCount, nullptr);
    }
    // Trying each row filter costs more CPU than the bytes it saves.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    // The indices come from the palette itself; checking each costs a pass.
    png_set_check_for_invalid_index(png, 0);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    png_write_image(png, picture.rows);
    png_write_end(png, nullptr);
    return true;
}

// The image's colours as a palette and one index a pixel; false when it
// has more than 256.
bool pngPaletteRows(const QImage &image, const QRect &rect, std::vector<QRgb> &palette,
                    std::vector<unsigned char> &rows)
{
    const int w = rect.width(), h = rect.height();
    rows.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    palette.clear();
    QRgb last = 0;
    unsigned char lastIndex = 0;
    bool any = false;
    unsigned char *out = rows.data();
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(rect.top() + y)) + rect.left();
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
    rows.resize(static_cast<size_t>(w) * channels * static_cast<size_t>(h));
    unsigned char *out = rows.data();
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(rect.top() + y)) + rect.left();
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
    if (rect.isEmpty())
        return; // a PNG has at least one pixel
    const bool alpha = source.hasAlphaChannel();
    const QImage image = source.format() == (alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32)
                             ? source
                             : source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);

    thread_local std::vector<QRgb> palette;
    thread_local std::vector<unsigned char> rows;
    thread_local std::vector<png_bytep> rowPointers;
    std::array<png_color, 256> colours{};
    std::array<png_byte, 256> alphas{};
    PngPicture picture;
    picture.width = static_cast<png_uint_32>(rect.width());
    picture.height = static_cast<png_uint_32>(rect.height());
    size_t rowBytes = 0;
    if (pngPaletteRows(image, rect, palette, rows)) {
        picture.colourType = PNG_COLOR_TYPE_PALETTE;
        rowBytes = picture.width;
        for (size_t i = 0; i < palette.size(); ++i) {
            colours[i] = {static_cast<png_byte>(qRed(palette[i])), static_cast<png_byte>(qGreen(palette[i])),
                          static_cast<png_byte>(qBlue(palette[i]))};
            alphas[i] = static_cast<png_byte>(alpha ? qAlpha(palette[i]) : 255);
            if (alphas[i] != 255)
                picture.alphaCount = static_cast<int>(i) + 1;
        }
        picture.palette = colours.data();
        picture.paletteSize = static_cast<int>(palette.size());
        picture.alphas = alphas.data();
    } else {
        pngTrueColourRows(image, rect, alpha, rows);
        picture.colourType = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
        rowBytes = picture.width * (alpha ? 4 : 3);
    }
    rowPointers.resize(picture.height);
    for (size_t y = 0; y < rowPointers.size(); ++y)
        rowPointers[y] = rows.data() + y * rowBytes;
    picture.rows = rowPointers.data();

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const qsizetype start = out.size();
    if (!info || !pngWrite(png, info, picture, &out))
        out.truncate(start);
    png_destroy_write_struct(&png, &info);
    // The rows of a strip stay for the next frame; a whole large board's
    // would stay with the thread for good.
    constexpr size_t kKeptRowBytes = 4 * 1024 * 1024;
    if (rows.capacity() > kKeptRowBytes)
        std::vector<unsigned char>().swap(rows);
}

} // namespace mirtos
