#include "settings/SettingsFile.h"

#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "base/Cp932.h"

namespace mirtos {

namespace {

// One walk over the fields serves reading, writing and counting. Each text
// carries the name the user knows it by, for the report of cut texts.
template <typename IO> void visit(SettingsRecord &r, IO &io)
{
    io.text(r.FareDir, u"運賃データのフォルダー");
    io.text(r.TapeDir, u"放送用データのフォルダー");

    io.i16(r.AutoSeiriNum);
    for (auto &c : r.SeiriNumColor)
        io.i32(c);
    io.i16(r.SeiriNumStyle);
    io.i16(r.SeiriNumZeroPad);
    for (auto &f : r.PanelIndividual)
        io.i16(f);
    for (auto &state : r.PanelUser)
        for (auto &f : state)
            io.i16(f);
    io.text(r.PanelPath[0], u"ユーザーパネル（OFF）");
    io.text(r.PanelPath[1], u"ユーザーパネル（ON1）");
    io.text(r.PanelPath[2], u"ユーザーパネル（ON2）");

    io.i32(r.DegitBackColor);
    io.i32(r.DegitBaseColor);
    io.i32(r.DegitLitColor);
    io.i16(r.InfoEnable[0]);
    io.i16(r.InfoCell[0]);
    io.i16(r.InfoCountFromZero);
    io.i16(r.InfoEnable[1]);
    io.i16(r.InfoCell[1]);
    io.i16(r.InfoEnable[2]);
    io.i16(r.InfoCell[2]);
    io.i16(r.InfoEnable[3]);
    io.i16(r.InfoDataCol);
    io.i16(r.InfoCell[3]);

    io.i32(r.ChimeiBackColor);
    io.i32(r.ChimeiForeColor);
    io.i16(r.ChimeiFontMode);
    io.i16(r.ChimeiBold);
    io.i16(r.TsugiwaMode);
    io.i32(r.TsugiwaColor);
    io.i16(r.TsugiwaFontMode);
    io.i16(r.TsugiwaBold);

    io.text(r.SndRouteSet, u"系統設定時のサウンド");
    io.text(r.SndReset, u"リセット時のサウンド");
    for (auto &f : r.StepSndByColumn)
        io.i16(f);
    for (auto &f : r.StepSndSync)
        io.i16(f);
    io.text(r.StepSnd, u"送り・戻し時のサウンド");
    io.i16(r.StepSndColumn);
    io.text(r.StepSndByValue[0], u"送り・戻し時のサウンド（値 1）");
    io.text(r.StepSndByValue[1], u"送り・戻し時のサウンド（値 2）");
    io.text(r.StepSndByValue[2], u"送り・戻し時のサウンド（値 3）");
    for (auto &f : r.PreTapeSndByFlag)
        io.i16(f);
    for (auto &f : r.PreTapeSndSync)
        io.i16(f);
    io.text(r.PreTapeSnd, u"放送前のサウンド");
    io.text(r.PreTapeSndByValue[0], u"放送前のサウンド（フラグ 1）");
    io.text(r.PreTapeSndByValue[1], u"放送前のサウンド（フラグ 2）");
    io.text(r.PreTapeSndByValue[2], u"放送前のサウンド（フラグ 3）");

    io.i16(r.UseSeiriPrev);
    io.text(r.SeiriPlgPath, u"整理券プラグイン");
    for (auto &f : r.SeiriDateMode)
        io.i16(f);
    io.text(r.SeiriFixedDate, u"固定の日付");

    io.i16(r.EntryMode);
    io.i32(r.ScrollSpeed);
    io.i32(r.ScrollWait);
    io.i16(r.LateNight);
    io.i16(r.PreviewOpen);
    io.i32(r.PanelLeft);
    io.i32(r.PanelTop);

    io.i32(r.FormLeft);
    io.i32(r.FormTop);

    for (auto &c : r.CustColors)
        io.i32(c);
    io.i16(r.CellCount);
    for (auto &cell : r.Cells) {
        io.i16(cell.Shift);
        io.i16(cell.ZeroMode);
        io.i16(cell.FillZero);
    }
}

struct Writer {
    ByteWriter out;
    QStringList cut;
    void i16(const std::int16_t &v) { out.writeI16(v); }
    void i32(const std::int32_t &v) { out.writeI32(v); }
    void text(const QString &t, QStringView name)
    {
        // The count is 16 bits: a longer text is cut, between characters.
        const QByteArray bytes = toCp932(t);
        const qsizetype kept = cp932CutLength(bytes, 0xFFFF);
        if (kept < bytes.size())
            cut.append(name.toString());
        out.writeU16(static_cast<std::uint16_t>(kept));
        out.writeBytes(QByteArrayView(bytes).first(kept));
    }
};

struct Reader {
    ByteReader in;
    int fields = 0;
    bool failed = false;
    void i16(std::int16_t &v) { take(v, in.readI16()); }
    void i32(std::int32_t &v) { take(v, in.readI32()); }
    // A field read in full replaces the value; the first short one ends the walk.
    template <typename T> void take(T &v, const std::optional<T> &r)
    {
        if (failed)
            return;
        if (!r) {
            failed = true;
            return;
        }
        v = *r;
        ++fields;
    }
    void text(QString &t, QStringView)
    {
        if (failed)
            return;
        const auto n = in.readU16();
        const auto bytes = n ? in.readBytes(*n) : std::nullopt;
        if (!bytes) {
            failed = true;
            return;
        }
        t = fromCp932(*bytes);
        ++fields;
    }
};

struct Counter {
    int fields = 0;
    void i16(std::int16_t &) { ++fields; }
    void i32(std::int32_t &) { ++fields; }
    void text(QString &, QStringView) { ++fields; }
};

std::int16_t flag(bool chosen)
{
    return chosen ? std::int16_t{-1} : std::int16_t{0};
}

template <std::size_t N> void storeChoice(std::array<std::int16_t, N> &flags, int value)
{
    for (std::size_t i = 0; i < N; ++i)
        flags[i] = flag(static_cast<int>(i) == value);
}

std::int16_t check(std::int16_t v)
{
    return v ? std::int16_t{1} : std::int16_t{0};
}

} // namespace

QByteArray encodeSettings(const SettingsRecord &record, QStringList *cut)
{
    Writer w;
    visit(const_cast<SettingsRecord &>(record), w); // the writer only reads
    if (cut)
        *cut = std::move(w.cut);
    return w.out.take();
}

int decodeSettings(QByteArrayView data, SettingsRecord &record, bool *complete)
{
    Reader r{ByteReader(data)};
    visit(record, r);
    if (complete)
        *complete = !r.failed;
    return r.fields;
}

int settingsFieldCount()
{
    SettingsRecord r;
    Counter c;
    visit(r, c);
    return c.fields;
}

int storedChoice(const std::int16_t *flags, int count)
{
    int chosen = -1;
    for (int i = 0; i < count; ++i)
        if (flags[i] != 0)
            chosen = i;
    return chosen;
}

void GetOptionInfo(const Options &o, SettingsRecord &r)
{
    r.FareDir = o.FareDir;
    r.TapeDir = o.TapeDir;

    r.AutoSeiriNum = check(o.AutoSeiriNum);
    for (std::size_t i = 0; i < 3; ++i)
        r.SeiriNumColor[i] = static_cast<std::int32_t>(o.SeiriNumColor[i]);
    r.SeiriNumStyle = o.SeiriNumStyle;
    r.SeiriNumZeroPad = check(o.SeiriNumZeroPad);
    storeChoice(r.PanelIndividual, o.PanelIndividual);
    for (std::size_t i = 0; i < 3; ++i)
        storeChoice(r.PanelUser[i], o.PanelUser[i]);
    r.PanelPath = o.PanelPath;

    r.DegitBackColor = static_cast<std::int32_t>(o.DegitBackColor);
    r.DegitBaseColor = static_cast<std::int32_t>(o.DegitBaseColor);
    r.DegitLitColor = static_cast<std::int32_t>(o.DegitLitColor);
    for (std::size_t k = 0; k < 4; ++k) {
        r.InfoEnable[k] = check(o.InfoEnable[k]);
        r.InfoCell[k] = static_cast<std::int16_t>(o.InfoCell[k] - 1);
    }
    r.InfoCountFromZero = check(o.InfoCountFromZero);
    r.InfoDataCol = static_cast<std::int16_t>(o.InfoDataCol - 1);

    r.ChimeiBackColor = static_cast<std::int32_t>(o.ChimeiBackColor);
    r.ChimeiForeColor = static_cast<std::int32_t>(o.ChimeiForeColor);
    r.ChimeiFontMode = o.ChimeiFontMode;
    r.ChimeiBold = check(o.ChimeiBold);
    r.TsugiwaMode = o.TsugiwaMode;
    r.TsugiwaColor = static_cast<std::int32_t>(o.TsugiwaColor);
    r.TsugiwaFontMode = o.TsugiwaFontMode;
    r.TsugiwaBold = check(o.TsugiwaBold);

    r.SndRouteSet = o.SndRouteSet;
    r.SndReset = o.SndReset;
    storeChoice(r.StepSndByColumn, o.StepSndByColumn);
    storeChoice(r.StepSndSync, o.StepSndSync);
    r.StepSnd = o.StepSnd;
    r.StepSndColumn = static_cast<std::int16_t>(o.StepSndColumn - 1);
    for (std::size_t i = 0; i < 3; ++i) {
        r.StepSndByValue[i] = o.StepSndByValue[i + 1];
        r.PreTapeSndByValue[i] = o.PreTapeSndByValue[i + 1];
    }
    storeChoice(r.PreTapeSndByFlag, o.PreTapeSndByFlag);
    storeChoice(r.PreTapeSndSync, o.PreTapeSndSync);
    r.PreTapeSnd = o.PreTapeSnd;

    r.UseSeiriPrev = check(o.UseSeiriPrev);
    r.SeiriPlgPath = o.SeiriPlgPath;
    storeChoice(r.SeiriDateMode, o.SeiriDateMode);
    r.SeiriFixedDate = o.SeiriFixedDate;
}

} // namespace mirtos
