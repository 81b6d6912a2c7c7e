#include "board/DegitCell.h"

#include <cmath>

namespace mirtos {

DegitSizeStep degitSizeStep(int degitSize)
{
    switch (degitSize) {
    case 1: return {17, 26, 24};
    case 2: return {19, 29, 27};
    case 3: return {11, 15, 14};
    default: return {13, 20, 18};
    }
}

QString degitFaceName(int degitStyle)
{
    switch (degitStyle) {
    case 1: return QStringLiteral("K_DegitB");
    case 2: return QStringLiteral("K_DegitC");
    default: return QStringLiteral("K_DegitA");
    }
}

QString DegitCell::shownText() const
{
    DegitValue v = value_;
    const DegitValue zero(0), emptyText{QString()};

    switch (zeroMode_) {
    case 0:
        if (v.equalsNumber(0) || v.isEmptyText())
            v = emptyText;
        break;
    case 1:
        if (v.equalsNumber(0) || v.isEmptyText())
            v = zero;
        break;
    case 2:
        if (v.equalsNumber(-1))
            v = zero;
        else if (v.equalsNumber(0))
            v = emptyText;
        break;
    case 3:
        if (v.equalsNumber(-1) || v.equalsNumber(0) || v.isEmptyText())
            v = zero;
        break;
    default: break;
    }

    double n = 0;
    if (fillZero_ > 0 && v.readsAsNumber(&n)) {
        // A whole number, half away from zero; the sign stays in front.
        const double r = std::round(n);
        const QString digits = QString::number(static_cast<qint64>(std::fabs(r)));
        QString filled = digits.rightJustified(fillZero_, u'0');
        if (r < 0)
            filled.prepend(u'-');
        v = DegitValue(filled);
    }

    QString s = v.textForm();
    if (shift_ > 0)
        s += QString(shift_, u' ');
    const qsizetype keta = keta_ > 0 ? keta_ : 0;
    return s.size() > keta ? s.right(keta) : s;
}

} // namespace mirtos
