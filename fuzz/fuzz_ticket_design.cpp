// Any bytes as a ticket design: reading must never fault, whatever it makes
// of them, and a design it accepts must stay inside its own limits and draw
// without fault (the barcodes go through zint with the fuzzed patterns).
#include "../tests/ticket/SampleTicket.h"
#include "ticket/TicketDesign.h"
#include "ticket/TicketDrawing.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

// The fonts need an application. It is never destroyed: at exit Qt's own
// globals may already be gone, and tearing it down then faults.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argc = 1;
    static char name[] = "fuzz_ticket_design";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication *app = new QGuiApplication(argc, argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString reason;
    const auto design = mirtos::parseTicketDesign(bytes, &reason);
    if (!design) {
        if (reason.isEmpty())
            std::abort(); // every refusal says why
        return 0;
    }
    const mirtos::PlgInfo &info = design->info;
    if (info.fields[0] != 0 || info.width() < 1 || info.width() > 2000 || info.height() < 1 || info.height() > 2000)
        std::abort();
    (void)mirtos::plgPropertyLines(info);

    // Large pictures only cost time; the drawing code is the same.
    QImage picture(std::min(info.width(), 320), std::min(info.height(), 200), QImage::Format_RGB32);
    picture.fill(Qt::white);
    mirtos::TicketValues values = mirtos::test::sampleTicketValues();
    values.company = design->companies.value(0);
    QPainter painter(&picture);
    mirtos::drawTicket(painter, *design, values);
    return 0;
}
