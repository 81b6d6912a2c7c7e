#include "core/RouteEntry.h"

#include "sound/SoundPlayer.h"

namespace mirtos {

void RouteEntry::pressKey(int k)
{
    if (k < 0 || k > kKeySection)
        return;
    player_.PlaySnd(options_.SndReset, QStringLiteral("S1"), 0, 0);
    if (k == kKeyRoute) {
        KeypadTarget = Target::Route;
        RouteField.clear();
        return;
    }
    if (k == kKeySection) {
        KeypadTarget = Target::Section;
        SectionField.clear();
        return;
    }
    QString &field = KeypadTarget == Target::Route ? RouteField : SectionField;
    const int limit = KeypadTarget == Target::Route ? kRouteDigits : kSectionDigits;
    if (field.size() >= limit)
        return;
    field += QChar(u'0' + k);
}

void RouteEntry::routeListClicked()
{
    player_.PlaySnd(options_.SndReset, QStringLiteral("S1"), 0, 0);
}

void RouteEntry::sectionListClicked()
{
    player_.PlaySnd(options_.SndRouteSet, QStringLiteral("S1"), 0, 0);
}

std::int16_t clampSection(const QString &sectionText)
{
    qint64 value = 0;
    for (const QChar c : sectionText) {
        if (!c.isDigit())
            break;
        value = qMin<qint64>(value * 10 + c.digitValue(), 100000);
    }
    if (value == 0)
        return 1;
    return static_cast<std::int16_t>(qMin<qint64>(value, 300));
}

} // namespace mirtos
