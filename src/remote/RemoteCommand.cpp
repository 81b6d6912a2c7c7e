// The API's JSON forms: the state sent out and the commands taken in. A
// command is read strictly: every field it names must be one its form
// knows, of the right type and range, so that a typing mistake is told
// rather than run as something else.
#include "remote/RemoteHost.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace mirtos {

namespace {

QString driveName(RemoteState::Drive drive)
{
    switch (drive) {
    case RemoteState::Drive::Playing: return QStringLiteral("playing");
    case RemoteState::Drive::Paused: return QStringLiteral("paused");
    case RemoteState::Drive::Stopped: break;
    }
    return QStringLiteral("stopped");
}

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// A whole number in [low, high], as a JSON number; nullopt otherwise.
std::optional<int> wholeIn(const QJsonValue &value, int low, int high)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || d < low || d > high)
        return std::nullopt;
    return static_cast<int>(d);
}

// The route key: 1 to 5 digits as a string, or a whole number, 1..99999.
std::optional<int> routeKey(const QJsonValue &value)
{
    if (value.isString()) {
        const QString text = value.toString();
        if (text.isEmpty() || text.size() > 5)
            return std::nullopt;
        int key = 0;
        for (const QChar c : text) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            key = key * 10 + (c.unicode() - u'0');
        }
        return key >= 1 ? std::optional<int>(key) : std::nullopt;
    }
    return wholeIn(value, 1, 99999);
}

// Reads a form's own fields into the command's arguments.
using Reader = bool (*)(const QJsonObject &, CommandArgs &, QString *);

bool readNothing(const QJsonObject &, CommandArgs &, QString *)
{
    return true;
}

bool readRoute(const QJsonObject &o, CommandArgs &args, QString *error)
{
    const QJsonValue route = o.value(QStringLiteral("route"));
    if (route.isUndefined())
        return fail(error, QStringLiteral("「route」がありません（系統番号 1〜99999）"));
    const std::optional<int> key = routeKey(route);
    if (!key)
        return fail(error, QStringLiteral("「route」は 1〜99999 の系統番号（数字 5 桁まで）にしてください"));
    args.route = QString::number(*key);
    args.section = QStringLiteral("1");
    const QJsonValue section = o.value(QStringLiteral("section"));
    if (!section.isUndefined()) {
        const std::optional<int> s = wholeIn(section, 1, 999);
        if (!s)
            return fail(error, QStringLiteral("「section」は 1〜999 の整数にしてください"));
        args.section = QString::number(*s);
    }
    return true;
}

bool readOn(const QJsonObject &o, bool required, CommandArgs &args, QString *error)
{
    const QJsonValue value = o.value(QStringLiteral("on"));
    if (value.isUndefined())
        return !required || fail(error, QStringLiteral("「on」がありません（true か false）"));
    if (!value.isBool())
        return fail(error, QStringLiteral("「on」は true か false にしてください"));
    args.on = value.toBool();
    return true;
}

bool readOnIfGiven(const QJsonObject &o, CommandArgs &args, QString *error)
{
    return readOn(o, false, args, error);
}

bool readOnGiven(const QJsonObject &o, CommandArgs &args, QString *error)
{
    return readOn(o, true, args, error);
}

bool readSpeed(const QJsonObject &o, CommandArgs &args, QString *error)
{
    const std::optional<int> speed = wholeIn(o.value(QStringLiteral("speed")), 1, 60);
    for (const int factor : TripDrive::kSpeeds)
        if (speed == factor) {
            args.value = factor;
            return true;
        }
    return fail(error, QStringLiteral("「speed」は 1、2、5、10、30、60 のどれかにしてください"));
}

bool readInterval(const QJsonObject &o, CommandArgs &args, QString *error)
{
    const std::optional<int> seconds = wholeIn(o.value(QStringLiteral("seconds")), 1, 3600);
    if (!seconds)
        return fail(error, QStringLiteral("「seconds」は 1〜3600 の整数にしてください"));
    args.value = *seconds;
    return true;
}

bool readRow(const QJsonObject &o, CommandArgs &args, QString *error)
{
    const std::optional<int> row = wholeIn(o.value(QStringLiteral("row")), 1, 301);
    if (!row)
        return fail(error, QStringLiteral("「row」は 1〜301 の停留所の番号にしてください"));
    args.value = *row - 1;
    return true;
}

bool readZoom(const QJsonObject &o, CommandArgs &args, QString *error)
{
    const QJsonValue zoom = o.value(QStringLiteral("zoom"));
    if (zoom == QJsonValue(QStringLiteral("fit"))) {
        args.zoom = 0;
        return true;
    }
    const double z = zoom.isDouble() ? zoom.toDouble() : 0;
    if (!std::isfinite(z) || z < 1 || z > 8)
        return fail(error, QStringLiteral("「zoom」は 1〜8 の数か \"fit\" にしてください"));
    args.zoom = z;
    return true;
}

bool readChroma(const QJsonObject &o, CommandArgs &args, QString *error)
{
    const QJsonValue chroma = o.value(QStringLiteral("chroma"));
    if (chroma.isUndefined())
        return true;
    const QString text = chroma.toString();
    if (!chroma.isString() || text.size() != 7 || !text.startsWith(u'#') || !QColor::isValidColorName(text))
        return fail(error, QStringLiteral("「chroma」は \"#RRGGBB\" の形の色にしてください"));
    args.colour = QColor::fromString(text);
    return true;
}

// A kind's name exactly as the API writes it.
std::optional<FareKind> kindNamed(const QJsonValue &value)
{
    const std::optional<FareKind> kind = value.isString() ? fareKindFromName(value.toString()) : std::nullopt;
    if (kind && fareKindName(*kind) == value.toString())
        return kind;
    return std::nullopt;
}

QString kindChoices()
{
    QStringList names;
    for (const FareKind kind : kFareKinds)
        names << QStringLiteral("\"%1\"").arg(fareKindName(kind));
    return names.join(QStringLiteral("、"));
}

bool readFareKind(const QJsonObject &o, CommandArgs &args, QString *error)
{
    const std::optional<FareKind> kind = kindNamed(o.value(QStringLiteral("kind")));
    if (!kind)
        return fail(error, QStringLiteral("「kind」は %1 のどれかにしてください").arg(kindChoices()));
    args.fareKind = *kind;
    return true;
}

bool readFareCycle(const QJsonObject &o, CommandArgs &args, QString *error)
{
    const QJsonValue cycle = o.value(QStringLiteral("cycle"));
    const QString wrong = QStringLiteral("「cycle」は %1 を 1 つから 4 つ並べた配列にしてください").arg(kindChoices());
    if (!cycle.isArray() || cycle.toArray().isEmpty() || cycle.toArray().size() > 4)
        return fail(error, wrong);
    for (const QJsonValue &item : cycle.toArray()) {
        const std::optional<FareKind> kind = kindNamed(item);
        if (!kind)
            return fail(error, wrong);
        if (std::find(args.fareCycle.begin(), args.fareCycle.end(), *kind) != args.fareCycle.end())
            return fail(error, QStringLiteral("「cycle」に「%1」が二度あります").arg(fareKindName(*kind)));
        args.fareCycle.push_back(*kind);
    }
    return true;
}

// A language's code exactly as the API writes it.
std::optional<Language> languageNamed(const QJsonValue &value)
{
    const std::optional<Language> language = value.isString() ? languageFromCode(value.toString()) : std::nullopt;
    if (language && languageCode(*language) == value.toString())
        return language;
    return std::nullopt;
}

QString languageChoices()
{
    QStringList codes;
    for (const Language language : kLanguages)
        codes << QStringLiteral("\"%1\"").arg(languageCode(language));
    return codes.join(QStringLiteral("、"));
}

// The seconds when given: whole, and left to the command's rule for their
// range.
bool readLanguageSeconds(const QJsonObject &o, CommandArgs &args, QString *error)
{
    const QJsonValue seconds = o.value(QStringLiteral("seconds"));
    if (seconds.isUndefined())
        return true;
    const std::optional<int> whole = wholeIn(seconds, 0, 3600);
    if (!whole)
        return fail(error, QStringLiteral("「seconds」は整数の秒数にしてください"));
    args.seconds = *whole;
    return true;
}

bool readLanguagesOn(const QJsonObject &o, CommandArgs &args, QString *error)
{
    const QJsonValue on = o.value(QStringLiteral("on"));
    const QString wrong = QStringLiteral("「on」は %1 を 1 つから 5 つ並べた配列にしてください").arg(languageChoices());
    if (!on.isArray() || on.toArray().isEmpty() || on.toArray().size() > qsizetype(kLanguageCount))
        return fail(error, wrong);
    for (const QJsonValue &item : on.toArray()) {
        const std::optional<Language> language = languageNamed(item);
        if (!language)
            return fail(error, wrong);
        if (std::find(args.languages.begin(), args.languages.end(), *language) != args.languages.end())
            return fail(error, QStringLiteral("「on」に「%1」が二度あります").arg(languageCode(*language)));
        args.languages.push_back(*language);
    }
    return readLanguageSeconds(o, args, error);
}

bool readLanguageToggle(const QJsonObject &o, CommandArgs &args, QString *error)
{
    const std::optional<Language> language = languageNamed(o.value(QStringLiteral("toggle")));
    if (!language)
        return fail(error, QStringLiteral("「toggle」は %1 のどれかにしてください").arg(languageChoices()));
    args.languageToggle = *language;
    return true;
}

bool readLanguageSecondsGiven(const QJsonObject &o, CommandArgs &args, QString *error)
{
    if (!o.contains(QStringLiteral("seconds")))
        return fail(error, QStringLiteral("「seconds」を付けてください"));
    return readLanguageSeconds(o, args, error);
}

struct Form {
    const char16_t *command;
    const char16_t *field; // chooses among the forms of one name; null for a name with one form
    const char16_t *word;  // the field's value, or null when it is the number `number`
    int number;
    CommandId id;
    int value;                              // given to the command as CommandArgs::value, where its form says so
    std::array<const char16_t *, 2> fields; // the other fields it takes; null past the last
    Reader read;
    const char16_t *doc;
    const char *example;
};

using I = CommandId;
constexpr int kNone = 0;

// Every form the API takes, each with its one-line description.
const std::vector<Form> &forms()
{
    static const std::vector<Form> table{
        {u"route",
         nullptr,
         nullptr,
         0,
         I::RouteSet,
         kNone,
         {u"route", u"section"},
         readRoute,
         u"`route` 1〜99999（文字列か数）、`section` 1〜999（省略すると "
         u"1）で系統設定する。キーパッドに入れて「リセット」を押すのと同じ",
         R"({"command":"route","route":"1","section":1})"},
        {u"step",
         u"direction",
         u"forward",
         0,
         I::StepForward,
         kNone,
         {},
         readNothing,
         u"データ送り",
         R"({"command":"step","direction":"forward"})"},
        {u"step",
         u"direction",
         u"back",
         0,
         I::StepBack,
         kNone,
         {},
         readNothing,
         u"データ戻し",
         R"({"command":"step","direction":"back"})"},
        {u"tape",
         u"action",
         u"next",
         0,
         I::TapeNext,
         kNone,
         {},
         readNothing,
         u"放送の「送り」",
         R"({"command":"tape","action":"next"})"},
        {u"tape",
         u"action",
         u"back",
         0,
         I::TapeBack,
         kNone,
         {},
         readNothing,
         u"放送の「戻し」",
         R"({"command":"tape","action":"back"})"},
        {u"tape",
         u"action",
         u"stop",
         0,
         I::TapeStop,
         kNone,
         {},
         readNothing,
         u"放送の「■」",
         R"({"command":"tape","action":"stop"})"},
        {u"blank",
         nullptr,
         nullptr,
         0,
         I::Blank,
         kNone,
         {u"on"},
         readOnIfGiven,
         u"表示消去。`on` は `true`・`false`（省略すると切り替え）",
         R"({"command":"blank","on":true})"},
        {u"lateNight",
         nullptr,
         nullptr,
         0,
         I::LateNight,
         kNone,
         {u"on"},
         readOnGiven,
         u"深夜料金。`on` は `true`・`false`（必須）",
         R"({"command":"lateNight","on":true})"},
        {u"backlight",
         u"state",
         nullptr,
         0,
         I::BacklightOff,
         kNone,
         {},
         readNothing,
         u"バックライト OFF",
         R"({"command":"backlight","state":0})"},
        {u"backlight",
         u"state",
         nullptr,
         1,
         I::BacklightOn1,
         kNone,
         {},
         readNothing,
         u"バックライト ON1",
         R"({"command":"backlight","state":1})"},
        {u"backlight",
         u"state",
         nullptr,
         2,
         I::BacklightOn2,
         kNone,
         {},
         readNothing,
         u"バックライト ON2",
         R"({"command":"backlight","state":2})"},
        {u"drive",
         u"action",
         u"play",
         0,
         I::DrivePlay,
         kNone,
         {},
         readNothing,
         u"運行の「再生」",
         R"({"command":"drive","action":"play"})"},
        {u"drive",
         u"action",
         u"pause",
         0,
         I::DrivePause,
         kNone,
         {},
         readNothing,
         u"運行の「一時停止」",
         R"({"command":"drive","action":"pause"})"},
        {u"drive",
         u"action",
         u"stop",
         0,
         I::DriveStop,
         kNone,
         {},
         readNothing,
         u"運行の「停止」",
         R"({"command":"drive","action":"stop"})"},
        {u"drive",
         u"action",
         u"speed",
         0,
         I::DriveSpeed,
         kNone,
         {u"speed"},
         readSpeed,
         u"運行の速さ。`speed` は 1・2・5・10・30・60",
         R"({"command":"drive","action":"speed","speed":10})"},
        {u"drive",
         u"action",
         u"interval",
         0,
         I::DriveInterval,
         kNone,
         {u"seconds"},
         readInterval,
         u"時刻ファイルがないときの 1 停留所の秒数。`seconds` は 1〜3600",
         R"({"command":"drive","action":"interval","seconds":20})"},
        {u"drive",
         u"action",
         u"jump",
         0,
         I::DriveJump,
         kNone,
         {u"row"},
         readRow,
         u"運行の停留所のバーのように、`row` 番目（1 から）の停留所へ移る",
         R"({"command":"drive","action":"jump","row":5})"},
        {u"boardSize",
         nullptr,
         nullptr,
         0,
         I::BoardSize,
         kNone,
         {u"zoom"},
         readZoom,
         u"表示器の大きさ。`zoom` は 1〜8 倍か `\"fit\"`（画面に合わせる）",
         R"({"command":"boardSize","zoom":2})"},
        {u"fullScreen",
         nullptr,
         nullptr,
         0,
         I::BoardFullScreen,
         kNone,
         {u"on"},
         readOnIfGiven,
         u"表示器の全画面表示。`on` は `true`・`false`（省略すると切り替え）",
         R"({"command":"fullScreen","on":true})"},
        {u"background",
         u"background",
         u"face",
         0,
         I::BoardBackground,
         int(BoardScene::Background::Face),
         {},
         readNothing,
         u"表示器の角丸の外側を盤面の絵にする",
         R"({"command":"background","background":"face"})"},
        {u"background",
         u"background",
         u"chroma",
         0,
         I::BoardBackground,
         int(BoardScene::Background::Chroma),
         {u"chroma"},
         readChroma,
         u"角丸の外側をクロマキーにする。`chroma` は `\"#RRGGBB\"`（省略すると選んである色）",
         R"({"command":"background","background":"chroma","chroma":"#00FF00"})"},
        {u"background",
         u"background",
         u"transparent",
         0,
         I::BoardBackground,
         int(BoardScene::Background::Transparent),
         {},
         readNothing,
         u"角丸の外側を透明にする",
         R"({"command":"background","background":"transparent"})"},
        // The two forms of one name: the field given chooses.
        {u"fareKind",
         nullptr,
         nullptr,
         0,
         I::FareKind,
         kNone,
         {u"kind"},
         readFareKind,
         u"運賃表をその種類に固定する。`kind` は "
         u"`\"adult\"`（大人・現金）・`\"child\"`（小児・現金）・`\"ic\"`（大人・IC）・"
         u"`\"childIc\"`（小児・IC）。系統にない種類は断られる",
         R"({"command":"fareKind","kind":"child"})"},
        {u"fareKind",
         nullptr,
         nullptr,
         0,
         I::FareKind,
         kNone,
         {u"cycle"},
         readFareCycle,
         u"運賃表を `cycle` の種類に設定の秒数ずつ順に切り替える（系統にない種類は飛ばす）",
         R"({"command":"fareKind","cycle":["adult","child"]})"},
        {u"languages",
         nullptr,
         nullptr,
         0,
         I::Languages,
         kNone,
         {u"on", u"seconds"},
         readLanguagesOn,
         u"停留所名を `on` の言語で順に出す（`\"ja\"` 日本語・`\"en\"` 英語・`\"zh-Hans\"` "
         u"中国語（簡体字）・`\"zh-Hant\"` 中国語（繁体字）・`\"ko\"` 韓国語。`\"ja\"` はいつも入れる）。"
         u"`seconds` は 1 言語の秒数 1〜60（省略すると選んである秒数）。停留所に名前のない言語は飛ばす",
         R"({"command":"languages","on":["ja","en"],"seconds":5})"},
        {u"languages",
         nullptr,
         nullptr,
         0,
         I::Languages,
         kNone,
         {u"toggle"},
         readLanguageToggle,
         u"`toggle` の言語を入れる・切る（`\"ja\"` は切れない）",
         R"({"command":"languages","toggle":"en"})"},
        {u"languages",
         nullptr,
         nullptr,
         0,
         I::Languages,
         kNone,
         {u"seconds"},
         readLanguageSecondsGiven,
         u"1 言語の秒数だけを変える（1〜60）",
         R"({"command":"languages","seconds":8})"},
    };
    return table;
}

QJsonValue selectorOf(const Form &f)
{
    if (!f.field)
        return {};
    return f.word ? QJsonValue(QString::fromUtf16(f.word)) : QJsonValue(f.number);
}

// The values a name's selector takes, as a message shows them.
QString choices(const std::vector<const Form *> &named)
{
    QStringList shown;
    for (const Form *f : named) {
        if (f->word)
            shown << QStringLiteral("\"%1\"").arg(QString::fromUtf16(f->word));
        else
            shown << QStringLiteral("%1（%2）")
                         .arg(f->number)
                         .arg(f->number == 0 ? QStringLiteral("OFF") : QStringLiteral("ON%1").arg(f->number));
    }
    if (shown.size() == 2)
        return shown.join(QStringLiteral(" か ")) + QStringLiteral(" にしてください");
    // No space after a closing bracket.
    return shown.join(QStringLiteral("、")) + (named.front()->word ? QStringLiteral(" ") : QString()) +
           QStringLiteral("のどれかにしてください");
}

} // namespace

const std::vector<RemoteCommandForm> &remoteCommandForms()
{
    static const std::vector<RemoteCommandForm> all = [] {
        std::vector<RemoteCommandForm> out;
        for (const Form &f : forms()) {
            QStringList fields;
            for (const char16_t *field : f.fields)
                if (field)
                    fields << QString::fromUtf16(field);
            out.push_back({QString::fromUtf16(f.command), f.field ? QString::fromUtf16(f.field) : QString(),
                           selectorOf(f), f.id, fields, QString::fromUtf16(f.doc), QByteArray(f.example)});
        }
        return out;
    }();
    return all;
}

std::vector<CommandId> remoteCommandIds()
{
    std::vector<CommandId> ids;
    for (const Form &f : forms())
        if (std::find(ids.begin(), ids.end(), f.id) == ids.end())
            ids.push_back(f.id);
    return ids;
}

QString remoteCommandTable()
{
    QString table = QStringLiteral("| 本文 | 操作 |\n|---|---|\n");
    for (const Form &f : forms())
        table += QStringLiteral("| `%1` | %2 |\n").arg(QString::fromUtf8(f.example), QString::fromUtf16(f.doc));
    return table;
}

namespace {

QJsonArray namesOf(const std::vector<FareKind> &kinds)
{
    QJsonArray names;
    for (const FareKind kind : kinds)
        names.append(fareKindName(kind));
    return names;
}

} // namespace

QJsonObject toJson(const RemoteState &state)
{
    QJsonObject stopNames, languageEnabled;
    QJsonArray languages;
    for (const Language language : kLanguages) {
        const QString &name = state.stopNames[languageIndex(language)];
        if (!name.isEmpty())
            stopNames.insert(languageCode(language), name);
        languageEnabled.insert(languageCode(language), state.languageEnabled[languageIndex(language)]);
    }
    for (const Language language : state.languages)
        languages.append(languageCode(language));
    QJsonObject kindEnabled;
    for (const FareKind kind : kFareKinds)
        kindEnabled.insert(fareKindName(kind), state.fareKindEnabled[static_cast<std::size_t>(kind)]);
    QJsonArray fares;
    for (const QString &fare : state.fares)
        fares.append(fare);
    QJsonObject enabled, checked;
    for (const CommandId id : remoteCommandIds()) {
        const CommandStatus &status = state.commands[static_cast<std::size_t>(id)];
        enabled.insert(commandName(id), status.enabled);
        checked.insert(commandName(id), status.checked);
    }
    return QJsonObject{
        {QStringLiteral("route"), state.route},
        {QStringLiteral("section"), state.section},
        {QStringLiteral("row"), state.row},
        {QStringLiteral("rowCount"), state.rowCount},
        {QStringLiteral("stopName"), state.stopName},
        {QStringLiteral("fares"), fares},
        {QStringLiteral("lateNight"), state.lateNight},
        {QStringLiteral("blank"), state.blank},
        {QStringLiteral("backlight"), state.backlight},
        {QStringLiteral("announcementsLoaded"), state.announcementsLoaded},
        {QStringLiteral("announcement"), state.announcement},
        {QStringLiteral("drive"), driveName(state.drive)},
        {QStringLiteral("driveSpeed"), state.driveSpeed},
        {QStringLiteral("fareKind"), fareKindName(state.fareKind)},
        {QStringLiteral("fareKindLabel"), fareKindLabel(state.fareKind)},
        {QStringLiteral("fareKinds"), namesOf(state.fareKinds)},
        {QStringLiteral("fareCycle"), namesOf(state.fareCycle)},
        {QStringLiteral("fareFixed"), state.fareAlternates ? QString() : fareKindName(state.fareKind)},
        {QStringLiteral("fareCycleSeconds"), state.fareCycleSeconds},
        {QStringLiteral("fareKindEnabled"), kindEnabled},
        {QStringLiteral("stopNames"), stopNames},
        {QStringLiteral("language"), languageCode(state.language)},
        {QStringLiteral("languages"), languages},
        {QStringLiteral("languageSeconds"), state.languageSeconds},
        {QStringLiteral("languageEnabled"), languageEnabled},
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("checked"), checked},
    };
}

std::optional<RemoteCommand> parseRemoteCommand(const QByteArray &body, QString *error)
{
    if (body.size() > kMaxCommandBytes) {
        fail(error, QStringLiteral("コマンドが大きすぎます（%1 バイトまで）").arg(kMaxCommandBytes));
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        fail(error, QStringLiteral("コマンドを JSON として読めません（%1 バイト目）").arg(parseError.offset + 1));
        return std::nullopt;
    }
    if (!document.isObject()) {
        fail(error, QStringLiteral("コマンドは JSON のオブジェクト {…} にしてください"));
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const QJsonValue commandValue = object.value(QStringLiteral("command"));
    if (commandValue.isUndefined()) {
        fail(error, QStringLiteral("「command」がありません"));
        return std::nullopt;
    }
    if (!commandValue.isString()) {
        fail(error, QStringLiteral("「command」は文字列にしてください"));
        return std::nullopt;
    }
    const QString name = commandValue.toString();
    std::vector<const Form *> named;
    for (const Form &f : forms())
        if (name == QStringView(f.command))
            named.push_back(&f);
    if (named.empty()) {
        fail(error, QStringLiteral("「%1」というコマンドはありません").arg(name.left(40)));
        return std::nullopt;
    }
    // The selector first: it says which fields the rest may hold. A name of
    // several forms without one takes the form whose own field is given.
    const Form *form = named.front();
    if (!form->field && named.size() > 1) {
        QStringList own;
        form = nullptr;
        for (const Form *f : named) {
            own << QStringLiteral("「%1」").arg(QString::fromUtf16(f->fields[0]));
            if (!form && object.contains(QString::fromUtf16(f->fields[0])))
                form = f;
        }
        if (!form) {
            fail(error, QStringLiteral("コマンド「%1」には%2を付けてください").arg(name, own.join(u'か')));
            return std::nullopt;
        }
    }
    if (form->field) {
        const QString field = QString::fromUtf16(form->field);
        const QJsonValue chosen = object.value(field);
        form = nullptr;
        for (const Form *f : named)
            if (chosen == selectorOf(*f))
                form = f;
        if (!form) {
            fail(error, QStringLiteral("「%1」は %2").arg(field, choices(named)));
            return std::nullopt;
        }
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        bool known = key == u"command" || (form->field && key == QStringView(form->field));
        for (const char16_t *field : form->fields)
            known = known || (field && key == QStringView(field));
        if (!known) {
            fail(error, QStringLiteral("コマンド「%1」に「%2」という項目はありません").arg(name, key));
            return std::nullopt;
        }
    }
    RemoteCommand command;
    command.id = form->id;
    command.args.value = form->value;
    if (!form->read(object, command.args, error))
        return std::nullopt;
    return command;
}

} // namespace mirtos
