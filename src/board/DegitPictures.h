#pragma once
// Pictures of digit cells kept by what they show: a board shows the same
// few fares in many cells and at many stops, so a picture drawn once is
// reused (images share their data). Bounded in number and in bytes, so a
// keeper at a large size never holds much. Not for two threads at once:
// each painter keeps its own.

#include "board/DegitCell.h"

#include <QHash>
#include <QImage>
#include <QString>

namespace mirtos {

class DegitPictures {
public:
    static constexpr qsizetype kMaxPictures = 2048;
    static constexpr qint64 kMaxBytes = 64 * 1024 * 1024;

    // The picture of `cell` at `devicePixelRatio`, drawn on first use.
    QImage get(const DegitCell &cell, qreal devicePixelRatio);
    void clear();
    qsizetype size() const { return pictures_.size(); }
    qint64 bytes() const { return bytes_; }

private:
    QHash<QString, QImage> pictures_;
    qint64 bytes_ = 0;
};

} // namespace mirtos
