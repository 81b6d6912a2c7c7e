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
} // namespace fare_messages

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

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(failureText(summary, path, QStringLiteral("ファイルを開けません (%1)。").arg(file.errorString())));
        return false;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        showMessage(failureText(summary, path,
                                QStringLiteral("読み込み中にエラーが起きました (%1)。").arg(file.errorString())));
        return false;
    }
    file.close();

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
    switch (parsed.error) {
    case FareFileError::None: break;
    case FareFileError::NoCount:
        showMessage(failureText(summary, path,
                                QStringLiteral("ファイルが短すぎて、行数が読めません (%1 バイト)。").arg(data.size())));
        return false;
    case FareFileError::BadCount: // a negative count is refused as a section beyond the data above
    case FareFileError::TooManyRows:
        showMessage(
            failureText(summary, path,
                        QStringLiteral("行数 %1 が上限の %2 を超えています。").arg(*parsed.count).arg(kFareTableRows)));
        return false;
    case FareFileError::Truncated:
        showMessage(failureText(summary, path,
                                QStringLiteral("ファイルが途中で切れています。全 %1 行のうち %2 行目が読めません。")
                                    .arg(*parsed.count)
                                    .arg(parsed.errorRow)));
        return false;
    }

    // Build the new table completely before anything visible changes.
    FareTable fresh;
    int r = 0;
    for (const FareRow &row : parsed.rows)
        fresh.row(++r) = row;
    Table.swap(fresh);
    RowCount = *parsed.count;
    CurRow = static_cast<std::int16_t>(section - 1);
    return true;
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
