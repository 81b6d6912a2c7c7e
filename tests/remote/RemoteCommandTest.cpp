#include "remote/RemoteHost.h"

#include "../QtPrinters.h"
#include "../TestFiles.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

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
    auto at = [&s](CommandId id) -> CommandStatus & { return s.commands[static_cast<std::size_t>(id)]; };
    at(CommandId::RouteSet).enabled = true;
    at(CommandId::StepBack).enabled = true;
    at(CommandId::DrivePlay).enabled = true;
    at(CommandId::LateNight).checked = true;
    at(CommandId::BacklightOn2) = {true, true, {}};
    // Commands the API does not give stay out of the maps.
    at(CommandId::Options).enabled = true;
    at(CommandId::EntryKey).enabled = true;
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
    // The API's commands, by the names the pages use.
    const QStringList names{
        QStringLiteral("route"),         QStringLiteral("step"),         QStringLiteral("back"),
        QStringLiteral("tapeNext"),      QStringLiteral("tapeBack"),     QStringLiteral("tapeStop"),
        QStringLiteral("blank"),         QStringLiteral("lateNight"),    QStringLiteral("backlightOff"),
        QStringLiteral("backlightOn1"),  QStringLiteral("backlightOn2"), QStringLiteral("drivePlay"),
        QStringLiteral("drivePause"),    QStringLiteral("driveStop"),    QStringLiteral("driveSpeed"),
        QStringLiteral("driveInterval"), QStringLiteral("driveJump"),    QStringLiteral("boardSize"),
        QStringLiteral("fullScreen"),    QStringLiteral("background"),   QStringLiteral("fareKind"),
        QStringLiteral("languages")};
    const QJsonObject enabled = o.value(QStringLiteral("enabled")).toObject();
    const QJsonObject checked = o.value(QStringLiteral("checked")).toObject();
    EXPECT_EQ(enabled.keys().size(), names.size());
    EXPECT_EQ(checked.keys().size(), names.size());
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const bool on = name == u"route" || name == u"back" || name == u"drivePlay" || name == u"backlightOn2";
        EXPECT_EQ(enabled.value(name), QJsonValue(on));
        EXPECT_EQ(checked.value(name), QJsonValue(name == u"lateNight" || name == u"backlightOn2"));
    }
    EXPECT_EQ(o.size(), 27);

    // The kinds of fare by their names.
    const auto kindNames = [](const QJsonObject &json, const char *key) {
        QStringList out;
        for (const QJsonValue &v : json.value(QString::fromLatin1(key)).toArray())
            out << v.toString();
        return out;
    };
    EXPECT_EQ(o.value(QStringLiteral("fareKind")), QJsonValue(QStringLiteral("adult")));
    EXPECT_EQ(o.value(QStringLiteral("fareFixed")), QJsonValue(QStringLiteral("adult")));
    s.fareKind = FareKind::ChildIc;
    s.fareKinds = {FareKind::Adult, FareKind::ChildIc};
    s.fareCycle = {FareKind::ChildIc, FareKind::Child, FareKind::Adult};
    s.fareAlternates = true;
    s.fareCycleSeconds = 7;
    s.fareKindEnabled = {true, false, false, true};
    const QJsonObject kinds = toJson(s);
    EXPECT_EQ(kinds.value(QStringLiteral("fareKind")), QJsonValue(QStringLiteral("childIc")));
    EXPECT_EQ(kinds.value(QStringLiteral("fareKindLabel")), QJsonValue(QStringLiteral("小児・IC")));
    EXPECT_EQ(kindNames(kinds, "fareKinds"), (QStringList{QStringLiteral("adult"), QStringLiteral("childIc")}));
    EXPECT_EQ(kindNames(kinds, "fareCycle"),
              (QStringList{QStringLiteral("childIc"), QStringLiteral("child"), QStringLiteral("adult")}));
    EXPECT_EQ(kinds.value(QStringLiteral("fareFixed")), QJsonValue(QString())) << "alternating";
    EXPECT_EQ(kinds.value(QStringLiteral("fareCycleSeconds")), QJsonValue(7));
    EXPECT_EQ(kinds.value(QStringLiteral("fareKindEnabled")).toObject(),
              (QJsonObject{{QStringLiteral("adult"), true},
                           {QStringLiteral("child"), false},
                           {QStringLiteral("ic"), false},
                           {QStringLiteral("childIc"), true}}));

    // The stop's names by language code, only those it has.
    EXPECT_EQ(o.value(QStringLiteral("stopNames")).toObject(), QJsonObject{}) << "no stop";
    EXPECT_EQ(o.value(QStringLiteral("language")), QJsonValue(QStringLiteral("ja")));
    s.stopNames = {QStringLiteral("矢向"), QStringLiteral("Yako"), QString(), QString(), QStringLiteral("야코")};
    s.language = Language::Ko;
    s.languages = {Language::Ja, Language::En, Language::Ko};
    s.languageSeconds = 9;
    s.languageEnabled = {false, true, true, true, true};
    const QJsonObject languages = toJson(s);
    EXPECT_EQ(languages.value(QStringLiteral("stopNames")).toObject(),
              (QJsonObject{{QStringLiteral("ja"), QStringLiteral("矢向")},
                           {QStringLiteral("en"), QStringLiteral("Yako")},
                           {QStringLiteral("ko"), QStringLiteral("야코")}}));
    EXPECT_EQ(languages.value(QStringLiteral("language")), QJsonValue(QStringLiteral("ko")));
    EXPECT_EQ(kindNames(languages, "languages"),
              (QStringList{QStringLiteral("ja"), QStringLiteral("en"), QStringLiteral("ko")}));
    EXPECT_EQ(languages.value(QStringLiteral("languageSeconds")), QJsonValue(9));
    EXPECT_EQ(languages.value(QStringLiteral("languageEnabled")).toObject(),
              (QJsonObject{{QStringLiteral("ja"), false},
                           {QStringLiteral("en"), true},
                           {QStringLiteral("zh-Hans"), true},
                           {QStringLiteral("zh-Hant"), true},
                           {QStringLiteral("ko"), true}}));

    s.drive = RemoteState::Drive::Playing;
    EXPECT_EQ(toJson(s).value(QStringLiteral("drive")), QJsonValue(QStringLiteral("playing")));
    s.drive = RemoteState::Drive::Stopped;
    EXPECT_EQ(toJson(s).value(QStringLiteral("drive")), QJsonValue(QStringLiteral("stopped")));
}

RemoteCommand command(CommandId id, CommandArgs args = {})
{
    return RemoteCommand{id, args};
}

CommandArgs on(bool value)
{
    CommandArgs a;
    a.on = value;
    return a;
}

CommandArgs valued(int value)
{
    CommandArgs a;
    a.value = value;
    return a;
}

CommandArgs route(const char *key, const char *section)
{
    CommandArgs a;
    a.route = QString::fromLatin1(key);
    a.section = QString::fromLatin1(section);
    return a;
}

CommandArgs zoomed(double zoom)
{
    CommandArgs a;
    a.zoom = zoom;
    return a;
}

CommandArgs fixedOn(FareKind kind)
{
    CommandArgs a;
    a.fareKind = kind;
    return a;
}

CommandArgs cycling(std::vector<FareKind> kinds)
{
    CommandArgs a;
    a.fareCycle = std::move(kinds);
    return a;
}

CommandArgs languagesOn(std::vector<Language> languages, std::optional<int> seconds = std::nullopt)
{
    CommandArgs a;
    a.languages = std::move(languages);
    a.seconds = seconds;
    return a;
}

CommandArgs languageToggled(Language language)
{
    CommandArgs a;
    a.languageToggle = language;
    return a;
}

CommandArgs languageSeconds(int seconds)
{
    CommandArgs a;
    a.seconds = seconds;
    return a;
}

CommandArgs background(BoardScene::Background b, QColor colour = {})
{
    CommandArgs a;
    a.value = static_cast<int>(b);
    a.colour = colour;
    return a;
}

TEST(RemoteCommandParse, GoodBodiesGiveTheirCommand)
{
    using I = CommandId;
    using B = BoardScene::Background;
    const std::vector<std::pair<QByteArray, RemoteCommand>> cases = {
        {R"({"command":"route","route":"57","section":1})", command(I::RouteSet, route("57", "1"))},
        {R"({"command":"route","route":"57"})", command(I::RouteSet, route("57", "1"))},
        {R"({"command":"route","route":57,"section":999})", command(I::RouteSet, route("57", "999"))},
        {R"({"command":"route","route":"99999"})", command(I::RouteSet, route("99999", "1"))},
        {R"({"command":"route","route":"00001","section":3})", command(I::RouteSet, route("1", "3"))},
        {R"( {"section":2, "route":12, "command":"route"} )", command(I::RouteSet, route("12", "2"))},
        {R"({"command":"step","direction":"forward"})", command(I::StepForward)},
        {R"({"command":"step","direction":"back"})", command(I::StepBack)},
        {R"({"command":"tape","action":"next"})", command(I::TapeNext)},
        {R"({"command":"tape","action":"back"})", command(I::TapeBack)},
        {R"({"command":"tape","action":"stop"})", command(I::TapeStop)},
        {R"({"command":"blank"})", command(I::Blank)},
        {R"({"command":"blank","on":true})", command(I::Blank, on(true))},
        {R"({"command":"blank","on":false})", command(I::Blank, on(false))},
        {R"({"command":"lateNight","on":true})", command(I::LateNight, on(true))},
        {R"({"command":"lateNight","on":false})", command(I::LateNight, on(false))},
        {R"({"command":"backlight","state":0})", command(I::BacklightOff)},
        {R"({"command":"backlight","state":1.0})", command(I::BacklightOn1)},
        {R"({"command":"backlight","state":2})", command(I::BacklightOn2)},
        {R"({"command":"drive","action":"play"})", command(I::DrivePlay)},
        {R"({"command":"drive","action":"pause"})", command(I::DrivePause)},
        {R"({"command":"drive","action":"stop"})", command(I::DriveStop)},
        {R"({"command":"drive","action":"speed","speed":10})", command(I::DriveSpeed, valued(10))},
        {R"({"command":"drive","action":"speed","speed":60})", command(I::DriveSpeed, valued(60))},
        {R"({"command":"drive","action":"interval","seconds":1})", command(I::DriveInterval, valued(1))},
        {R"({"command":"drive","action":"interval","seconds":3600})", command(I::DriveInterval, valued(3600))},
        // Rows count from 1 for people; the drive counts from 0.
        {R"({"command":"drive","action":"jump","row":1})", command(I::DriveJump, valued(0))},
        {R"({"command":"drive","action":"jump","row":301})", command(I::DriveJump, valued(300))},
        {R"({"command":"boardSize","zoom":1})", command(I::BoardSize, zoomed(1))},
        {R"({"command":"boardSize","zoom":2.5})", command(I::BoardSize, zoomed(2.5))},
        {R"({"command":"boardSize","zoom":8})", command(I::BoardSize, zoomed(8))},
        {R"({"command":"boardSize","zoom":"fit"})", command(I::BoardSize, zoomed(0))},
        {R"({"command":"fullScreen"})", command(I::BoardFullScreen)},
        {R"({"command":"fullScreen","on":false})", command(I::BoardFullScreen, on(false))},
        {R"({"command":"background","background":"face"})", command(I::BoardBackground, background(B::Face))},
        {R"({"command":"background","background":"transparent"})",
         command(I::BoardBackground, background(B::Transparent))},
        {R"({"command":"background","background":"chroma"})", command(I::BoardBackground, background(B::Chroma))},
        {R"({"command":"background","background":"chroma","chroma":"#0a0B0c"})",
         command(I::BoardBackground, background(B::Chroma, QColor(0x0A, 0x0B, 0x0C)))},
        {R"({"command":"fareKind","kind":"adult"})", command(I::FareKind, fixedOn(FareKind::Adult))},
        {R"({"command":"fareKind","kind":"childIc"})", command(I::FareKind, fixedOn(FareKind::ChildIc))},
        {R"({"command":"fareKind","cycle":["ic","child"]})",
         command(I::FareKind, cycling({FareKind::Ic, FareKind::Child}))},
        {R"({"command":"fareKind","cycle":["adult","child","ic","childIc"]})",
         command(I::FareKind, cycling({FareKind::Adult, FareKind::Child, FareKind::Ic, FareKind::ChildIc}))},
        {R"({"command":"languages","on":["ja","en"]})",
         command(I::Languages, languagesOn({Language::Ja, Language::En}))},
        {R"({"command":"languages","on":["ko","ja","zh-Hant"],"seconds":8})",
         command(I::Languages, languagesOn({Language::Ko, Language::Ja, Language::ZhHant}, 8))},
        {R"({"command":"languages","on":["en"]})", command(I::Languages, languagesOn({Language::En}))},
        {R"({"command":"languages","toggle":"zh-Hans"})", command(I::Languages, languageToggled(Language::ZhHans))},
        {R"({"command":"languages","seconds":90})", command(I::Languages, languageSeconds(90))},
    };
    for (const auto &[body, want] : cases) {
        QString error = QStringLiteral("untouched");
        const std::optional<RemoteCommand> got = parseRemoteCommand(body, &error);
        ASSERT_TRUE(got.has_value()) << body.constData() << ": " << error.toStdString();
        EXPECT_EQ(got->id, want.id) << body.constData();
        EXPECT_EQ(got->args, want.args) << body.constData();
    }
}

// The guide's table shows one example a form; each must be a body the API
// takes as that form's command.
TEST(RemoteCommandForms, EachExampleIsTakenAsItsOwnCommand)
{
    const QString table = remoteCommandTable();
    for (const RemoteCommandForm &form : remoteCommandForms()) {
        SCOPED_TRACE(form.example.toStdString());
        QString error;
        const std::optional<RemoteCommand> got = parseRemoteCommand(form.example, &error);
        ASSERT_TRUE(got.has_value()) << error.toStdString();
        EXPECT_EQ(got->id, form.id);
        EXPECT_TRUE(table.contains(QString::fromUtf8(form.example)));
    }
}

QString sourceText(const char *path)
{
    return QString::fromUtf8(test::readFile(QStringLiteral(MIRTOS_SOURCE_DIR "/") + QString::fromLatin1(path)));
}

// The guide's command table is the forms' own, between its two markers.
TEST(RemoteCommandForms, TheGuideListsEveryForm)
{
    const QString guide = sourceText("docs/remote.md");
    const QString begin = QStringLiteral("<!-- commands -->\n"), end = QStringLiteral("<!-- /commands -->");
    const qsizetype from = guide.indexOf(begin), to = guide.indexOf(end);
    ASSERT_GE(from, 0) << "docs/remote.md has no command table markers";
    ASSERT_GT(to, from);
    const QString listed = guide.mid(from + begin.size(), to - from - begin.size());
    if (listed != remoteCommandTable()) {
        // What to paste between the markers.
        (void)test::writeFile(QStringLiteral(MIRTOS_BINARY_DIR "/remote-commands.md"), remoteCommandTable().toUtf8());
        ADD_FAILURE() << "docs/remote.md's command table differs from the API's forms; the table as it "
                         "should be is in "
                      << MIRTOS_BINARY_DIR << "/remote-commands.md";
    }
}

// Every button of the phone page gives a body the API takes, as the command
// whose state the button shows; the page's buttons cover the API's forms
// the phone uses.
TEST(RemoteCommandForms, ThePhonePagesButtonsGiveTheirOwnCommand)
{
    const QString page = sourceText("src/remote/pages/index.html");
    ASSERT_FALSE(page.isEmpty());
    static const QRegularExpression button(QStringLiteral(R"re(data-command="(\w+)"\s+data-body='([^']*)')re"));
    QSet<QString> given;
    int buttons = 0;
    for (auto it = button.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        ++buttons;
        SCOPED_TRACE(m.captured(0).toStdString());
        QString error;
        const std::optional<RemoteCommand> got = parseRemoteCommand(m.captured(2).toUtf8(), &error);
        ASSERT_TRUE(got.has_value()) << error.toStdString();
        EXPECT_EQ(commandName(got->id), m.captured(1));
        given << m.captured(1);
    }
    EXPECT_EQ(buttons, 29);
    // The keypad gives the route set; its keys show the route command's state.
    EXPECT_TRUE(page.contains(QStringLiteral(R"(id="key-set" style="grid-column: span 3" data-command="route")")));
    for (const char *name :
         {"step", "back", "tapeNext", "tapeBack", "tapeStop", "blank", "lateNight", "backlightOff", "backlightOn1",
          "backlightOn2", "drivePlay", "drivePause", "driveStop", "driveSpeed", "fareKind", "languages"})
        EXPECT_TRUE(given.contains(QString::fromLatin1(name))) << name;
}

// The fuzzer's dictionary holds every name, field and word of the forms.
TEST(RemoteCommandForms, TheFuzzersDictionaryHoldsEveryWord)
{
    const QString dict = sourceText("fuzz/remote_command.dict");
    ASSERT_FALSE(dict.isEmpty());
    auto quoted = [](const QString &word) { return QStringLiteral("\"\\\"%1\\\"\"").arg(word); };
    for (const RemoteCommandForm &form : remoteCommandForms()) {
        SCOPED_TRACE(form.example.toStdString());
        QStringList words{form.command};
        if (!form.field.isEmpty())
            words << form.field;
        if (form.selector.isString())
            words << form.selector.toString();
        words << form.fields;
        for (const QString &word : words)
            EXPECT_TRUE(dict.contains(quoted(word))) << word.toStdString();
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
        {R"({"command":"drivePlay"})", QStringLiteral("「drivePlay」というコマンドはありません")},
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
         QStringLiteral("「action」は \"play\"、\"pause\"、\"stop\"、\"speed\"、\"interval\"、\"jump\" "
                        "のどれかにしてください")},
        {R"({"command":"drive"})",
         QStringLiteral("「action」は \"play\"、\"pause\"、\"stop\"、\"speed\"、\"interval\"、\"jump\" "
                        "のどれかにしてください")},
        {R"({"command":"drive","action":"speed","speed":3})",
         QStringLiteral("「speed」は 1、2、5、10、30、60 のどれかにしてください")},
        {R"({"command":"drive","action":"speed"})",
         QStringLiteral("「speed」は 1、2、5、10、30、60 のどれかにしてください")},
        {R"({"command":"drive","action":"speed","speed":"10"})",
         QStringLiteral("「speed」は 1、2、5、10、30、60 のどれかにしてください")},
        {R"({"command":"drive","action":"play","speed":10})",
         QStringLiteral("コマンド「drive」に「speed」という項目はありません")},
        {R"({"command":"drive","action":"interval","seconds":0})",
         QStringLiteral("「seconds」は 1〜3600 の整数にしてください")},
        {R"({"command":"drive","action":"interval"})", QStringLiteral("「seconds」は 1〜3600 の整数にしてください")},
        {R"({"command":"drive","action":"jump","row":0})",
         QStringLiteral("「row」は 1〜301 の停留所の番号にしてください")},
        {R"({"command":"drive","action":"jump","row":2.5})",
         QStringLiteral("「row」は 1〜301 の停留所の番号にしてください")},
        {R"({"command":"boardSize","zoom":0.5})", QStringLiteral("「zoom」は 1〜8 の数か \"fit\" にしてください")},
        {R"({"command":"boardSize","zoom":9})", QStringLiteral("「zoom」は 1〜8 の数か \"fit\" にしてください")},
        {R"({"command":"boardSize","zoom":"2"})", QStringLiteral("「zoom」は 1〜8 の数か \"fit\" にしてください")},
        {R"({"command":"boardSize"})", QStringLiteral("「zoom」は 1〜8 の数か \"fit\" にしてください")},
        {R"({"command":"fullScreen","on":"true"})", QStringLiteral("「on」は true か false にしてください")},
        {R"({"command":"background","background":"blue"})",
         QStringLiteral("「background」は \"face\"、\"chroma\"、\"transparent\" のどれかにしてください")},
        {R"({"command":"background","background":"chroma","chroma":"green"})",
         QStringLiteral("「chroma」は \"#RRGGBB\" の形の色にしてください")},
        {R"({"command":"background","background":"chroma","chroma":"#12345"})",
         QStringLiteral("「chroma」は \"#RRGGBB\" の形の色にしてください")},
        {R"({"command":"background","background":"chroma","chroma":"#GG0000"})",
         QStringLiteral("「chroma」は \"#RRGGBB\" の形の色にしてください")},
        {R"({"command":"background","background":"face","chroma":"#000000"})",
         QStringLiteral("コマンド「background」に「chroma」という項目はありません")},
        {R"({"command":"fareKind"})", QStringLiteral("コマンド「fareKind」には「kind」か「cycle」を付けてください")},
        {R"({"command":"fareKind","kind":"Child"})",
         QStringLiteral("「kind」は \"adult\"、\"child\"、\"ic\"、\"childIc\" のどれかにしてください")},
        {R"({"command":"fareKind","kind":1})",
         QStringLiteral("「kind」は \"adult\"、\"child\"、\"ic\"、\"childIc\" のどれかにしてください")},
        {R"({"command":"fareKind","cycle":[]})",
         QStringLiteral(
             "「cycle」は \"adult\"、\"child\"、\"ic\"、\"childIc\" を 1 つから 4 つ並べた配列にしてください")},
        {R"({"command":"fareKind","cycle":"adult"})",
         QStringLiteral(
             "「cycle」は \"adult\"、\"child\"、\"ic\"、\"childIc\" を 1 つから 4 つ並べた配列にしてください")},
        {R"({"command":"fareKind","cycle":["adult","senior"]})",
         QStringLiteral(
             "「cycle」は \"adult\"、\"child\"、\"ic\"、\"childIc\" を 1 つから 4 つ並べた配列にしてください")},
        {R"({"command":"fareKind","cycle":["child","adult","child"]})",
         QStringLiteral("「cycle」に「child」が二度あります")},
        {R"({"command":"fareKind","kind":"child","cycle":["adult"]})",
         QStringLiteral("コマンド「fareKind」に「cycle」という項目はありません")},
        {R"({"command":"languages"})",
         QStringLiteral("コマンド「languages」には「on」か「toggle」か「seconds」を付けてください")},
        {R"({"command":"languages","on":["ja","EN"]})",
         QStringLiteral(
             "「on」は \"ja\"、\"en\"、\"zh-Hans\"、\"zh-Hant\"、\"ko\" を 1 つから 5 つ並べた配列にしてください")},
        {R"({"command":"languages","on":[]})",
         QStringLiteral(
             "「on」は \"ja\"、\"en\"、\"zh-Hans\"、\"zh-Hant\"、\"ko\" を 1 つから 5 つ並べた配列にしてください")},
        {R"({"command":"languages","on":["ja","en","ja"]})", QStringLiteral("「on」に「ja」が二度あります")},
        {R"({"command":"languages","on":["ja"],"seconds":2.5})",
         QStringLiteral("「seconds」は整数の秒数にしてください")},
        {R"({"command":"languages","seconds":"5"})", QStringLiteral("「seconds」は整数の秒数にしてください")},
        {R"({"command":"languages","toggle":"fr"})",
         QStringLiteral("「toggle」は \"ja\"、\"en\"、\"zh-Hans\"、\"zh-Hant\"、\"ko\" のどれかにしてください")},
        {R"({"command":"languages","toggle":"en","seconds":5})",
         QStringLiteral("コマンド「languages」に「seconds」という項目はありません")},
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
