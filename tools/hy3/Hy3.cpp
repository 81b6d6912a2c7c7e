#include "Hy3.h"

#include "Gtfs.h"

#include "base/Cp932.h"
#include "base/Csv.h"
#include "base/SafeFile.h"
#include "farefile/FareFile.h"
#include "farefile/TripTimes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace mirtos::hy3 {

namespace {

constexpr int kCsvFields = 2 + kFareColumns;

const char kHelp[] = R"(使い方: hy3 コマンド ...

mirtos の運賃表示器の運賃ファイル（.hy3）を作り、確かめます。

コマンド:
  hy3 dump FILE            FILE の行を UTF-8 の CSV で表示します: 見出し行の後に、
                           停留所名, 整理券番号, データ列 1〜150
  hy3 build CSV -o FILE    その形の CSV（UTF-8 か Shift-JIS。最初の行の 2 番目の
                           欄が数でなければ見出し行とみなします）から FILE を書きます
  hy3 check FILE [--times TIMES]
                           FILE の問題をすべて行番号つきで報告します。時刻ファイル
                           （TIMES、なければ FILE の隣の <系統>times.csv。57.hy3 なら
                           57times.csv）があればそれも調べます: 運賃ファイルの 1 行に
                           1 行ずつ、1〜N の順で、着く時刻は出る時刻より後でなく、
                           上の行の時刻より前の時刻がないこと
  hy3 gtfs-list FEED       GTFS-JP フィード（フォルダか .zip）の路線を、gtfs-import
                           が使う系統番号（路線ごとに別の番号）と運行パターン（番号、
                           停留所数、便数、始発と終点の停留所、最初の発車、最初の便）
                           とともに一覧します。最初の行はフィードにある運賃の種類
                           とその出どころ（「運賃: 大人・現金（fare_attributes.txt）、
                           小児・現金（fare_rider_categories.txt、小学生）」）。時刻
                           でない停車時刻は標準エラー出力に警告します
  hy3 gtfs-import FEED --route ROUTE_ID [--pattern ID | --trip TRIP_ID]
                  [--key N] [--max-tickets N] [--merge] [--keep-platform]
                  [--child-rule RULE] [--ic-rule RULE] [--force] -o DIR
                           路線の運行パターン一つを DIR に書き出します:
                             <N>.hy3      停留所ごとに 1 行、名前は Shift-JIS。
                                          列 41 は 1、終点で 3
                             <N>.child.hy3・<N>.ic.hy3・<N>.childIc.hy3
                                          小児・現金、大人・IC、小児・IC の運賃。
                                          <N>.hy3 と同じ行と整理券番号で、運賃
                                          だけが違います。フィードにあるか規則を
                                          指定した種類だけ書きます
                             <N>tp.csv    停留所ごとの放送。最初の行の後はどれも
                                          表示器を次の停留所へ送ります
                             <N>times.csv 各行に着く・出る時刻（便の最初の発車から
                                          の秒数）。便は --trip、なければパターンで
                                          trips.txt の最初の便（gtfs-list に出る便）。
                                          始発か終点に時刻のない便では書きません
                             readings.txt フィードの ja-Hrkt の読み
                             imports.txt  系統番号ごとに、そのファイルを書いた路線
                             report.txt   報告（画面にも表示）: 欠けた・先で安く
                                          なる・食い違う運賃、短くした・変えた・
                                          表せない停留所名、打ち切った・まとめた
                                          整理券番号ごとに「警告:」か「注:」の行
  hy3 --help               この説明を表示します

gtfs-import のオプション:
  --route ROUTE_ID   routes.txt の route_id
  --pattern ID       gtfs-list の番号で選ぶ運行パターン。路線に二つ以上あるときに
                     要ります
  --trip TRIP_ID     この便の運行パターンを書きます
  --key N            系統番号 0〜99999（キーパッドで入れる番号）。既定は gtfs-list
                     に出る番号: 路線の略称（route_short_name）が数ならその数、
                     数字の並びを一つだけ含むならその数（「川57」は 57）。前の
                     路線が使っていれば、どの路線も使っていない 1 からの番号
  --max-tickets N    整理券番号の上限 1〜40（既定 40）。運賃がもっと多くの番号を
                     要るときは、番号が一つ多くなる停留所の前でファイルを終え、
                     警告します
  --merge            そうせずに、運賃の差がいちばん小さい隣どうしの番号を、収まる
                     までまとめます（高い方の運賃を使います）
  --keep-platform    停留所名をフィードのまま書きます。既定では、親の駅
                     （parent_station）のある停留所はその駅の名前にし、ない停留所
                     は名前の末尾ののりば（「１番のりば」「２番乗り場」「のりば3」
                     「(A)」など）を除きます。報告には元の名前と並べて挙げます
  --child-rule RULE  フィードに小児運賃がないときに、大人の運賃から作ります。
                     half-up-10: 半額を 10 円単位に切り上げ（170 円なら 90 円）
  --ic-rule RULE     フィードに IC 運賃がないときに、現金の運賃から作ります。
                     same: 同じ額、minus-N: N 円引き（0 円まで）
  --force            DIR の同じ系統番号のファイルを、imports.txt に別の路線のもの
                     とある（か記録がない）ときも上書きします
  -o DIR             書き出すフォルダ。なければ作ります

gtfs-import は運賃を fare_rules.txt から、路線・乗車・降車（停留所の zone_id、
なければ stop_id）で、次に路線だけの規則で、次に contains_id の規則で探します。
循環で 2 度出会う停留所の組には、乗車の長さの順に価格を当てます。その先のどの
停留所への運賃も同じ停留所どうしは、整理券番号を共有します。各行で、まだ発行して
いない番号の運賃は 0 です。

小児・現金の運賃は fare_rider_categories.txt の、rider_categories.txt の名前か説明
が小児（小児・小学生・こども・子供・子ども・child）を含む区分の価格で、大人の運賃
と同じ fare_id のものです。IC 運賃（と、区分が小児なら小児・IC）は fare_leg_rules.txt
で停留所の区域（stop_areas.txt）の間の規則の、fare_media_type が 2（交通系 IC
カード）の媒体の fare_products.txt の額です。フィードにない種類は --child-rule・
--ic-rule があればそれで作ります（小児・IC は --ic-rule で小児・現金から、なければ
--child-rule で大人・IC から）。報告の「運賃:」の行に種類ごとの出どころがあり、
小児運賃が欠けた停留所の組と、大人の運賃より高い小児運賃は警告します。整理券番号は、
どの種類の運賃も同じ停留所どうしで共有し、--merge でまとめた番号はどの種類も高い方の
運賃を使います。

<N>times.csv で、時刻のない停留所や timepoint が 0 の停留所には、前後の時刻のある
停留所の間の時刻を当てます: 間のどの停留所にも shape_dist_traveled（GTFS-JP 初版の
shape_dist_travel）があって減らないときはその比で、ほかは停留所の並びの比で。
前の停留所より早い時刻はその時刻にそろえます。報告には、そうした停留所ごとに
「注: 時刻:」の行があります。

フィードは通常のファイルのフォルダか .zip です。zip の項目はフォルダにかかわらず
ファイル名で探し、同じ名前が二つあれば断ります。読むファイルは 1 つ 512 MB、
合計 1 GB（展開後）、1 レコード 64 KB まで、覚えておくのは 256 MB までです。

メッセージは標準エラー出力に「hy3: 」に続けて出します。

dump・build・check の終了コード:
  0  済み。check では問題なし
  1  データに問題がある（check: 運賃ファイルか時刻ファイル）、または CSV を
     受け付けなかった（build）
  2  コマンドラインが誤っている
  3  ファイルを読めない、または書けない

gtfs-list・gtfs-import の終了コード:
  0  済み。gtfs-import では、書き出して警告なし
  1  gtfs-import: 書き出したが、報告に警告がある
  2  何も書いていない: コマンドラインが誤っている、またはフィードか出力フォルダを
     使えない（理由は標準エラー出力に）
  3  gtfs-import: 一部だけ書いた: ほかのファイルを置き換えた後、あるファイルを
     置き換えられなかった（標準エラー出力に両方の名前）
  4  gtfs-import: 何も書いていない: 出力フォルダの同じ系統番号のファイルが別の
     路線のもの（--force で上書き、--key で別の番号に）
)";

// Data and reports go to `out`; every message goes to `err` after "hy3: ".
struct Output {
    QByteArray &out;
    QByteArray &err;
    void line(const QString &s) { err += QByteArrayLiteral("hy3: ") + s.toUtf8() + '\n'; }
};

bool readWhole(const QString &path, QByteArray &data, Output &io)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        io.line(QStringLiteral("%1 を開けません（%2）").arg(path, f.errorString()));
        return false;
    }
    data = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        io.line(QStringLiteral("%1 を読めません（%2）").arg(path, f.errorString()));
        return false;
    }
    return true;
}

QByteArray headerLine()
{
    QByteArray h = "StopName,TicketNo";
    for (int c = 1; c <= kFareColumns; ++c)
        h += ",C" + QByteArray::number(c);
    return h + '\n';
}

int dump(const QString &path, Output &io)
{
    QByteArray data;
    if (!readWhole(path, data, io))
        return kIoError;
    const ParsedFareFile parsed = parseFareFile(data, 32767);
    if (parsed.error != FareFileError::None) {
        io.line(QStringLiteral("%1 は運賃ファイルとして読めません（詳しくは hy3 check で）").arg(path));
        return kProblems;
    }
    io.out += headerLine();
    for (const FareRow &row : parsed.rows) {
        QByteArray line = csvField(row.StopName.toUtf8()) + ',' + QByteArray::number(row.TicketNo);
        for (const auto v : row.Cols)
            line += ',' + QByteArray::number(v);
        io.out += line + '\n';
    }
    return kOk;
}

// UTF-8 when the whole text is valid UTF-8 (a byte-order mark is dropped),
// else Shift-JIS.
struct Decoded {
    bool utf8 = true;
    QByteArrayView body;
};

Decoded detectEncoding(const QByteArray &data)
{
    Decoded d;
    d.body = data;
    if (data.startsWith("\xEF\xBB\xBF"))
        d.body = QByteArrayView(data).sliced(3);
    QStringDecoder probe(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = probe.decode(d.body); // decoding happens on conversion
    Q_UNUSED(decoded);
    d.utf8 = !probe.hasError();
    return d;
}

std::optional<std::int16_t> parseInt16(const QByteArray &field)
{
    bool ok = false;
    const int v = field.trimmed().toInt(&ok);
    if (!ok || v < -32768 || v > 32767)
        return std::nullopt;
    return static_cast<std::int16_t>(v);
}

// The fare file image of a build CSV's bytes; messages name `csvPath`.
int buildImage(const QByteArray &data, const QString &csvPath, QByteArray &image, Output &io)
{
    const Decoded text = detectEncoding(data);
    const CsvResult csv = parseCsv(text.body);
    if (!csv.error.isEmpty()) {
        io.line(QStringLiteral("%1:%2: CSV として読めません（%3）")
                    .arg(csvPath, QString::number(csv.errorLine), csv.error));
        return kProblems;
    }

    std::vector<FareRow> rows;
    int failures = 0;
    const auto fail = [&](int line, const QString &what) {
        io.line(QStringLiteral("%1:%2: %3").arg(csvPath, QString::number(line), what));
        ++failures;
    };
    bool first = true;
    for (const CsvRecord &rec : csv.records) {
        const bool header = first && (rec.fields.size() < 2 || !parseInt16(rec.fields[1]));
        first = false;
        if (header)
            continue;
        if (rec.fields.size() != kCsvFields) {
            fail(rec.line, QStringLiteral("欄が %1 個あります（停留所名・整理券番号・150 列の %2 個のはずです）")
                               .arg(rec.fields.size())
                               .arg(kCsvFields));
            continue;
        }
        FareRow row;
        bool nameOk = true;
        row.StopName = text.utf8 ? QString::fromUtf8(rec.fields[0]) : fromCp932(rec.fields[0], &nameOk);
        if (!nameOk) {
            fail(rec.line, QStringLiteral("停留所名が Shift-JIS として正しくありません"));
            continue;
        }
        bool lossless = true;
        const QByteArray encoded = toCp932(row.StopName, &lossless);
        if (!lossless) {
            QString bad;
            for (const char32_t c : row.StopName.toUcs4()) {
                const QString one = QString::fromUcs4(&c, 1);
                bool ok = true;
                (void)toCp932(one, &ok);
                if (!ok) {
                    bad = one;
                    break;
                }
            }
            fail(rec.line,
                 QStringLiteral("停留所名「%1」に Shift-JIS で表せない文字「%2」があります").arg(row.StopName, bad));
            continue;
        }
        if (encoded.size() > 0xFFFF) {
            fail(rec.line, QStringLiteral("停留所名が 65535 バイトより長くなっています"));
            continue;
        }
        bool rowOk = true;
        for (int f = 1; f < kCsvFields; ++f) {
            const auto v = parseInt16(rec.fields[f]);
            if (!v) {
                fail(rec.line, QStringLiteral("%1 番目の欄（%2）の「%3」が -32768〜32767 の整数ではありません")
                                   .arg(QString::number(f + 1),
                                        f == 1 ? QStringLiteral("整理券番号") : QStringLiteral("列 %1").arg(f - 1),
                                        QString::fromUtf8(rec.fields[f])));
                rowOk = false;
                break;
            }
            if (f == 1)
                row.TicketNo = *v;
            else
                row.col(f - 1) = *v;
        }
        if (!rowOk)
            continue;
        if (static_cast<int>(rows.size()) == kFareTableRows) {
            fail(rec.line, QStringLiteral("%1 行を超えています（表示器が持てる停留所は %1 まで）").arg(kFareTableRows));
            break;
        }
        rows.push_back(std::move(row));
    }
    if (failures == 0 && rows.empty()) {
        io.line(QStringLiteral("%1: 行がありません（運賃ファイルには停留所が 1 つ以上要ります）").arg(csvPath));
        return kProblems;
    }
    if (failures > 0)
        return kProblems;

    const auto written = serializeFareFile(rows);
    if (!written) {
        io.line(QStringLiteral("内部エラー: 行を書き出せません"));
        return kProblems;
    }
    image = *written;
    return kOk;
}

int build(const QString &csvPath, const QString &outPath, Output &io)
{
    QByteArray data;
    if (!readWhole(csvPath, data, io))
        return kIoError;
    QByteArray image;
    if (const int code = buildImage(data, csvPath, image, io); code != kOk)
        return code;
    const WriteResult written = writeFileSafely(outPath, image);
    if (!written) {
        io.line(QStringLiteral("%1 に書き込めません（%2）").arg(outPath, written.error));
        return kIoError;
    }
    return kOk;
}

// The times file beside a fare file: 57.hy3 has 57times.csv.
QString timesBeside(const QString &farePath)
{
    const QFileInfo fare(farePath);
    return fare.dir().filePath(tripTimesFileName(fare.completeBaseName()));
}

// Checks the times file against the fare file's rows (-1: the fare file
// could not be read in full, so the times are only parsed). Returns whether
// it has no problems.
bool checkTimes(const QString &path, int fareRows, Output &io)
{
    const TripTimesResult read = readTripTimes(path);
    QString problem = read.error;
    if (read.times && fareRows >= 0)
        problem = checkTripTimes(*read.times, fareRows);
    if (!problem.isEmpty()) {
        io.line(QStringLiteral("%1: %2").arg(path, problem));
        return false;
    }
    io.out += QStringLiteral("%1: %2 行、問題なし\n").arg(path, QString::number(read.times->rows.size())).toUtf8();
    return true;
}

int check(const QString &path, const QString &givenTimes, Output &io)
{
    QByteArray data;
    if (!readWhole(path, data, io))
        return kIoError;
    const ParsedFareFile parsed = parseFareFile(data, 32767);
    int problems = 0;
    const auto report = [&](int row, const QString &what) {
        if (row > 0)
            io.line(QStringLiteral("%1: %2 行目: %3").arg(path, QString::number(row), what));
        else
            io.line(QStringLiteral("%1: %2").arg(path, what));
        ++problems;
    };

    switch (parsed.error) {
    case FareFileError::NoCount:
        report(0, QStringLiteral("ファイルが %1 バイトしかなく、2 バイトの行数に足りません").arg(data.size()));
        break;
    case FareFileError::BadCount: report(0, QStringLiteral("行数 %1 が負です").arg(*parsed.count)); break;
    case FareFileError::Truncated:
        report(parsed.errorRow,
               QStringLiteral("データがこの行の途中で終わっています（行数は %1 行）").arg(*parsed.count));
        break;
    case FareFileError::TooManyRows: // cannot happen with this limit
    case FareFileError::None: break;
    }
    if (parsed.count && *parsed.count == 0)
        report(0, QStringLiteral("行数が 0 です（表示器は停留所のない路線を受け付けません）"));
    if (parsed.count && *parsed.count > kFareTableRows)
        report(0, QStringLiteral("行数 %1 が表示器の上限の %2 を超えています").arg(*parsed.count).arg(kFareTableRows));
    if (parsed.count && *parsed.count == 1)
        report(0,
               QStringLiteral("行が 1 行しかありません（表示器が受け付ける区間は 1〜N−1 なので、一つもありません）"));
    if (parsed.error == FareFileError::None && parsed.trailingBytes > 0)
        report(0, QStringLiteral("最後の行の後に %1 バイト余っています").arg(parsed.trailingBytes));

    auto badName = parsed.badNameRows.begin();
    int previousTicket = 0;
    int r = 0;
    for (const FareRow &row : parsed.rows) {
        ++r;
        if (badName != parsed.badNameRows.end() && *badName == r) {
            report(r, QStringLiteral("停留所名が Shift-JIS として正しくありません"));
            ++badName;
        }
        if (row.TicketNo < 0 || row.TicketNo > kFareCells) {
            report(r, QStringLiteral("整理券番号 %1 が 0〜%2 の外です").arg(row.TicketNo).arg(kFareCells));
        } else {
            if (row.TicketNo < previousTicket)
                report(r, QStringLiteral("整理券番号 %1 が前の行の %2 より小さくなっています")
                              .arg(row.TicketNo)
                              .arg(previousTicket));
            previousTicket = qMax<int>(previousTicket, row.TicketNo);
        }
        for (int c = 1; c <= kFareCells; ++c)
            if (row.col(c) < -1)
                report(r,
                       QStringLiteral("列 %1: 運賃 %2 が負です（負の値は、まだ発行していない番号を表す -1 だけです）")
                           .arg(c)
                           .arg(row.col(c)));
    }
    if (problems == 0)
        io.out += QStringLiteral("%1: %2 行、問題なし\n").arg(path, QString::number(parsed.rows.size())).toUtf8();
    const QString timesPath = givenTimes.isEmpty() ? timesBeside(path) : givenTimes;
    if ((!givenTimes.isEmpty() || QFileInfo::exists(timesPath)) &&
        !checkTimes(timesPath, parsed.error == FareFileError::None ? static_cast<int>(parsed.rows.size()) : -1, io))
        ++problems;
    return problems == 0 ? kOk : kProblems;
}

int usage(Output &io, const QString &why)
{
    io.line(why + QStringLiteral("。使い方は hy3 --help で表示できます"));
    return kUsage;
}

// An argument no command takes.
QString unexpected(const QString &arg)
{
    return arg.startsWith(u'-') && arg.size() > 1 ? QStringLiteral("%1 というオプションはありません").arg(arg)
                                                  : QStringLiteral("余分な引数があります: %1").arg(arg);
}

// A whole number from `low` to `high`, or nothing.
std::optional<int> boundedNumber(const QString &s, int low, int high)
{
    bool ok = false;
    const int v = s.toInt(&ok);
    if (!ok || v < low || v > high || s.startsWith(u'+'))
        return std::nullopt;
    return v;
}

int gtfsImportCommand(const QStringList &args, Output &io)
{
    GtfsImportOptions o;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == u"--merge") {
            o.merge = true;
            continue;
        }
        if (a == u"--keep-platform") {
            o.keepPlatform = true;
            continue;
        }
        if (a == u"--force") {
            o.force = true;
            continue;
        }
        QString *text = a == u"--route"     ? &o.routeId
                        : a == u"--pattern" ? &o.patternId
                        : a == u"--trip"    ? &o.tripId
                        : a == u"-o"        ? &o.outDir
                                            : nullptr;
        const bool number = a == u"--key" || a == u"--max-tickets";
        const bool rule = a == u"--child-rule" || a == u"--ic-rule";
        if (text || number || rule) {
            if (i + 1 == args.size() || args[i + 1].isEmpty())
                return usage(io, QStringLiteral("%1 の後に値を指定してください").arg(a));
            const QString &value = args[++i];
            if (text) {
                *text = value;
            } else if (a == u"--child-rule") {
                const auto r = gtfsChildRule(value);
                if (!r)
                    return usage(io,
                                 QStringLiteral("--child-rule には half-up-10 を指定してください（「%1」は使えません）")
                                     .arg(value));
                o.childRule = *r;
            } else if (a == u"--ic-rule") {
                const auto r = gtfsIcRule(value);
                if (!r)
                    return usage(io, QStringLiteral("--ic-rule には same か minus-N（N は 1〜1000 の円）を指定して"
                                                    "ください（「%1」は使えません）")
                                         .arg(value));
                o.icRule = *r;
            } else if (a == u"--key") {
                const auto key = boundedNumber(value, 0, 99999);
                if (!key)
                    return usage(
                        io, QStringLiteral("--key には 0〜99999 の系統番号を指定してください（「%1」は使えません）")
                                .arg(value));
                o.key = *key;
            } else {
                const auto max = boundedNumber(value, 1, kFareCells);
                if (!max)
                    return usage(io,
                                 QStringLiteral("--max-tickets には 1〜%1 の数を指定してください（「%2」は使えません）")
                                     .arg(QString::number(kFareCells), value));
                o.maxTickets = *max;
            }
        } else if (o.feed.isEmpty() && !a.startsWith(u'-')) {
            o.feed = a;
        } else {
            return usage(io, unexpected(a));
        }
    }
    if (o.feed.isEmpty())
        return usage(io, QStringLiteral("gtfs-import にはフィード（フォルダか .zip）を指定してください"));
    if (o.routeId.isEmpty())
        return usage(io, QStringLiteral("gtfs-import には --route ROUTE_ID を指定してください（路線は hy3 gtfs-list で"
                                        "一覧できます）"));
    if (o.outDir.isEmpty())
        return usage(io, QStringLiteral("gtfs-import には書き出すフォルダを -o DIR で指定してください"));
    if (!o.patternId.isEmpty() && !o.tripId.isEmpty())
        return usage(io, QStringLiteral("--pattern と --trip はどちらか一つだけ指定してください"));
    return gtfsImport(o, io.out, io.err);
}

} // namespace

int buildFareImage(const QByteArray &csv, const QString &name, QByteArray &image, QByteArray &err)
{
    QByteArray unused;
    Output io{unused, err};
    return buildImage(csv, name, image, io);
}

int run(const QStringList &args, QByteArray &out, QByteArray &err)
{
    Output io{out, err};
    if (args.isEmpty())
        return usage(io, QStringLiteral("コマンドを指定してください"));
    const QString &command = args.front();
    if (command == u"--help" || command == u"-h" || command == u"help") {
        if (args.size() > 1)
            return usage(io, unexpected(args[1]));
        io.out += kHelp;
        return kOk;
    }
    if (command == u"dump") {
        if (args.size() != 2 || args[1].startsWith(u'-'))
            return usage(io, args.size() > 2    ? unexpected(args[2])
                             : args.size() == 2 ? unexpected(args[1])
                                                : QStringLiteral("dump には運賃ファイルを 1 つ指定してください"));
        return dump(args[1], io);
    }
    if (command == u"check") {
        QString fare, times;
        for (qsizetype i = 1; i < args.size(); ++i) {
            if (args[i] == u"--times") {
                if (i + 1 == args.size() || args[i + 1].isEmpty())
                    return usage(io, QStringLiteral("--times の後に時刻ファイルを指定してください"));
                if (!times.isEmpty())
                    return usage(io, QStringLiteral("--times は一度だけ指定してください"));
                times = args[++i];
            } else if (fare.isEmpty() && !args[i].startsWith(u'-')) {
                fare = args[i];
            } else {
                return usage(io, unexpected(args[i]));
            }
        }
        if (fare.isEmpty())
            return usage(io, QStringLiteral("check には運賃ファイルを 1 つ指定してください"));
        return check(fare, times, io);
    }
    if (command == u"build") {
        QString input, output;
        for (qsizetype i = 1; i < args.size(); ++i) {
            if (args[i] == u"-o") {
                if (i + 1 == args.size() || args[i + 1].isEmpty())
                    return usage(io, QStringLiteral("-o の後に書き出す運賃ファイルを指定してください"));
                if (!output.isEmpty())
                    return usage(io, QStringLiteral("-o は一度だけ指定してください"));
                output = args[++i];
            } else if (input.isEmpty() && !args[i].startsWith(u'-')) {
                input = args[i];
            } else {
                return usage(io, unexpected(args[i]));
            }
        }
        if (input.isEmpty() || output.isEmpty())
            return usage(io, QStringLiteral("build には CSV ファイルと -o FILE を指定してください"));
        return build(input, output, io);
    }
    if (command == u"gtfs-list") {
        if (args.size() != 2 || args[1].startsWith(u'-'))
            return usage(io, args.size() > 2 ? unexpected(args[2])
                             : args.size() == 2
                                 ? unexpected(args[1])
                                 : QStringLiteral("gtfs-list にはフィード（フォルダか .zip）を 1 つ指定して"
                                                  "ください"));
        return gtfsList(args[1], io.out, io.err);
    }
    if (command == u"gtfs-import")
        return gtfsImportCommand(args, io);
    return usage(
        io, QStringLiteral("%1 というコマンドはありません（dump、build、check、gtfs-list、gtfs-import）").arg(command));
}

} // namespace mirtos::hy3
