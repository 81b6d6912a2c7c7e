#include "remote/RemoteHost.h"

#include "../QtPrinters.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

TEST(RemoteStateJson, EveryFieldHasItsKeyAndForm)
{
    RemoteState s;
    s.route = QStringLiteral("57");
    s.section = 2;
    s.row = 3;
    s.rowCount = 12;
    s.stopName = QStringLiteral("森林公園");
    s.fares[0] = QStringLiteral("210");
    s.fares[39] = QStringLiteral("8888");
    s.lateNight = true;
    s.blank = false;
    s.backlight = 2;
    s.announcementsLoaded = true;
    s.announcement = QStringLiteral("次は森林公園です");
    s.drive = RemoteState::Drive::Paused;
    s.driveSpeed = 10;
    s.enabled.route = true;
    s.enabled.back = true;
    s.enabled.drive = true;
    const QJsonObject o = toJson(s);
    EXPECT_EQ(o.value(QStringLiteral("route")), QJsonValue(QStringLiteral("57")));
    EXPECT_EQ(o.value(QStringLiteral("section")), QJsonValue(2));
    EXPECT_EQ(o.value(QStringLiteral("row")), QJsonValue(3));
    EXPECT_EQ(o.value(QStringLiteral("rowCount")), QJsonValue(12));
    EXPECT_EQ(o.value(QStringLiteral("stopName")), QJsonValue(QStringLiteral("森林公園")));
    const QJsonArray fares = o.value(QStringLiteral("fares")).toArray();
    ASSERT_EQ(fares.size(), 40);
    EXPECT_EQ(fares.at(0), QJsonValue(QStringLiteral("210")));
    EXPECT_EQ(fares.at(1), QJsonValue(QString()));
    EXPECT_EQ(fares.at(39), QJsonValue(QStringLiteral("8888")));
    EXPECT_EQ(o.value(QStringLiteral("lateNight")), QJsonValue(true));
    EXPECT_EQ(o.value(QStringLiteral("blank")), QJsonValue(false));
    EXPECT_EQ(o.value(QStringLiteral("backlight")), QJsonValue(2));
    EXPECT_EQ(o.value(QStringLiteral("announcementsLoaded")), QJsonValue(true));
    EXPECT_EQ(o.value(QStringLiteral("announcement")), QJsonValue(QStringLiteral("次は森林公園です")));
    EXPECT_EQ(o.value(QStringLiteral("drive")), QJsonValue(QStringLiteral("paused")));
    EXPECT_EQ(o.value(QStringLiteral("driveSpeed")), QJsonValue(10));
    EXPECT_EQ(o.value(QStringLiteral("enabled")).toObject(), (QJsonObject{{QStringLiteral("route"), true},
                                                                          {QStringLiteral("step"), false},
                                                                          {QStringLiteral("back"), true},
                                                                          {QStringLiteral("tapeNext"), false},
                                                                          {QStringLiteral("tapeBack"), false},
                                                                          {QStringLiteral("blank"), false},
                                                                          {QStringLiteral("lateNight"), false},
                                                                          {QStringLiteral("drive"), true}}));
    EXPECT_EQ(o.size(), 14);

    s.drive = RemoteState::Drive::Playing;
    EXPECT_EQ(toJson(s).value(QStringLiteral("drive")), QJsonValue(QStringLiteral("playing")));
    s.drive = RemoteState::Drive::Stopped;
    EXPECT_EQ(toJson(s).value(QStringLiteral("drive")), QJsonValue(QStringLiteral("stopped")));
}

RemoteCommand command(RemoteCommand::Kind kind)
{
    RemoteCommand c;
    c.kind = kind;
    return c;
}

TEST(RemoteCommandParse, GoodBodiesGiveTheirCommand)
{
    using K = RemoteCommand::Kind;
    auto route = [](int key, int section) {
        RemoteCommand c = command(K::Route);
        c.route = key;
        c.section = section;
        return c;
    };
    auto with = [](RemoteCommand c, auto set) {
        set(c);
        return c;
    };
    const std::vector<std::pair<QByteArray, RemoteCommand>> cases = {
        {R"({"command":"route","route":"57","section":1})", route(57, 1)},
        {R"({"command":"route","route":"57"})", route(57, 1)},
        {R"({"command":"route","route":57,"section":999})", route(57, 999)},
        {R"({"command":"route","route":"99999"})", route(99999, 1)},
        {R"({"command":"route","route":"00001","section":3})", route(1, 3)},
        {R"( {"section":2, "route":12, "command":"route"} )", route(12, 2)},
        {R"({"command":"step","direction":"forward"})", command(K::Step)},
        {R"({"command":"step","direction":"back"})", with(command(K::Step), [](auto &c) { c.forward = false; })},
        {R"({"command":"tape","action":"next"})", command(K::Tape)},
        {R"({"command":"tape","action":"back"})",
         with(command(K::Tape), [](auto &c) { c.tape = RemoteCommand::TapeAction::Back; })},
        {R"({"command":"tape","action":"stop"})",
         with(command(K::Tape), [](auto &c) { c.tape = RemoteCommand::TapeAction::Stop; })},
        {R"({"command":"blank"})", command(K::Blank)},
        {R"({"command":"blank","on":true})", with(command(K::Blank), [](auto &c) { c.on = true; })},
        {R"({"command":"blank","on":false})", with(command(K::Blank), [](auto &c) { c.on = false; })},
        {R"({"command":"lateNight","on":true})", with(command(K::LateNight), [](auto &c) { c.on = true; })},
        {R"({"command":"lateNight","on":false})", with(command(K::LateNight), [](auto &c) { c.on = false; })},
        {R"({"command":"backlight","state":0})", command(K::Backlight)},
        {R"({"command":"backlight","state":2})", with(command(K::Backlight), [](auto &c) { c.backlight = 2; })},
        {R"({"command":"drive","action":"play"})", command(K::Drive)},
        {R"({"command":"drive","action":"pause"})",
         with(command(K::Drive), [](auto &c) { c.drive = RemoteCommand::DriveAction::Pause; })},
        {R"({"command":"drive","action":"stop"})",
         with(command(K::Drive), [](auto &c) { c.drive = RemoteCommand::DriveAction::Stop; })},
        {R"({"command":"drive","action":"speed","speed":10})", with(command(K::Drive),
                                                                    [](auto &c) {
                                                                        c.drive = RemoteCommand::DriveAction::Speed;
                                                                        c.speed = 10;
                                                                    })},
        {R"({"command":"drive","action":"speed","speed":60})", with(command(K::Drive),
                                                                    [](auto &c) {
                                                                        c.drive = RemoteCommand::DriveAction::Speed;
                                                                        c.speed = 60;
                                                                    })},
    };
    for (const auto &[body, want] : cases) {
        QString error = QStringLiteral("untouched");
        const std::optional<RemoteCommand> got = parseRemoteCommand(body, &error);
        ASSERT_TRUE(got.has_value()) << body.constData() << ": " << error.toStdString();
        EXPECT_EQ(*got, want) << body.constData();
    }
}

TEST(RemoteCommandParse, BadBodiesAreRefusedWithWhatIsWrong)
{
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {"", QStringLiteral("コマンドを JSON として読めません（1 バイト目）")},
        {R"({"command":"step",)", QStringLiteral("コマンドを JSON として読めません（19 バイト目）")},
        {R"(["step"])", QStringLiteral("コマンドは JSON のオブジェクト {…} にしてください")},
        {R"({"route":"57"})", QStringLiteral("「command」がありません")},
        {R"({"command":7})", QStringLiteral("「command」は文字列にしてください")},
        {R"({"command":"jump"})", QStringLiteral("「jump」というコマンドはありません")},
        {R"({"command":"Step","direction":"forward"})", QStringLiteral("「Step」というコマンドはありません")},
        {R"({"command":"route"})", QStringLiteral("「route」がありません（系統番号 1〜99999）")},
        {R"({"command":"route","route":"0"})",
         QStringLiteral("「route」は 1〜99999 の系統番号（数字 5 桁まで）にしてください")},
        {R"({"command":"route","route":"100000"})",
         QStringLiteral("「route」は 1〜99999 の系統番号（数字 5 桁まで）にしてください")},
        {R"({"command":"route","route":"5a"})",
         QStringLiteral("「route」は 1〜99999 の系統番号（数字 5 桁まで）にしてください")},
        {R"({"command":"route","route":"-5"})",
         QStringLiteral("「route」は 1〜99999 の系統番号（数字 5 桁まで）にしてください")},
        {R"({"command":"route","route":5.5})",
         QStringLiteral("「route」は 1〜99999 の系統番号（数字 5 桁まで）にしてください")},
        {R"({"command":"route","route":100000})",
         QStringLiteral("「route」は 1〜99999 の系統番号（数字 5 桁まで）にしてください")},
        {R"({"command":"route","route":true})",
         QStringLiteral("「route」は 1〜99999 の系統番号（数字 5 桁まで）にしてください")},
        {R"({"command":"route","route":"57","section":0})",
         QStringLiteral("「section」は 1〜999 の整数にしてください")},
        {R"({"command":"route","route":"57","section":1000})",
         QStringLiteral("「section」は 1〜999 の整数にしてください")},
        {R"({"command":"route","route":"57","section":"1"})",
         QStringLiteral("「section」は 1〜999 の整数にしてください")},
        {R"({"command":"route","route":"57","row":1})",
         QStringLiteral("コマンド「route」に「row」という項目はありません")},
        {R"({"command":"step"})", QStringLiteral("「direction」は \"forward\" か \"back\" にしてください")},
        {R"({"command":"step","direction":"up"})",
         QStringLiteral("「direction」は \"forward\" か \"back\" にしてください")},
        {R"({"command":"step","direction":"forward","count":2})",
         QStringLiteral("コマンド「step」に「count」という項目はありません")},
        {R"({"command":"tape","action":"play"})",
         QStringLiteral("「action」は \"next\"、\"back\"、\"stop\" のどれかにしてください")},
        {R"({"command":"blank","on":"yes"})", QStringLiteral("「on」は true か false にしてください")},
        {R"({"command":"blank","on":1})", QStringLiteral("「on」は true か false にしてください")},
        {R"({"command":"lateNight"})", QStringLiteral("「on」がありません（true か false）")},
        {R"({"command":"lateNight","on":null})", QStringLiteral("「on」は true か false にしてください")},
        {R"({"command":"backlight","state":3})",
         QStringLiteral("「state」は 0（OFF）、1（ON1）、2（ON2）のどれかにしてください")},
        {R"({"command":"backlight","state":"1"})",
         QStringLiteral("「state」は 0（OFF）、1（ON1）、2（ON2）のどれかにしてください")},
        {R"({"command":"backlight"})",
         QStringLiteral("「state」は 0（OFF）、1（ON1）、2（ON2）のどれかにしてください")},
        {R"({"command":"drive","action":"rewind"})",
         QStringLiteral("「action」は \"play\"、\"pause\"、\"stop\"、\"speed\" のどれかにしてください")},
        {R"({"command":"drive"})",
         QStringLiteral("「action」は \"play\"、\"pause\"、\"stop\"、\"speed\" のどれかにしてください")},
        {R"({"command":"drive","action":"speed","speed":3})",
         QStringLiteral("「speed」は 1、2、5、10、30、60 のどれかにしてください")},
        {R"({"command":"drive","action":"speed"})",
         QStringLiteral("「speed」は 1、2、5、10、30、60 のどれかにしてください")},
        {R"({"command":"drive","action":"speed","speed":"10"})",
         QStringLiteral("「speed」は 1、2、5、10、30、60 のどれかにしてください")},
        {R"({"command":"drive","action":"play","speed":10})",
         QStringLiteral("コマンド「drive」に「speed」という項目はありません")},
    };
    for (const auto &[body, message] : cases) {
        QString error;
        EXPECT_FALSE(parseRemoteCommand(body, &error).has_value()) << body.constData();
        EXPECT_EQ(error, message) << body.constData();
    }
}

// The cap holds before any parsing; a body just inside it is read.
TEST(RemoteCommandParse, BodiesOverTheCapAreRefused)
{
    const QByteArray head = R"({"command":"blank","on":true})";
    const QByteArray inside = head + QByteArray(kMaxCommandBytes - head.size(), ' ');
    QString error;
    EXPECT_TRUE(parseRemoteCommand(inside, &error).has_value()) << error.toStdString();
    EXPECT_FALSE(parseRemoteCommand(inside + ' ', &error).has_value());
    EXPECT_EQ(error, QStringLiteral("コマンドが大きすぎます（4096 バイトまで）"));
    // No message wanted: the answer alone.
    EXPECT_FALSE(parseRemoteCommand("{}", nullptr).has_value());
}

} // namespace
} // namespace mirtos
