#include "settings/OptionRestore.h"

namespace mirtos {

namespace {

// Walks the stored fields in order; a refused value is noted and skipped.
class Restore {
public:
    RestoreResult result;

    // An on/off value: 0, 1 or 2 are taken (2 counts as on), others refused.
    void check(const char *name, std::int16_t stored, std::int16_t &field)
    {
        if (stored < 0 || stored > 2)
            return refuse(name, QStringLiteral("オン・オフの値 %1 は 0 から 2 の範囲外です。").arg(stored));
        field = stored;
    }
    // A list position: -1 (nothing chosen) to `entries` - 1.
    void position(const char *name, std::int16_t stored, int entries, std::int16_t &field, int offset = 0)
    {
        if (stored < -1 || stored >= entries)
            return refuse(name,
                          QStringLiteral("一覧の位置 %1 は 0 から %2 の範囲外です。").arg(stored).arg(entries - 1));
        field = static_cast<std::int16_t>(stored + offset);
    }
    // Flags of one choice, in stored order: the last non-zero one decides;
    // all zero leave nothing chosen (-1).
    template <std::size_t N> void choice(const std::array<std::int16_t, N> &flags, std::int16_t &field)
    {
        field = static_cast<std::int16_t>(storedChoice(flags.data(), static_cast<int>(N)));
    }
    void text(const QString &stored, QString &field) { field = stored; }
    void colour(std::int32_t stored, OleColor &field) { field = static_cast<OleColor>(stored) & 0x00FFFFFF; }

private:
    void refuse(const char *name, const QString &why) { result.refused.push_back({QString::fromLatin1(name), why}); }
};

} // namespace

RestoreResult SetOptionInfo(const SettingsRecord &s, Options &o, const std::function<void()> &backlight)
{
    Restore r;
    r.text(s.FareDir, o.FareDir);
    r.text(s.TapeDir, o.TapeDir);

    r.check("AutoSeiriNum", s.AutoSeiriNum, o.AutoSeiriNum);
    for (std::size_t i = 0; i < 3; ++i)
        r.colour(s.SeiriNumColor[i], o.SeiriNumColor[i]);
    r.position("SeiriNumStyle", s.SeiriNumStyle, 12, o.SeiriNumStyle);
    r.check("SeiriNumZeroPad", s.SeiriNumZeroPad, o.SeiriNumZeroPad);
    r.choice(s.PanelIndividual, o.PanelIndividual);
    for (std::size_t i = 0; i < 3; ++i)
        r.choice(s.PanelUser[i], o.PanelUser[i]);
    for (std::size_t i = 0; i < 3; ++i)
        r.text(s.PanelPath[i], o.PanelPath[i]);
    if (backlight)
        backlight();

    r.colour(s.DegitBackColor, o.DegitBackColor);
    r.colour(s.DegitBaseColor, o.DegitBaseColor);
    r.colour(s.DegitLitColor, o.DegitLitColor);
    r.check("InfoEnable0", s.InfoEnable[0], o.InfoEnable[0]);
    r.position("InfoCell0", s.InfoCell[0], 40, o.InfoCell[0], 1);
    r.check("InfoCountFromZero", s.InfoCountFromZero, o.InfoCountFromZero);
    r.check("InfoEnable1", s.InfoEnable[1], o.InfoEnable[1]);
    r.position("InfoCell1", s.InfoCell[1], 40, o.InfoCell[1], 1);
    r.check("InfoEnable2", s.InfoEnable[2], o.InfoEnable[2]);
    r.position("InfoCell2", s.InfoCell[2], 40, o.InfoCell[2], 1);
    r.check("InfoEnable3", s.InfoEnable[3], o.InfoEnable[3]);
    r.position("InfoDataCol", s.InfoDataCol, 150, o.InfoDataCol, 1);
    r.position("InfoCell3", s.InfoCell[3], 40, o.InfoCell[3], 1);

    r.colour(s.ChimeiBackColor, o.ChimeiBackColor);
    r.colour(s.ChimeiForeColor, o.ChimeiForeColor);
    r.position("ChimeiFontMode", s.ChimeiFontMode, 5, o.ChimeiFontMode);
    r.check("ChimeiBold", s.ChimeiBold, o.ChimeiBold);
    r.position("TsugiwaMode", s.TsugiwaMode, 3, o.TsugiwaMode);
    r.colour(s.TsugiwaColor, o.TsugiwaColor);
    r.position("TsugiwaFontMode", s.TsugiwaFontMode, 4, o.TsugiwaFontMode);
    r.check("TsugiwaBold", s.TsugiwaBold, o.TsugiwaBold);

    r.text(s.SndRouteSet, o.SndRouteSet);
    r.text(s.SndReset, o.SndReset);
    r.choice(s.StepSndSync, o.StepSndSync);
    r.choice(s.StepSndByColumn, o.StepSndByColumn);
    r.text(s.StepSnd, o.StepSnd);
    r.position("StepSndColumn", s.StepSndColumn, 150, o.StepSndColumn, 1);
    for (std::size_t i = 0; i < 3; ++i)
        r.text(s.StepSndByValue[i], o.StepSndByValue[i + 1]);
    r.choice(s.PreTapeSndSync, o.PreTapeSndSync);
    r.choice(s.PreTapeSndByFlag, o.PreTapeSndByFlag);
    r.text(s.PreTapeSnd, o.PreTapeSnd);
    for (std::size_t i = 0; i < 3; ++i)
        r.text(s.PreTapeSndByValue[i], o.PreTapeSndByValue[i + 1]);

    r.check("UseSeiriPrev", s.UseSeiriPrev, o.UseSeiriPrev);
    r.text(s.SeiriPlgPath, o.SeiriPlgPath);
    r.choice(s.SeiriDateMode, o.SeiriDateMode);
    r.text(s.SeiriFixedDate, o.SeiriFixedDate);
    return r.result;
}

} // namespace mirtos
