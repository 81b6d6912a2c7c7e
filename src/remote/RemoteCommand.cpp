// The API's JSON forms: the state sent out and the commands taken in. A
// command is read strictly: every field it names must be one its command
// knows, of the right type and range, so that a typing mistake is told
// rather than run as something else.
#include "remote/RemoteHost.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QSet>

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

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// Fails naming the first field of `object` that its command does not know.
bool onlyKnownFields(const QJsonObject &object, const QString &command, std::initializer_list<QString> known,
                     QString *error)
{
    const QSet<QString> allowed(known.begin(), known.end());
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() != u"command" && !allowed.contains(it.key()))
            return fail(error, QStringLiteral("コマンド「%1」に「%2」という項目はありません").arg(command, it.key()));
    }
    return true;
}

bool readOn(const QJsonObject &object, bool required, std::optional<bool> &on, QString *error)
{
    const QJsonValue value = object.value(QStringLiteral("on"));
    if (value.isUndefined()) {
        if (required)
            return fail(error, QStringLiteral("「on」がありません（true か false）"));
        return true;
    }
    if (!value.isBool())
        return fail(error, QStringLiteral("「on」は true か false にしてください"));
    on = value.toBool();
    return true;
}

} // namespace

QJsonObject toJson(const RemoteState &state)
{
    QJsonArray fares;
    for (const QString &fare : state.fares)
        fares.append(fare);
    const RemoteState::Enabled &e = state.enabled;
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
        {QStringLiteral("enabled"),
         QJsonObject{
             {QStringLiteral("route"), e.route},
             {QStringLiteral("step"), e.step},
             {QStringLiteral("back"), e.back},
             {QStringLiteral("tapeNext"), e.tapeNext},
             {QStringLiteral("tapeBack"), e.tapeBack},
             {QStringLiteral("blank"), e.blank},
             {QStringLiteral("lateNight"), e.lateNight},
             {QStringLiteral("drive"), e.drive},
         }},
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
    RemoteCommand command;
    if (name == u"route") {
        command.kind = RemoteCommand::Kind::Route;
        if (!onlyKnownFields(object, name, {QStringLiteral("route"), QStringLiteral("section")}, error))
            return std::nullopt;
        const QJsonValue route = object.value(QStringLiteral("route"));
        if (route.isUndefined()) {
            fail(error, QStringLiteral("「route」がありません（系統番号 1〜99999）"));
            return std::nullopt;
        }
        const std::optional<int> key = routeKey(route);
        if (!key) {
            fail(error, QStringLiteral("「route」は 1〜99999 の系統番号（数字 5 桁まで）にしてください"));
            return std::nullopt;
        }
        command.route = *key;
        const QJsonValue section = object.value(QStringLiteral("section"));
        if (!section.isUndefined()) {
            const std::optional<int> s = wholeIn(section, 1, 999);
            if (!s) {
                fail(error, QStringLiteral("「section」は 1〜999 の整数にしてください"));
                return std::nullopt;
            }
            command.section = *s;
        }
    } else if (name == u"step") {
        command.kind = RemoteCommand::Kind::Step;
        if (!onlyKnownFields(object, name, {QStringLiteral("direction")}, error))
            return std::nullopt;
        const QJsonValue direction = object.value(QStringLiteral("direction"));
        if (direction == QJsonValue(QStringLiteral("forward"))) {
            command.forward = true;
        } else if (direction == QJsonValue(QStringLiteral("back"))) {
            command.forward = false;
        } else {
            fail(error, QStringLiteral("「direction」は \"forward\" か \"back\" にしてください"));
            return std::nullopt;
        }
    } else if (name == u"tape") {
        command.kind = RemoteCommand::Kind::Tape;
        if (!onlyKnownFields(object, name, {QStringLiteral("action")}, error))
            return std::nullopt;
        const QJsonValue action = object.value(QStringLiteral("action"));
        if (action == QJsonValue(QStringLiteral("next"))) {
            command.tape = RemoteCommand::TapeAction::Next;
        } else if (action == QJsonValue(QStringLiteral("back"))) {
            command.tape = RemoteCommand::TapeAction::Back;
        } else if (action == QJsonValue(QStringLiteral("stop"))) {
            command.tape = RemoteCommand::TapeAction::Stop;
        } else {
            fail(error, QStringLiteral("「action」は \"next\"、\"back\"、\"stop\" のどれかにしてください"));
            return std::nullopt;
        }
    } else if (name == u"blank" || name == u"lateNight") {
        const bool blank = name == u"blank";
        command.kind = blank ? RemoteCommand::Kind::Blank : RemoteCommand::Kind::LateNight;
        if (!onlyKnownFields(object, name, {QStringLiteral("on")}, error) || !readOn(object, !blank, command.on, error))
            return std::nullopt;
    } else if (name == u"backlight") {
        command.kind = RemoteCommand::Kind::Backlight;
        if (!onlyKnownFields(object, name, {QStringLiteral("state")}, error))
            return std::nullopt;
        const std::optional<int> state = wholeIn(object.value(QStringLiteral("state")), 0, 2);
        if (!state) {
            fail(error, QStringLiteral("「state」は 0（OFF）、1（ON1）、2（ON2）のどれかにしてください"));
            return std::nullopt;
        }
        command.backlight = *state;
    } else if (name == u"drive") {
        command.kind = RemoteCommand::Kind::Drive;
        const QJsonValue action = object.value(QStringLiteral("action"));
        if (action == QJsonValue(QStringLiteral("speed"))) {
            command.drive = RemoteCommand::DriveAction::Speed;
            if (!onlyKnownFields(object, name, {QStringLiteral("action"), QStringLiteral("speed")}, error))
                return std::nullopt;
            const std::optional<int> speed = wholeIn(object.value(QStringLiteral("speed")), 1, 60);
            if (!speed || (*speed != 1 && *speed != 2 && *speed != 5 && *speed != 10 && *speed != 30 && *speed != 60)) {
                fail(error, QStringLiteral("「speed」は 1、2、5、10、30、60 のどれかにしてください"));
                return std::nullopt;
            }
            command.speed = *speed;
        } else {
            if (action == QJsonValue(QStringLiteral("play"))) {
                command.drive = RemoteCommand::DriveAction::Play;
            } else if (action == QJsonValue(QStringLiteral("pause"))) {
                command.drive = RemoteCommand::DriveAction::Pause;
            } else if (action == QJsonValue(QStringLiteral("stop"))) {
                command.drive = RemoteCommand::DriveAction::Stop;
            } else {
                fail(error,
                     QStringLiteral("「action」は \"play\"、\"pause\"、\"stop\"、\"speed\" のどれかにしてください"));
                return std::nullopt;
            }
            if (!onlyKnownFields(object, name, {QStringLiteral("action")}, error))
                return std::nullopt;
        }
    } else {
        fail(error, QStringLiteral("「%1」というコマンドはありません").arg(name.left(40)));
        return std::nullopt;
    }
    return command;
}

} // namespace mirtos
