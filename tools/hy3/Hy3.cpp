#include "Hy3.h"

#include "Gtfs.h"

#include "base/Cp932.h"
#include "base/Csv.h"
#include "base/Paths.h"
#include "base/SafeFile.h"
#include "farefile/FareFile.h"
#include "farefile/FareKind.h"
#include "farefile/TripTimes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>

namespace mirtos::hy3 {

namespace {

constexpr int kCsvFields = 2 + kFareColumns;

const char kHelp[] = R"(使い方: hy3 コマンド ...

mirtos の運賃表示器の運賃ファイル（.hy3）を作り、確かめます。

コマンド:
  hy3 dump FILE [--kinds]  FILE の行を UTF-8 の CSV で表示します: 見出し行の後に、
                           停留所名, 整理券番号, データ列 1〜150。--kinds では系統の
                           運賃ファイルをすべて（下の「運賃の種類」）一つの表にします:
                           最初の欄が種類（adult・child・ic・childIc）で、停留所ごとに
                           その系統にある種類の行が並びます
  hy3 build CSV [--kinds] -o FILE
                           その形の CSV（UTF-8 か Shift-JIS。最初の行の 2 番目の
                           欄が数でなければ見出し行とみなします）から FILE を書きます。
                           --kinds では dump --kinds の形の CSV から、FILE（<系統>.hy3）
                           と CSV にあるほかの種類のファイルを書きます。どの種類の行も
                           停留所名と整理券番号が adult と同じでなければ受け付けません。
                           CSV に行のない種類のファイルが隣にあれば、そのまま残して
                           「注:」で知らせます
  hy3 check FILE [--times TIMES]
                           FILE の問題をすべて行番号つきで報告します。FILE が大人・
                           現金のファイルなら隣のほかの種類のファイルも同じように調べ、
                           ほかの種類のファイルなら大人・現金のファイルと比べます。
                           時刻ファイル（TIMES、なければ大人・現金の FILE の隣の
                           <系統>times.csv。57.hy3 なら 57times.csv）があればそれも
                           調べます: 運賃ファイルの 1 行に 1 行ずつ、1〜N の順で、
                           着く時刻は出る時刻より後でなく、上の行の時刻より前の時刻が
                           ないこと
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
  hy3 gtfs-import FEED --all [--max-tickets N] [--merge] [--keep-platform]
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
                             names.csv    停留所名の英語・中国語・韓国語（見出し
                                          ja,en,zh-Hans,zh-Hant,ko の UTF-8 の表）。
                                          translations.txt の名前を、なければ部分の
                                          訳をつないで使い、英語のない停留所には読み
                                          から英語名を作ります（報告に「注:」）。
                                          ほかの系統の停留所の行は残します
                             imports.txt  系統番号ごとに、そのファイルを書いた路線
                             report.txt   報告（画面にも表示）: 欠けた・先で安く
                                          なる・食い違う運賃、短くした・変えた・
                                          表せない停留所名、打ち切った・まとめた
                                          整理券番号ごとに「警告:」か「注:」の行
  hy3 --help               この説明を表示します

運賃の種類:
  系統の大人・現金の運賃は <系統>.hy3 にあり、小児・現金、大人・IC、小児・IC の運賃は
  その隣の <系統>.<種類>.hy3 にあります（57.hy3 なら 57.child.hy3、57.ic.hy3、
  57.childIc.hy3。名前の大文字・小文字は問いません）。どれも .hy3 と同じ形で、大人・
  現金のファイルと同じ行（行数、停留所名、整理券番号）を持ちます。隣にファイルのない
  種類は、その系統にありません。check はほかの種類のファイルについて次を報告します:
    大人・現金のファイルがない、または行数・停留所名・整理券番号が違う: 問題
    同じ行・列で小児の運賃が大人の運賃より高い（小児・IC は大人・IC と、そのファイル
    がなければ大人・現金と比べます）: 「警告:」
    IC の運賃が同じ人の現金の運賃より高い: 「注:」。現金の運賃を 10 円単位に四捨五入
    する事業者では、1 円単位の IC の運賃の方が高い区間がありえます

gtfs-import のオプション:
  --route ROUTE_ID   routes.txt の route_id
  --all              フィードを一度読んで、すべての路線のすべての運行パターンを、
                     それぞれの系統番号で書き出します: 運行パターンが一つの路線は
                     --key の既定と同じ番号、二つ以上ある路線の各パターンと番号の
                     ない路線は、どれも使っていない 1 からの番号（gtfs-list の
                     「--all では系統 N」）。系統ごとのファイルは一つの路線のときと
                     同じで、ほかに routes.csv（UTF-8、見出し行つき: key,route_id,
                     pattern,route_short_name,route_long_name,first_stop,
                     last_stop,stops。系統番号、路線、パターン、略称、名前、始発
                     と終点の停留所、停留所数）と、全パターンの報告の report.txt
                     を書きます。端末では標準エラー出力に進み具合を出します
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
ファイル名で探し、同じ名前が二つあれば断ります。読むファイルは 1 つ 4 GB、
合計 8 GB（展開後）、1 レコード 64 KB まで、覚えておくのは 512 MB までです。zip の
項目で、圧縮された大きさの 200 倍（64 MB 未満は問いません）より大きく展開される
ものは zip 爆弾として断ります。

メッセージは標準エラー出力に「hy3: 」に続けて出します。

dump・build・check の終了コード:
  0  済み。check では問題なし
  1  データに問題がある（check: 運賃ファイルか時刻ファイル。「警告:」も問題に
     数え、「注:」は数えません）、または CSV を受け付けなかった（build）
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

// --- the kinds of fare: a route's fare files by the naming rule ---

constexpr std::size_t kindIndex(FareKind kind)
{
    return static_cast<std::size_t>(kind);
}

// A route's files by kind, in kFareKinds' order.
template <typename T> using ByKind = std::array<T, kFareKinds.size()>;

// The path of the file `name` in the folder of the file at `path`, written
// the way `path` writes its folder ("out/57.hy3" gives "out/57.child.hy3").
QString besidePath(const QString &path, const QString &name)
{
    return path.left(path.size() - QFileInfo(path).fileName().size()) + name;
}

// The file holding `kind`'s fares for route `key` beside the fare file at
// `path`, found as the program finds it (the exact name first, else without
// regard to case); empty when there is none.
QString kindFileBeside(const QString &path, const QString &key, FareKind kind)
{
    const FoundFile found = findFileNoCase(besidePath(path, QString()), fareKindFileName(key, kind));
    return found.path.isEmpty() ? QString() : besidePath(path, QFileInfo(found.path).fileName());
}

// "大人・現金の" but "大人・IC の": a label ending in a Latin letter is set
// apart from the particle that follows it.
QString labelWith(FareKind kind, const char16_t *particle)
{
    const QString label = fareKindLabel(kind);
    return label + (label.back().unicode() < 0x80 ? QStringLiteral(" ") : QString()) + QString::fromUtf16(particle);
}

// The kind's label and name, as messages about a CSV's kind column give it:
// "小児・現金（child）".
QString labelAndName(FareKind kind)
{
    return QStringLiteral("%1（%2）").arg(fareKindLabel(kind), fareKindName(kind));
}

// --- dump ---

QByteArray headerLine()
{
    QByteArray h = "StopName,TicketNo";
    for (int c = 1; c <= kFareColumns; ++c)
        h += ",C" + QByteArray::number(c);
    return h + '\n';
}

QByteArray csvLine(const FareRow &row)
{
    QByteArray line = csvField(row.StopName.toUtf8()) + ',' + QByteArray::number(row.TicketNo);
    for (const auto v : row.Cols)
        line += ',' + QByteArray::number(v);
    return line + '\n';
}

// The rows of the fare file at `path`, or the exit code that says why not.
int readFareRows(const QString &path, std::vector<FareRow> &rows, Output &io)
{
    QByteArray data;
    if (!readWhole(path, data, io))
        return kIoError;
    ParsedFareFile parsed = parseFareFile(data, 32767);
    if (parsed.error != FareFileError::None) {
        io.line(QStringLiteral("%1 は運賃ファイルとして読めません（詳しくは hy3 check で）").arg(path));
        return kProblems;
    }
    rows = std::move(parsed.rows);
    return kOk;
}

int dump(const QString &path, Output &io)
{
    std::vector<FareRow> rows;
    if (const int code = readFareRows(path, rows, io); code != kOk)
        return code;
    io.out += headerLine();
    for (const FareRow &row : rows)
        io.out += csvLine(row);
    return kOk;
}

// Every fare file of the route `path` belongs to, in one table: a kind
// column first, and each stop's rows of every kind the route has together.
int dumpKinds(const QString &path, Output &io)
{
    const QString fileName = QFileInfo(path).fileName();
    const std::optional<FareFileName> name = parseFareFileName(fileName);
    if (!name)
        return usage(io, QStringLiteral("--kinds には <系統>.hy3 か <系統>.<種類>.hy3 の名前の運賃ファイルを"
                                        "指定してください（%1 は運賃ファイルの名前ではありません）")
                             .arg(fileName));
    std::vector<std::pair<FareKind, std::vector<FareRow>>> files;
    QString adultPath;
    for (const FareKind kind : kFareKinds) {
        const QString kindPath = kind == name->kind ? path : kindFileBeside(path, name->key, kind);
        if (kindPath.isEmpty()) {
            if (kind != FareKind::Adult)
                continue;
            io.line(QStringLiteral("大人・現金の運賃ファイル %1 がありません")
                        .arg(besidePath(path, fareKindFileName(name->key, FareKind::Adult))));
            return kIoError;
        }
        std::vector<FareRow> rows;
        if (const int code = readFareRows(kindPath, rows, io); code != kOk)
            return code;
        if (kind == FareKind::Adult)
            adultPath = kindPath;
        else if (!companionMismatches(files.front().second, rows).empty()) {
            io.line(QStringLiteral("%1 の行が大人・現金の %2 と違います（詳しくは hy3 check で）")
                        .arg(kindPath, adultPath));
            return kProblems;
        }
        files.emplace_back(kind, std::move(rows));
    }
    io.out += "Kind," + headerLine();
    for (std::size_t r = 0; r < files.front().second.size(); ++r)
        for (const auto &[kind, rows] : files)
            io.out += fareKindName(kind).toLatin1() + ',' + csvLine(rows[r]);
    return kOk;
}

// --- build ---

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

// The rows of a build CSV by kind, each with the line it was read from.
struct CsvFares {
    ByKind<std::vector<FareRow>> rows;
    ByKind<std::vector<int>> lines;
};

// Reads a build CSV: a stop name, a ticket number and 150 columns a line,
// after a kind when `kinds` (every row is adult otherwise). Each problem is
// reported with its line (messages name `csvPath`); true when there was
// none.
bool readFareCsv(const QByteArray &data, const QString &csvPath, bool kinds, CsvFares &fares, Output &io)
{
    const Decoded text = detectEncoding(data);
    const CsvResult csv = parseCsv(text.body);
    if (!csv.error.isEmpty()) {
        io.line(QStringLiteral("%1:%2: CSV として読めません（%3）")
                    .arg(csvPath, QString::number(csv.errorLine), csv.error));
        return false;
    }

    int failures = 0;
    const auto fail = [&](int line, const QString &what) {
        io.line(QStringLiteral("%1:%2: %3").arg(csvPath, QString::number(line), what));
        ++failures;
    };
    const int first = kinds ? 1 : 0; // the field of the stop name
    bool firstRecord = true;
    for (const CsvRecord &rec : csv.records) {
        const bool header = firstRecord && (kinds ? (rec.fields.size() < 3 || !parseInt16(rec.fields[2])) &&
                                                        !fareKindFromName(QString::fromUtf8(rec.fields[0]))
                                                  : rec.fields.size() < 2 || !parseInt16(rec.fields[1]));
        firstRecord = false;
        if (header) {
            if (!kinds && rec.fields.size() > 2 && rec.fields[0].trimmed().compare("Kind", Qt::CaseInsensitive) == 0) {
                fail(rec.line, QStringLiteral("見出しが Kind で始まっています（種類の欄のある CSV は hy3 build "
                                              "--kinds で読みます）"));
                break;
            }
            continue;
        }
        if (rec.fields.size() != kCsvFields + first) {
            fail(rec.line, kinds ? QStringLiteral("欄が %1 個あります（種類・停留所名・整理券番号・150 列の %2 "
                                                  "個のはずです）")
                                       .arg(rec.fields.size())
                                       .arg(kCsvFields + first)
                                 : QStringLiteral("欄が %1 個あります（停留所名・整理券番号・150 列の %2 個のはず"
                                                  "です）")
                                       .arg(rec.fields.size())
                                       .arg(kCsvFields));
            continue;
        }
        FareKind kind = FareKind::Adult;
        if (kinds) {
            const QString kindText = QString::fromUtf8(rec.fields[0]).trimmed();
            const std::optional<FareKind> named = fareKindFromName(kindText);
            if (!named) {
                fail(rec.line, QStringLiteral("1 番目の欄（種類）の「%1」は adult・child・ic・childIc のどれでも"
                                              "ありません")
                                   .arg(kindText));
                continue;
            }
            kind = *named;
        }
        FareRow row;
        bool nameOk = true;
        const QByteArray &stopName = rec.fields[first];
        row.StopName = text.utf8 ? QString::fromUtf8(stopName) : fromCp932(stopName, &nameOk);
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
            const auto v = parseInt16(rec.fields[first + f]);
            if (!v) {
                fail(rec.line, QStringLiteral("%1 番目の欄（%2）の「%3」が -32768〜32767 の整数ではありません")
                                   .arg(QString::number(first + f + 1),
                                        f == 1 ? QStringLiteral("整理券番号") : QStringLiteral("列 %1").arg(f - 1),
                                        QString::fromUtf8(rec.fields[first + f])));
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
        std::vector<FareRow> &rows = fares.rows[kindIndex(kind)];
        if (static_cast<int>(rows.size()) == kFareTableRows) {
            fail(rec.line,
                 (kinds ? labelAndName(kind) + QStringLiteral("の行が ") : QString()) +
                     QStringLiteral("%1 行を超えています（表示器が持てる停留所は %1 まで）").arg(kFareTableRows));
            break;
        }
        rows.push_back(std::move(row));
        fares.lines[kindIndex(kind)].push_back(rec.line);
    }
    if (failures == 0 && std::all_of(fares.rows.begin(), fares.rows.end(), [](const auto &r) { return r.empty(); })) {
        io.line(QStringLiteral("%1: 行がありません（運賃ファイルには停留所が 1 つ以上要ります）").arg(csvPath));
        return false;
    }
    return failures == 0;
}

// The fare file image of a build CSV's bytes; messages name `csvPath`.
int buildImage(const QByteArray &data, const QString &csvPath, QByteArray &image, Output &io)
{
    CsvFares fares;
    if (!readFareCsv(data, csvPath, false, fares, io))
        return kProblems;
    const auto written = serializeFareFile(fares.rows[kindIndex(FareKind::Adult)]);
    if (!written) {
        io.line(QStringLiteral("内部エラー: 行を書き出せません"));
        return kProblems;
    }
    image = *written;
    return kOk;
}

// The fare file images of a CSV with a kind column, by kind (none for a kind
// without rows), once every kind's rows are the adult rows.
int buildKindImages(const QByteArray &data, const QString &csvPath, ByKind<std::optional<QByteArray>> &images,
                    Output &io)
{
    CsvFares fares;
    if (!readFareCsv(data, csvPath, true, fares, io))
        return kProblems;
    const std::vector<FareRow> &adult = fares.rows[kindIndex(FareKind::Adult)];
    const std::vector<int> &adultLines = fares.lines[kindIndex(FareKind::Adult)];
    if (adult.empty()) {
        io.line(QStringLiteral("%1: %2の行がありません（ほかの種類の行は、その行と同じ停留所名と整理券番号で"
                               "書きます）")
                    .arg(csvPath, labelAndName(FareKind::Adult)));
        return kProblems;
    }
    // Every mismatch, at the line of the companion's row (for a row count,
    // the first row left without a partner), in the order of the lines.
    std::vector<std::pair<int, QString>> mismatches;
    for (const FareKind kind : kFareKinds) {
        const std::vector<FareRow> &rows = fares.rows[kindIndex(kind)];
        const std::vector<int> &lines = fares.lines[kindIndex(kind)];
        if (kind == FareKind::Adult || rows.empty())
            continue;
        for (const CompanionMismatch &m : companionMismatches(adult, rows)) {
            const int line = m.row > 0                    ? lines[static_cast<std::size_t>(m.row - 1)]
                             : rows.size() > adult.size() ? lines[adult.size()]
                                                          : adultLines[rows.size()];
            mismatches.emplace_back(line, labelAndName(kind) + QStringLiteral("の行: ") + m.what);
        }
    }
    std::stable_sort(mismatches.begin(), mismatches.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[line, what] : mismatches)
        io.line(QStringLiteral("%1:%2: %3").arg(csvPath, QString::number(line), what));
    if (!mismatches.empty())
        return kProblems;
    for (const FareKind kind : kFareKinds) {
        const std::vector<FareRow> &rows = fares.rows[kindIndex(kind)];
        if (rows.empty())
            continue;
        images[kindIndex(kind)] = serializeFareFile(rows);
        if (!images[kindIndex(kind)]) {
            io.line(QStringLiteral("内部エラー: 行を書き出せません"));
            return kProblems;
        }
    }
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

// Builds the adult file `outPath` and its companions, all or none, from a
// CSV with a kind column. A companion already beside it, under any case of
// its name, is replaced in place; one of a kind the CSV has no rows of is
// left as it is, with a note.
int buildKinds(const QString &csvPath, const QString &outPath, const FareFileName &name, Output &io)
{
    QByteArray data;
    if (!readWhole(csvPath, data, io))
        return kIoError;
    ByKind<std::optional<QByteArray>> images;
    if (const int code = buildKindImages(data, csvPath, images, io); code != kOk)
        return code;
    std::vector<FileToWrite> writes;
    QStringList leftAlone;
    for (const FareKind kind : kFareKinds) {
        const QString existing = kind == FareKind::Adult ? outPath : kindFileBeside(outPath, name.key, kind);
        const std::optional<QByteArray> &image = images[kindIndex(kind)];
        if (image)
            writes.push_back(
                {existing.isEmpty() ? besidePath(outPath, fareKindFileName(name.key, kind)) : existing, *image});
        else if (!existing.isEmpty())
            leftAlone += QStringLiteral("注: %1（%2）は CSV に行のない種類のファイルなので、そのまま残しています")
                             .arg(existing, fareKindLabel(kind));
    }
    QStringList written;
    const WriteResult r = writeFilesSafely(writes, &written);
    if (!r) {
        QString failed = QStringLiteral("%1 に書き込めません（%2）").arg(r.path, r.error);
        if (!written.isEmpty())
            failed += QStringLiteral("。書けたのは %1 だけで、ほかのファイルは前のままです")
                          .arg(written.join(QStringLiteral("、")));
        io.line(failed);
        return kIoError;
    }
    for (const QString &note : leftAlone)
        io.line(note);
    return kOk;
}

// --- check ---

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

// What check finds in one fare file, a line each: "hy3: <path>: ", the row
// when there is one, then the finding. Errors and warnings are problems;
// notes are not.
class FileReport {
public:
    FileReport(const QString &path, Output &io) : path_(path), io_(io) {}

    void error(int row, const QString &what)
    {
        say(row, what);
        ++problems_;
    }
    void warning(int row, const QString &what)
    {
        say(row, QStringLiteral("警告: ") + what);
        ++problems_;
    }
    void note(int row, const QString &what) { say(row, QStringLiteral("注: ") + what); }
    int problems() const { return problems_; }

    // "<path>: N 行、問題なし" on standard output, when it is so.
    void sayWhenClean(std::size_t rows)
    {
        if (problems_ == 0)
            io_.out += QStringLiteral("%1: %2 行、問題なし\n").arg(path_, QString::number(rows)).toUtf8();
    }

private:
    void say(int row, const QString &what)
    {
        if (row > 0)
            io_.line(QStringLiteral("%1: %2 行目: %3").arg(path_, QString::number(row), what));
        else
            io_.line(QStringLiteral("%1: %2").arg(path_, what));
    }

    QString path_;
    Output &io_;
    int problems_ = 0;
};

// Checks a fare file image on its own, as every fare file is checked.
ParsedFareFile checkFareImage(const QByteArray &data, FileReport &report)
{
    ParsedFareFile parsed = parseFareFile(data, 32767);
    switch (parsed.error) {
    case FareFileError::NoCount:
        report.error(0, QStringLiteral("ファイルが %1 バイトしかなく、2 バイトの行数に足りません").arg(data.size()));
        break;
    case FareFileError::BadCount: report.error(0, QStringLiteral("行数 %1 が負です").arg(*parsed.count)); break;
    case FareFileError::Truncated:
        report.error(parsed.errorRow,
                     QStringLiteral("データがこの行の途中で終わっています（行数は %1 行）").arg(*parsed.count));
        break;
    case FareFileError::TooManyRows: // cannot happen with this limit
    case FareFileError::None: break;
    }
    if (parsed.count && *parsed.count == 0)
        report.error(0, QStringLiteral("行数が 0 です（表示器は停留所のない路線を受け付けません）"));
    if (parsed.count && *parsed.count > kFareTableRows)
        report.error(
            0, QStringLiteral("行数 %1 が表示器の上限の %2 を超えています").arg(*parsed.count).arg(kFareTableRows));
    if (parsed.count && *parsed.count == 1)
        report.error(
            0, QStringLiteral("行が 1 行しかありません（表示器が受け付ける区間は 1〜N−1 なので、一つもありません）"));
    if (parsed.error == FareFileError::None && parsed.trailingBytes > 0)
        report.error(0, QStringLiteral("最後の行の後に %1 バイト余っています").arg(parsed.trailingBytes));

    auto badName = parsed.badNameRows.begin();
    int previousTicket = 0;
    int r = 0;
    for (const FareRow &row : parsed.rows) {
        ++r;
        if (badName != parsed.badNameRows.end() && *badName == r) {
            report.error(r, QStringLiteral("停留所名が Shift-JIS として正しくありません"));
            ++badName;
        }
        if (row.TicketNo < 0 || row.TicketNo > kFareCells) {
            report.error(r, QStringLiteral("整理券番号 %1 が 0〜%2 の外です").arg(row.TicketNo).arg(kFareCells));
        } else {
            if (row.TicketNo < previousTicket)
                report.error(r, QStringLiteral("整理券番号 %1 が前の行の %2 より小さくなっています")
                                    .arg(row.TicketNo)
                                    .arg(previousTicket));
            previousTicket = qMax<int>(previousTicket, row.TicketNo);
        }
        for (int c = 1; c <= kFareCells; ++c)
            if (row.col(c) < -1)
                report.error(
                    r, QStringLiteral("列 %1: 運賃 %2 が負です（負の値は、まだ発行していない番号を表す -1 だけです）")
                           .arg(c)
                           .arg(row.col(c)));
    }
    return parsed;
}

// A fare cell where one kind charges more than another: row (1-based),
// cell (1 to 40) and the two fares.
struct HigherFare {
    int row = 0;
    int cell = 0;
    int fare = 0;
    int other = 0;
};

// The cells where `fares` is above `other`, both rows of the same count;
// a cell with no fare in either (-1, a ticket not issued yet) is no fare to
// compare.
std::vector<HigherFare> higherFares(const std::vector<FareRow> &fares, const std::vector<FareRow> &other)
{
    std::vector<HigherFare> found;
    for (std::size_t i = 0; i < fares.size(); ++i)
        for (int c = 1; c <= kFareCells; ++c) {
            const int fare = fares[i].col(c);
            const int base = other[i].col(c);
            if (fare >= 0 && base >= 0 && fare > base)
                found.push_back({static_cast<int>(i) + 1, c, fare, base});
        }
    return found;
}

// One of a route's fare files, as check has read it.
struct RouteFile {
    QString path;                       // empty: the route has no file of the kind
    std::optional<ParsedFareFile> read; // empty: not read, or it could not be
};

// Checks the companion `kind` against the route's other files: the adult
// file's rows first, then, when they are the same, its fares: a child fare
// above the adult fare is a warning; an IC fare above the same rider's cash
// fare is one note for the file (cash fares rounded to the nearest 10 yen
// can come out below an IC fare kept to the yen).
void checkCompanion(FareKind kind, const ByKind<RouteFile> &route, FileReport &report)
{
    const RouteFile &adultFile = route[kindIndex(FareKind::Adult)];
    const ParsedFareFile &own = *route[kindIndex(kind)].read;
    if (!adultFile.read || adultFile.read->error != FareFileError::None || own.error != FareFileError::None)
        return;
    const std::vector<FareRow> &adult = adultFile.read->rows;
    const std::vector<CompanionMismatch> mismatches = companionMismatches(adult, own.rows);
    for (const CompanionMismatch &m : mismatches)
        report.error(m.row, m.what);
    if (!mismatches.empty())
        return;
    // The rows of another kind, when they are the adult rows too; nothing
    // when the route has no such file or it cannot be compared.
    const auto alike = [&](FareKind other) -> const std::vector<FareRow> * {
        const RouteFile &f = route[kindIndex(other)];
        return f.read && f.read->error == FareFileError::None && companionMismatches(adult, f.read->rows).empty()
                   ? &f.read->rows
                   : nullptr;
    };

    if (isChildKind(kind)) {
        // Without an adult IC file adults pay the cash fare by card as well.
        const FareKind adultKind = kind == FareKind::ChildIc && !route[kindIndex(FareKind::Ic)].path.isEmpty()
                                       ? FareKind::Ic
                                       : FareKind::Adult;
        if (const std::vector<FareRow> *base = alike(adultKind)) {
            const std::vector<HigherFare> found = higherFares(own.rows, *base);
            for (auto it = found.begin(); it != found.end();) {
                const int row = it->row;
                QStringList cells;
                for (; it != found.end() && it->row == row; ++it)
                    cells += QStringLiteral("列 %1 が %2（%3 %4）")
                                 .arg(QString::number(it->cell), QString::number(it->fare), labelWith(adultKind, u"は"),
                                      QString::number(it->other));
                report.warning(row, QStringLiteral("%1運賃が%2高くなっています: %3")
                                        .arg(labelWith(kind, u"の"), labelWith(adultKind, u"より"),
                                             cells.join(QStringLiteral("、"))));
            }
        }
    }
    if (isIcKind(kind)) {
        const FareKind cashKind = kind == FareKind::Ic ? FareKind::Adult : FareKind::Child;
        if (const std::vector<FareRow> *cash = alike(cashKind)) {
            const std::vector<HigherFare> found = higherFares(own.rows, *cash);
            if (!found.empty())
                report.note(0,
                            QStringLiteral("%1運賃が%2運賃より高いところが %3 か所あります（最初は %4 行目の列 %5 で "
                                           "%6、%7 %8）。現金の運賃を 10 円単位に四捨五入する事業者ではありうるので、"
                                           "問題とはしません")
                                .arg(labelWith(kind, u"の"), labelWith(cashKind, u"の"), QString::number(found.size()),
                                     QString::number(found.front().row), QString::number(found.front().cell),
                                     QString::number(found.front().fare), labelWith(cashKind, u"は"),
                                     QString::number(found.front().other)));
        }
    }
}

// Checks the fare file at `path`. When its name is a route's adult file's,
// every companion beside it is checked as well, on its own and against the
// adult file; when it is a companion's, it is checked against the route's
// other files.
int check(const QString &path, const QString &givenTimes, Output &io)
{
    QByteArray data;
    if (!readWhole(path, data, io))
        return kIoError;
    const std::optional<FareFileName> name = parseFareFileName(QFileInfo(path).fileName());
    const FareKind own = name ? name->kind : FareKind::Adult;
    ByKind<RouteFile> route;
    if (name)
        for (const FareKind kind : kFareKinds)
            route[kindIndex(kind)].path = kind == own ? path : kindFileBeside(path, name->key, kind);
    int problems = 0;
    bool ioFailed = false;
    const auto readQuietly = [&](FareKind kind) {
        RouteFile &f = route[kindIndex(kind)];
        QByteArray bytes;
        if (!f.path.isEmpty() && readWhole(f.path, bytes, io))
            f.read = parseFareFile(bytes, 32767);
        else if (!f.path.isEmpty())
            ioFailed = true;
    };

    FileReport report(path, io);
    RouteFile &ownFile = route[kindIndex(own)];
    ownFile.path = path;
    ownFile.read = checkFareImage(data, report);
    if (own != FareKind::Adult) {
        // The files its fares are compared with: the adult file's, and for
        // child IC fares the adult IC and the child cash files'.
        readQuietly(FareKind::Adult);
        if (own == FareKind::ChildIc) {
            readQuietly(FareKind::Ic);
            readQuietly(FareKind::Child);
        }
        const RouteFile &adult = route[kindIndex(FareKind::Adult)];
        const QString adultName = fareKindFileName(name->key, FareKind::Adult);
        if (adult.path.isEmpty())
            report.error(0, QStringLiteral("大人・現金の運賃ファイル %1 が隣にありません（ほかの種類の運賃は、その"
                                           "ファイルの行に合わせて使います）")
                                .arg(adultName));
        else if (adult.read && adult.read->error != FareFileError::None)
            report.error(0, QStringLiteral("大人・現金の %1 を最後まで読めないので、行を比べていません（詳しくは "
                                           "hy3 check %1 で）")
                                .arg(adult.path));
        checkCompanion(own, route, report);
    }
    report.sayWhenClean(ownFile.read->rows.size());
    problems += report.problems();

    if (name && own == FareKind::Adult)
        for (const FareKind kind : kFareKinds) {
            RouteFile &companion = route[kindIndex(kind)];
            if (kind == FareKind::Adult || companion.path.isEmpty())
                continue;
            QByteArray bytes;
            if (!readWhole(companion.path, bytes, io)) {
                ioFailed = true;
                continue;
            }
            FileReport companionReport(companion.path, io);
            companion.read = checkFareImage(bytes, companionReport);
            checkCompanion(kind, route, companionReport);
            companionReport.sayWhenClean(companion.read->rows.size());
            problems += companionReport.problems();
        }

    // A route's times go with its adult file; a companion's check reads a
    // times file only when it is named.
    const QString timesPath = givenTimes.isEmpty() ? timesBeside(path) : givenTimes;
    const bool timesToCheck = !givenTimes.isEmpty() || (own == FareKind::Adult && QFileInfo::exists(timesPath));
    const ParsedFareFile &parsed = *ownFile.read;
    if (timesToCheck &&
        !checkTimes(timesPath, parsed.error == FareFileError::None ? static_cast<int>(parsed.rows.size()) : -1, io))
        ++problems;
    if (ioFailed)
        return kIoError;
    return problems == 0 ? kOk : kProblems;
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
        if (a == u"--all") {
            o.all = true;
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
    if (o.all && (!o.routeId.isEmpty() || !o.patternId.isEmpty() || !o.tripId.isEmpty() || o.key >= 0))
        return usage(io, QStringLiteral("--all には --route・--pattern・--trip・--key を付けられません"));
    if (o.routeId.isEmpty() && !o.all)
        return usage(io, QStringLiteral("gtfs-import には --route ROUTE_ID か --all を指定してください（路線は hy3 "
                                        "gtfs-list で一覧できます）"));
    if (o.outDir.isEmpty())
        return usage(io, QStringLiteral("gtfs-import には書き出すフォルダを -o DIR で指定してください"));
    if (!o.patternId.isEmpty() && !o.tripId.isEmpty())
        return usage(io, QStringLiteral("--pattern と --trip はどちらか一つだけ指定してください"));
    // Progress only where someone watches: a terminal, not a log or a pipe.
    if (o.all && ::isatty(STDERR_FILENO))
        o.progress = [](int done, int total) {
            std::fprintf(stderr, "\rhy3: 運行パターンを書いています %d / %d%s", done, total, done == total ? "\n" : "");
            std::fflush(stderr);
        };
    return gtfsImport(o, io.out, io.err);
}

} // namespace

int buildFareImage(const QByteArray &csv, const QString &name, QByteArray &image, QByteArray &err)
{
    QByteArray unused;
    Output io{unused, err};
    return buildImage(csv, name, image, io);
}

int buildFareKindImages(const QByteArray &csv, const QString &name, std::array<QByteArray, 4> &images, QByteArray &err)
{
    static_assert(kFareKinds.size() == 4);
    QByteArray unused;
    Output io{unused, err};
    ByKind<std::optional<QByteArray>> built;
    const int code = buildKindImages(csv, name, built, io);
    for (std::size_t k = 0; k < images.size(); ++k)
        images[k] = code == kOk && built[k] ? *built[k] : QByteArray();
    return code;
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
        QString fare;
        bool kinds = false;
        for (qsizetype i = 1; i < args.size(); ++i) {
            if (args[i] == u"--kinds") {
                if (kinds)
                    return usage(io, QStringLiteral("--kinds は一度だけ指定してください"));
                kinds = true;
            } else if (fare.isEmpty() && !args[i].startsWith(u'-')) {
                fare = args[i];
            } else {
                return usage(io, unexpected(args[i]));
            }
        }
        if (fare.isEmpty())
            return usage(io, QStringLiteral("dump には運賃ファイルを 1 つ指定してください"));
        return kinds ? dumpKinds(fare, io) : dump(fare, io);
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
        bool kinds = false;
        for (qsizetype i = 1; i < args.size(); ++i) {
            if (args[i] == u"--kinds") {
                if (kinds)
                    return usage(io, QStringLiteral("--kinds は一度だけ指定してください"));
                kinds = true;
            } else if (args[i] == u"-o") {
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
        if (!kinds)
            return build(input, output, io);
        const QString outName = QFileInfo(output).fileName();
        const std::optional<FareFileName> name = parseFareFileName(outName);
        if (!name || name->kind != FareKind::Adult)
            return usage(io, QStringLiteral("--kinds では -o に大人・現金の運賃ファイル（<系統>.hy3）を指定して"
                                            "ください（%1 は使えません）")
                                 .arg(outName));
        return buildKinds(input, output, *name, io);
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
