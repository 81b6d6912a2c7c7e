#include "core/FareTable.h"

#include "base/MessageService.h"
#include "base/Paths.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <limits>

namespace mirtos {

void FareTable::clear()
{
    for (FareRow &row : *rows_)
        row = FareRow{};
}

QString RouteKey(const QString &routeText)
{
    // Like a numeric reading of the text: leading blanks skipped, then the
    // digits up to the first non-digit.
    qsizetype i = 0;
    while (i < routeText.size() && routeText[i].isSpace())
        ++i;
    quint64 value = 0;
    for (; i < routeText.size(); ++i) {
        const char16_t c = routeText[i].unicode();
        if (c < u'0' || c > u'9')
            break;
        value = qMin<quint64>(value * 10 + (c - u'0'), std::numeric_limits<quint32>::max());
    }
    return QString::number(value);
}

namespace {

FareCellStatus toInt16(const QVariant &value, std::int16_t &out)
{
    double d = 0;
    bool ok = false;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        d = text.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return FareCellStatus::TypeMismatch;
    } else {
        d = value.toDouble(&ok);
        if (!ok)
            return FareCellStatus::TypeMismatch;
    }
    // A fraction rounds half to even: 2.5 reads 2, 3.5 reads 4.
    const double r = std::nearbyint(d);
    if (!(r >= -32768.0 && r <= 32767.0))
        return FareCellStatus::Overflow;
    out = static_cast<std::int16_t>(r);
    return FareCellStatus::Ok;
}

QString failureText(const QString &summary, const QString &path, const QString &reason)
{
    return summary + QStringLiteral("\r\nファイル: ") + QDir::toNativeSeparators(path) + QStringLiteral("\r\n内容: ") +
           reason;
}

} // namespace

FareCellStatus RouteState::SetFareCell(FareTable &table, int row, int column, const QVariant &value)
{
    if (!FareTable::contains(row) || column < 1 || column > kFareColumns + 2)
        return FareCellStatus::IndexError;
    FareRow &target = table.row(row);
    if (column == 1) {
        target.StopName = value.toString();
        return FareCellStatus::Ok;
    }
    std::int16_t v = 0;
    const FareCellStatus status = toInt16(value, v);
    if (status != FareCellStatus::Ok)
        return status;
    if (column == 2)
        target.TicketNo = v;
    else
        target.col(column - 2) = v;
    return FareCellStatus::Ok;
}

namespace fare_messages {
QString missingRoute()
{
    return QStringLiteral("指定した系統のデータがありません...");
}
QString emptyRoute()
{
    return QStringLiteral("指定した系統はデータの数が0(未登録)の可能性があります...");
}
QString sectionBeyondData()
{
    return QStringLiteral("指定した区間はデータの数よりも多いです...\r\n  解決法：正しい区間を入力して下さい.");
}
QString companionLeftOut(FareKind kind, const QString &path, const QString &reason)
{
    return failureText(QStringLiteral("%1の運賃データは使いません。").arg(fareKindLabel(kind)), path, reason);
}
} // namespace fare_messages

namespace {

// The file's bytes, or why they cannot be read.
std::optional<QByteArray> readWhole(const QString &path, QString &why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("ファイルを開けません (%1)。").arg(file.errorString());
        return std::nullopt;
    }
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        why = QStringLiteral("読み込み中にエラーが起きました (%1)。").arg(file.errorString());
        return std::nullopt;
    }
    return data;
}

// Why a parsed file that is no route's cannot be used; empty when it can.
QString parseFailure(const ParsedFareFile &parsed, qsizetype bytes)
{
    switch (parsed.error) {
    case FareFileError::None: break;
    case FareFileError::NoCount: return QStringLiteral("ファイルが短すぎて、行数が読めません (%1 バイト)。").arg(bytes);
    case FareFileError::BadCount:
    case FareFileError::TooManyRows:
        return QStringLiteral("行数 %1 が上限の %2 を超えています。").arg(*parsed.count).arg(kFareTableRows);
    case FareFileError::Truncated:
        return QStringLiteral("ファイルが途中で切れています。全 %1 行のうち %2 行目が読めません。")
            .arg(*parsed.count)
            .arg(parsed.errorRow);
    }
    return {};
}

std::size_t companionSlot(FareKind kind)
{
    return static_cast<std::size_t>(kind) - 1;
}

// The companion of `kind` beside the adult file: its rows, or nothing when
// there is none or it is left out (its warning shown).
std::optional<std::vector<FareRow>> loadCompanion(const QString &folder, const QString &key, FareKind kind,
                                                  const std::vector<FareRow> &adult)
{
    const FoundFile found = findFileNoCase(folder, fareKindFileName(key, kind));
    if (found.path.isEmpty())
        return std::nullopt;
    const auto leaveOut = [&](const QString &why) {
        showMessage(fare_messages::companionLeftOut(kind, found.path, why), MessageKind::Warning);
        return std::nullopt;
    };
    QString why;
    const std::optional<QByteArray> data = readWhole(found.path, why);
    if (!data)
        return leaveOut(why);
    ParsedFareFile parsed = parseFareFile(*data);
    if (parsed.error == FareFileError::BadCount)
        return leaveOut(QStringLiteral("行数 %1 が読めません。").arg(*parsed.count));
    if (const QString failure = parseFailure(parsed, data->size()); !failure.isEmpty())
        return leaveOut(failure);
    const std::vector<CompanionMismatch> mismatches = companionMismatches(adult, parsed.rows);
    if (!mismatches.empty()) {
        const CompanionMismatch &first = mismatches.front();
        return leaveOut(first.row == 0 ? first.what + QStringLiteral("。")
                                       : QStringLiteral("%1 行目の%2。").arg(first.row).arg(first.what));
    }
    return std::move(parsed.rows);
}

FareTable tableOf(const std::vector<FareRow> &rows)
{
    FareTable table;
    int r = 0;
    for (const FareRow &row : rows)
        table.row(++r) = row;
    return table;
}

} // namespace

bool RouteState::LoadFareFile(const QString &folder, const QString &key, int section)
{
    section = qBound(1, section, kFareTableRows - 1);
    const QString fileName = key + QStringLiteral(".hy3");
    const FoundFile found = findFileNoCase(folder, fileName);
    const QString path = found.path.isEmpty() ? withTrailingSeparator(folder) + fileName : found.path;
    const QString summary = QStringLiteral("運賃データを読み込めませんでした。");

    if (!found.folderExists) {
        showMessage(failureText(
            summary, path,
            QStringLiteral("運賃データのフォルダ「%1」がありません。").arg(QDir::toNativeSeparators(folder))));
        return false;
    }
    if (found.path.isEmpty()) {
        showMessage(fare_messages::missingRoute());
        return false;
    }

    QString why;
    const std::optional<QByteArray> read = readWhole(path, why);
    if (!read) {
        showMessage(failureText(summary, path, why));
        return false;
    }
    const QByteArray &data = *read;

    const ParsedFareFile parsed = parseFareFile(data);
    // The refusals keep their order: empty route, then section beyond data.
    if (parsed.count && *parsed.count == 0) {
        showMessage(fare_messages::emptyRoute());
        return false;
    }
    if (parsed.count && *parsed.count - 1 < section) {
        showMessage(fare_messages::sectionBeyondData());
        return false;
    }
    // A negative count is refused as a section beyond the data above.
    if (const QString failure = parseFailure(parsed, data.size()); !failure.isEmpty()) {
        showMessage(failureText(summary, path, failure));
        return false;
    }

    // Build the new tables completely before anything visible changes.
    FareTable fresh = tableOf(parsed.rows);
    std::array<std::optional<FareTable>, 3> companions;
    for (const FareKind kind : kFareKinds)
        if (kind != FareKind::Adult)
            if (const std::optional<std::vector<FareRow>> rows = loadCompanion(folder, key, kind, parsed.rows))
                companions[companionSlot(kind)] = tableOf(*rows);
    Table.swap(fresh);
    companions_ = std::move(companions);
    RowCount = *parsed.count;
    CurRow = static_cast<std::int16_t>(section - 1);
    return true;
}

const FareTable *RouteState::table(FareKind kind) const
{
    if (kind == FareKind::Adult)
        return &Table;
    const std::optional<FareTable> &companion = companions_[companionSlot(kind)];
    return companion ? &*companion : nullptr;
}

std::vector<FareKind> RouteState::kinds() const
{
    std::vector<FareKind> out;
    for (const FareKind kind : kFareKinds)
        if (hasKind(kind))
            out.push_back(kind);
    return out;
}

const FareRow *RouteState::currentRow() const
{
    const int r = CurRow + 1;
    if (RowCount <= 0 || r < 1 || r > RowCount || !FareTable::contains(r))
        return nullptr;
    return &Table.row(r);
}

void RouteState::LoadStopNames(const QString &folder)
{
    std::vector<QString> japanese;
    for (int r = 1; r <= RowCount && FareTable::contains(r); ++r)
        japanese.push_back(Table.row(r).StopName);
    const FoundFile found = findFileNoCase(folder, QString::fromUtf16(kStopNamesFileName));
    if (found.path.isEmpty()) {
        Names = RouteNames(japanese, nullptr);
        return;
    }
    const StopNamesResult read = readStopNames(found.path);
    if (!read.names)
        showMessage(QStringLiteral("停留所名の翻訳 %1 は使えないため、停留所名は日本語だけで出します。\n%2")
                        .arg(QDir::toNativeSeparators(found.path), read.error),
                    MessageKind::Warning);
    Names = RouteNames(japanese, read.names ? &*read.names : nullptr);
}

} // namespace mirtos
