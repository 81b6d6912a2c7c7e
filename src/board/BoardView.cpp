#include "board/BoardView.h"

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

} // namespace mirtos
