#pragma once
// The ticket-design calls the program makes, over a cache of read designs.

#include "ticket/TicketDesign.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class QImage;

namespace mirtos {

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

} // namespace mirtos
