#include "board/ChimeiText.h"

#include "base/Cp932.h"

namespace mirtos {

std::uint16_t chimeiCharCode(const QByteArray &unitBytes)
{
    if (unitBytes.isEmpty())
        return 0;
    const auto b0 = static_cast<unsigned char>(unitBytes[0]);
    const bool lead = (b0 >= 0x81 && b0 <= 0x9F) || (b0 >= 0xE0 && b0 <= 0xFC);
    if (lead && unitBytes.size() >= 2)
        return static_cast<std::uint16_t>(b0 * 256 + static_cast<unsigned char>(unitBytes[1]));
    return b0;
}

bool isKanjiClass(std::uint16_t code)
{
    return !(code >= 0x8000 && code <= 0x889E);
}

bool isAlphanumeric(std::uint16_t code)
{
    return code >= 0x824F && code <= 0x829A;
}

ChimeiFace nameFace(int fontMode, std::uint16_t code)
{
    switch (fontMode) {
    case 1: return ChimeiFace::Mincho;
    case 2: return isKanjiClass(code) ? ChimeiFace::Gothic : ChimeiFace::Mincho;
    case 3: return isKanjiClass(code) ? ChimeiFace::Mincho : ChimeiFace::Gothic;
    case 4: return isAlphanumeric(code) ? ChimeiFace::Gothic : ChimeiFace::Mincho;
    default: return ChimeiFace::Gothic;
    }
}

TsugiwaFaces tsugiwaFaces(int tsugiwaFontMode)
{
    switch (tsugiwaFontMode) {
    case 1: return {ChimeiFace::Gothic, ChimeiFace::Mincho};
    case 2: return {ChimeiFace::Mincho, ChimeiFace::Mincho};
    case 3: return {ChimeiFace::Mincho, ChimeiFace::Gothic};
    default: return {ChimeiFace::Gothic, ChimeiFace::Gothic};
    }
}

QString prefixText(Language language)
{
    switch (language) {
    case Language::En: return QStringLiteral("Next");
    case Language::ZhHans:
    case Language::ZhHant: return QStringLiteral("下一站");
    case Language::Ko: return QStringLiteral("다음은");
    case Language::Ja: break;
    }
    return QStringLiteral("次は");
}

QString substituteUnit(const QString &unit)
{
    if (unit == u"丨")
        return QStringLiteral("ー");
    if (unit == u"｜")
        return QStringLiteral("－");
    if (unit == u"↓")
        return QStringLiteral("→");
    if (unit == u"↑")
        return QStringLiteral("←");
    return unit;
}

namespace {

bool isLead(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// A byte that is a character by itself in code page 932.
bool isSingleChar(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return !isLead(c) && b != 0x80 && b != 0xA0 && b < 0xFD;
}

} // namespace

ChimeiUnits splitChimei(const QByteArray &nameBytes)
{
    ChimeiUnits out;
    const qsizetype n = nameBytes.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype length = 1; // a lead byte at the very end is broken and stands alone
        if (isLead(nameBytes[i]) && i + 1 < n)
            length = 2;
        else if (isSingleChar(nameBytes[i]) && i + 1 < n && isSingleChar(nameBytes[i + 1]))
            length = 2; // two single-byte characters share a cell
        out.units.push_back(nameBytes.mid(i, length));
        i += length;
    }
    out.cells = static_cast<int>(out.units.size());
    return out;
}

std::vector<std::u32string> splitByWidth(std::u32string_view text, const std::function<bool(char32_t)> &wide)
{
    std::vector<std::u32string> units;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t length = 1;
        if (!wide(text[i]) && i + 1 < text.size() && !wide(text[i + 1]))
            length = 2;
        units.emplace_back(text.substr(i, length));
        i += length;
    }
    return units;
}

QString chimeiUnitText(const QByteArray &unitBytes)
{
    bool valid = true;
    QString text = fromCp932(unitBytes, &valid);
    if (!valid)
        text.replace(QChar::ReplacementCharacter, u'?');
    return text;
}

ChimeiLayout chimeiLayout(int cells, bool prefix)
{
    struct Row {
        int x0, p;
    };
    static constexpr Row plain[] = {{0, 0},   {188, 0}, {81, 216}, {54, 135}, {27, 108},
                                    {27, 81}, {0, 75},  {0, 62},   {0, 54}};
    static constexpr Row withPrefix[] = {{0, 0},    {242, 0},  {162, 162}, {135, 108}, {135, 71},
                                         {108, 67}, {108, 54}, {108, 54},  {108, 54}};
    const int row = qBound(0, cells, 8);
    ChimeiLayout layout;
    layout.x0 = prefix ? withPrefix[row].x0 : plain[row].x0;
    layout.pitch = prefix ? withPrefix[row].p : plain[row].p;
    // With the prefix, its two cells count as soon as a name cell is there.
    const int totalCells = cells + (prefix && cells >= 1 ? 2 : 0);
    if (prefix && cells >= 7)
        layout.canvasWidth = totalCells * kChimeiCell;
    else if (!prefix && cells >= 8)
        layout.canvasWidth = cells * kChimeiCell;
    layout.scrolls = totalCells >= 9;
    return layout;
}

ChimeiLayout chimeiLayout(int cells, int prefixCells)
{
    if (prefixCells == 0 || prefixCells == 2)
        return chimeiLayout(cells, prefixCells == 2);
    const int total = cells + (cells >= 1 ? prefixCells : 0);
    const int start = prefixCells * kChimeiCell;
    ChimeiLayout layout;
    layout.scrolls = total >= 9;
    if (total > 8) {
        layout.x0 = start;
        layout.pitch = kChimeiCell;
        layout.canvasWidth = total * kChimeiCell;
    } else if (cells >= 1) {
        const int gap = (kChimeiStripWidth - start - cells * kChimeiCell) / (cells + 1);
        layout.x0 = start + gap;
        layout.pitch = cells >= 2 ? kChimeiCell + gap : 0;
    }
    return layout;
}

} // namespace mirtos
