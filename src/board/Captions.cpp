#include "board/Captions.h"

namespace mirtos {

QString captionNumber(int k, bool zeroPad)
{
    const QString digits = zeroPad ? QString::number(k).rightJustified(2, u'0') : QString::number(k);
    QString out;
    for (const QChar c : digits)
        out += c.isDigit() ? QChar(0xFF10 + c.digitValue()) : c;
    return out;
}

bool captionDrawnTight(const QString &text)
{
    if (text.size() < 2)
        return false;
    for (const QChar c : text)
        if (c.unicode() < 0xFF10 || c.unicode() > 0xFF19)
            return false;
    return true;
}

std::optional<CaptionSet> seirikenCaptions(int style, bool zeroPad)
{
    if (style < 0 || style > 11)
        return std::nullopt;
    static const char16_t *const words[] = {u"な し", u"無 券", u"券なし", u"券無し", u""};
    CaptionSet set;
    set.firstIsWord = style >= 2;
    // Even styles count on from 1 after caption 1, odd styles from 2 (style 1
    // counts from 0 throughout).
    const bool countFromCaption = (style == 0) || (style >= 3 && style % 2 == 1);
    for (int n = 1; n <= 40; ++n) {
        if (n == 1 && set.firstIsWord) {
            set.texts[0] = QString::fromUtf16(words[(style - 2) / 2]);
            continue;
        }
        set.texts[static_cast<std::size_t>(n - 1)] = captionNumber(countFromCaption ? n : n - 1, zeroPad);
    }
    return set;
}

} // namespace mirtos
