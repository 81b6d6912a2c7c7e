#include "base/MessageService.h"
#include "ticket/TicketCache.h"
#include "ticket/TicketDesign.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace mirtos;

class Quiet final : public MessageService {
public:
    Quiet() : previous_(setMessageService(this)) {}
    ~Quiet() override { setMessageService(previous_); }
    void show(const Message &, std::function<void(MessageAnswer)>) override {}

private:
    MessageService *previous_;
};

// The largest design the reader accepts: a 2000 × 2000 ticket of 256
// elements, each the longest line the reader takes.
QByteArray largestDesign(const QByteArray &element)
{
    QByteArray text = "[info]\nwidth=2000\nheight=2000\n[layout]\n";
    for (int i = 0; i < 256; ++i)
        text += element + "\n";
    return text;
}

// Draws the design once per iteration onto a white 2000 × 2000 picture,
// as the board does on every step.
void drawDesign(benchmark::State &state, const QByteArray &data, const QString &stop)
{
    QString why;
    if (!parseTicketDesign(data, &why)) {
        state.SkipWithError(why.toStdString().c_str());
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("largest.4SP"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) {
        state.SkipWithError("cannot write the design");
        return;
    }
    f.close();
    Quiet quiet;
    QImage picture(2000, 2000, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (auto _ : state) {
        QV4_DrawSeiriken(path, picture, stop, QStringLiteral("2026/12/20"), QStringLiteral("10:42"), 999, 9999, 99, -1);
        benchmark::ClobberMemory();
    }
}

// Every element a text at the largest size, bold, whose template repeats a
// 32767-character stop name and fills the rest of its line with kanji. The
// arguments are the box width (narrow boxes squeeze the glyphs) and the font
// size: 500 is the largest, 65 the smallest drawn as outlines, 64 the largest
// the glyph cache holds.
void BM_TicketLargestTextDesign(benchmark::State &state)
{
    const QByteArray box = "0, 0, " + QByteArray::number(state.range(0)) + ", 2000";
    QByteArray element = "text = " + box + ", mincho, " + QByteArray::number(state.range(1)) + ", 1, center, " +
                         QByteArray("{stop}").repeated(64);
    const QByteArray kanji = QStringLiteral("県").toUtf8();
    // 256 lines of 4000 bytes: as long as they get within the reader's 1 MiB.
    while (element.size() + kanji.size() <= 4000)
        element += kanji;
    drawDesign(state, largestDesign(element), QStringLiteral("美術館前").repeated(8192).left(32767));
}
BENCHMARK(BM_TicketLargestTextDesign)
    ->ArgsProduct({{2000, 500, 60}, {500, 100, 65, 64}})
    ->Unit(benchmark::kMillisecond);

// Every element the largest fill or barcode of its kind.
void BM_TicketLargestFillDesign(benchmark::State &state)
{
    const QByteArray elements[] = {
        "invert = 0, 0, 2000, 2000",
        "frame = 0, 0, 2000, 2000, 100",
        "line = 0, 0, 2000, 2000, 100",
        "barcode = 0, 0, 2000, 2000, qr, {stop}",
    };
    drawDesign(state, largestDesign(elements[state.range(0)]), QString(256, u'x'));
}
BENCHMARK(BM_TicketLargestFillDesign)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace
