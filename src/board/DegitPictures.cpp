#include "board/DegitPictures.h"

#include "board/DegitRenderer.h"

namespace mirtos {

QImage DegitPictures::get(const DegitCell &cell, qreal devicePixelRatio)
{
    const QString key = cell.shownText() + u'\x1F' + QString::number(cell.Keta()) + u',' +
                        QString::number(degitSizeStep(cell.DegitSize()).pointSize) + u',' +
                        degitFaceName(cell.DegitStyle()) + u',' + QString::number(cell.BaseForeColor()) + u',' +
                        QString::number(cell.DegitForeColor()) + u',' + QString::number(cell.BackColor()) + u',' +
                        QString::number(devicePixelRatio);
    if (const auto it = pictures_.constFind(key); it != pictures_.constEnd())
        return *it;
    QImage picture = DegitRenderer::renderUncached(cell, devicePixelRatio);
    if (pictures_.size() >= kMaxPictures || bytes_ + picture.sizeInBytes() > kMaxBytes)
        clear();
    bytes_ += picture.sizeInBytes();
    return *pictures_.insert(key, std::move(picture));
}

void DegitPictures::clear()
{
    pictures_.clear();
    bytes_ = 0;
}

} // namespace mirtos
