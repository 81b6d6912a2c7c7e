#include "board/PanelPicture.h"

#include "board/BoardGeometry.h"

namespace mirtos {

QImage builtInPanelPicture(qreal devicePixelRatio)
{
    QImage image(board::kBoardSize * devicePixelRatio, QImage::Format_RGB32);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(QColor(236, 236, 228));
    return image;
}

} // namespace mirtos
