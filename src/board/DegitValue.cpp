#include "board/DegitValue.h"

#include <QRegularExpression>

#include <cmath>

namespace mirtos {

const QString &DegitValue::text() const
{
    static const QString none;
    return isText() ? std::get<QString>(v_) : none;
}

bool DegitValue::readsAsNumber(double *out) const
{
    if (isNumber()) {
        if (out)
            *out = number();
        return true;
    }
    // Blanks around the number are allowed; "inf", "nan" and hex are not.
    static const QRegularExpression numeric(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    const QString &s = text();
    if (s.isEmpty() || !numeric.match(s).hasMatch())
        return false;
    bool ok = false;
    const double d = s.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    if (out)
        *out = d;
    return true;
}

bool DegitValue::equalsNumber(double n) const
{
    double d = 0;
    return readsAsNumber(&d) && d == n;
}

QString DegitValue::textForm() const
{
    if (isText())
        return text();
    const double d = number();
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e18)
        return QString::number(static_cast<qint64>(d));
    return QString::number(d, 'g', 15);
}

} // namespace mirtos
