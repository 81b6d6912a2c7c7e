#pragma once
// Boarding-ticket (整理券) designs: the ".4SP" file that says what a ticket
// machine prints, and the calls the board makes on it. A design is data
// only, a small INI-style text (docs/ticket-plugin.md); loading one never
// runs code, and a file that does not read cleanly is simply not a design.

#include <QByteArrayView>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

class QImage;
class QPainter;

namespace mirtos {

// The information record, laid out as 32-bit fields: the field at byte
// offset x is fields[x / 4]. Offset 0 is unused and stays 0.
struct PlgInfo {
    static constexpr int kFieldCount = 14;
    std::array<std::int32_t, kFieldCount> fields{};

    // The field at byte `offset` (0, 4, ..., 52); 0 for any other offset.
    std::int32_t at(int offset) const;

    int width() const { return fields[1]; }        // 4: ticket picture width in pixels
    int height() const { return fields[2]; }       // 8: ticket picture height in pixels
    int date() const { return fields[3]; }         // 12: 1 = prints the date
    int time() const { return fields[4]; }         // 16: 1 = prints the time
    int route() const { return fields[5]; }        // 20: 1 = prints the route number
    int stop() const { return fields[6]; }         // 24: 1 = prints the stop name
    int barcode() const { return fields[7]; }      // 28: 1 = prints a barcode
    int barcodes() const { return fields[8]; }     // 32: number of barcodes
    int maxRoute() const { return fields[9]; }     // 36: highest route number the barcode holds
    int routeScheme() const { return fields[10]; } // 40: 1 = serial, else route + round-trip flag
    int firstStop() const { return fields[11]; }   // 44: first stop the barcode tells apart
    int lastStop() const { return fields[12]; }    // 48: last stop the barcode tells apart
    int companies() const { return fields[13]; }   // 52: > 0 = company names offered
};

// What a template can insert.
enum class TicketField { Literal, Ticket, Stop, Date, Time, Route, Row, Company };

struct TemplatePiece {
    TicketField field = TicketField::Literal;
    QString text;  // the literal text (Literal only)
    int width = 0; // numeric fields: zero-padded to this many digits (0: as is)
    bool operator==(const TemplatePiece &) const = default;
};
using TicketTemplate = QList<TemplatePiece>;

enum class TicketFont { Gothic, Mincho };
enum class TicketAlign { Left, Center, Right };
enum class TicketSymbology { Code128, Codabar, Qr, Itf };

struct TicketText {
    QRect box;
    TicketFont font = TicketFont::Gothic;
    int size = 12; // pixel size
    bool bold = false;
    TicketAlign align = TicketAlign::Left;
    TicketTemplate content;
};
struct TicketLine {
    QPoint from, to;
    int width = 1;
};
struct TicketFrame {
    QRect box;
    int width = 1; // drawn inward from the box's edge
};
struct TicketInvert {
    QRect box; // ink becomes paper and paper ink: white print on a black band
};
struct TicketBarcode {
    QRect box; // quiet zones included
    TicketSymbology symbology = TicketSymbology::Code128;
    TicketTemplate pattern;
};
using TicketElement = std::variant<TicketText, TicketLine, TicketFrame, TicketInvert, TicketBarcode>;

struct TicketDesign {
    PlgInfo info;
    QString remarks; // lines joined with '\n'
    QStringList companies;
    std::vector<TicketElement> layout; // drawn in order
};

// The values a ticket is printed with.
struct TicketValues {
    QString stop, date, time, company;
    std::int32_t route = 0;
    int ticket = 0;
    int row = 0; // 1-based stop row
};

// Reads a design. On failure `reason` (when given) says why, in Japanese, for
// the details of the "not a plug-in" message.
std::optional<TicketDesign> readTicketDesign(const QString &path, QString *reason = nullptr);
std::optional<TicketDesign> parseTicketDesign(QByteArrayView data, QString *reason = nullptr);

// No element prints more than this many characters: a longer expansion is
// cut there (never inside a surrogate pair).
inline constexpr int kMaxTicketTextChars = 256;

// `cut` (when given) says whether the expansion was cut at the limit above.
QString expandTicketTemplate(const TicketTemplate &pattern, const TicketValues &values, bool *cut = nullptr);

// The drawing work one ticket may take, in units of about a nanosecond of a
// desktop processor; the estimate of each element is in planTicket.
inline constexpr std::int64_t kTicketWorkBudget = 12'000'000;

// What one ticket draws: the layout's elements that fit the budget, in
// order, each with the text it prints (text and barcode elements).
struct TicketPlanItem {
    std::size_t element = 0; // index into the layout
    QString text;
};
struct TicketPlan {
    std::vector<TicketPlanItem> items;
    std::int64_t work = 0; // estimated, at most kTicketWorkBudget
    bool cut = false;      // a text was cut or an element left out
};
// `paper` is the picture's rectangle: what lies outside it costs nothing.
TicketPlan planTicket(const TicketDesign &design, const TicketValues &values, const QRect &paper);

// Draws the design's layout onto the painter's device (the ticket's paper
// already laid down by the caller), within the work budget. Needs a
// QGuiApplication for the fonts. True when the budget or the text limit cut
// the ticket.
bool drawTicket(QPainter &painter, const TicketDesign &design, const TicketValues &values);

// The calls the program makes, each taking the design's path. They read the
// file through a small cache keyed by path and modification time, so calling
// them on every step costs a stat.
int QV4_GetPlgInfo(const QString &path, PlgInfo &record); // non-zero when valid; record zeroed otherwise
QString QV4_SetPlgComment(const QString &path);           // the remarks (empty when invalid)
QStringList QV4_SetCorpAddList(const QString &path);      // the company names
// Draws onto `picture` (white, design width × height). An empty or invalid
// path draws nothing; a company index outside the names gives an empty name.
// The first ticket of a design that has to be cut says so with a warning;
// the later ones of the same file draw cut without a word.
void QV4_DrawSeiriken(const QString &path, QImage &picture, const QString &stopName, const QString &date,
                      const QString &time, std::int32_t route, std::int16_t ticket, std::int16_t row,
                      std::int16_t company);

// The option dialog's property list for a record.
QStringList plgPropertyLines(const PlgInfo &record);

} // namespace mirtos
