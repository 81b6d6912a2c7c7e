#include "app/RemoteControl.h"

#include "SimulatorHarness.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace mirtos {
namespace {

using namespace std::chrono_literals;

class RemoteControlRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        h.sim.options().FareDir = QStringLiteral(MIRTOS_SAMPLE_DIR);
        h.sim.start(false);
    }
    static RemoteOptions on(int port, bool lan = false)
    {
        RemoteOptions o;
        o.enabled = true;
        o.port = port;
        o.lan = lan;
        return o;
    }
    struct Reply {
        int status = 0;
        QJsonObject json;
    };
    // Sends a request to the API and waits for the answer (sockets are real;
    // the deadline only ends a test that would hang).
    Reply ask(const QString &path, const QByteArray *body)
    {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(remote.server().port()).arg(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(body ? network.post(request, *body) : network.get(request));
        QElapsedTimer deadline;
        deadline.start();
        while (!reply->isFinished() && deadline.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                QJsonDocument::fromJson(reply->readAll()).object()};
    }
    Reply command(const QByteArray &body) { return ask(QStringLiteral("/api/command"), &body); }
    int post(const QByteArray &body) { return command(body).status; }
    QJsonObject state() { return ask(QStringLiteral("/api/state"), nullptr).json; }

    test::SimulatorHarness h;
    QStringList printed;
    QStringList errors;
    RemoteControl remote{h.sim, [this](const QString &line) { printed << line; },
                         [this](const QString &line) { errors << line; }};
    QNetworkAccessManager network;
};

TEST_F(RemoteControlRun, TheApiDrivesTheProgramsOwnBoard)
{
    remote.apply(on(0));
    ASSERT_TRUE(remote.server().isListening());
    EXPECT_EQ(printed, QStringList{QStringLiteral("リモート操作: http://127.0.0.1:%1/").arg(remote.server().port())});
    EXPECT_FALSE(h.sim.panel().remoteCodeLabel()->isVisibleTo(&h.sim.panel()));

    EXPECT_EQ(post(R"({"command":"route","route":"1","section":1})"), 200);
    h.time.advance(3s); // the lamp test
    ASSERT_EQ(h.sim.route().CurRow, 0);
    EXPECT_EQ(post(R"({"command":"step","direction":"forward"})"), 200);
    EXPECT_EQ(h.sim.route().CurRow, 1);
    h.sim.panel().cmdBlank()->click(); // no steps on a blanked board
    const Reply refused = command(R"({"command":"step","direction":"forward"})");
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.json.value(QStringLiteral("reason")).toString(), QStringLiteral("表示消去中です"));
    EXPECT_EQ(h.sim.route().CurRow, 1);
    EXPECT_TRUE(h.messages.shown.empty());
}

// The panel's buttons, its keys, the drive window, the state the phone reads
// and the API's answer all say the same of a command, in every situation.
TEST_F(RemoteControlRun, EveryInputAgreesOnWhatIsAllowed)
{
    remote.apply(on(0));
    ASSERT_TRUE(remote.server().isListening());
    h.sim.showDriveWindow();
    DriveWindow &drive = *h.sim.driveWindow();
    frmCtl &panel = h.sim.panel();
    const struct {
        const char *what;
        std::function<void()> enter;
        const char *step, *play, *pause; // the reason each is refused; empty when allowed
    } situations[] = {
        {"before a route", [] {}, "系統設定がまだです", "系統設定がまだです", "運行していません"},
        {"a route shown",
         [&] {
             ASSERT_EQ(post(R"({"command":"route","route":"1","section":1})"), 200);
             h.time.advance(3s);
         },
         "", "", "運行していません"},
        {"the drive playing", [&] { drive.playButton()->click(); }, "", "運行中です", ""},
        {"the drive paused", [&] { ASSERT_EQ(post(R"({"command":"drive","action":"pause"})"), 200); }, "", "",
         "運行していません"},
        {"the board blanked", [&] { panel.cmdBlank()->click(); }, "表示消去中です", "表示消去中です",
         "運行していません"},
        {"the options open",
         [&] {
             panel.cmdBlank()->click();
             h.sim.showOptionsDialog();
         },
         "「設定」の画面が開いています", "「設定」の画面が開いています", "「設定」の画面が開いています"},
    };
    for (const auto &s : situations) {
        SCOPED_TRACE(s.what);
        s.enter();
        const QJsonObject enabled = state().value(QStringLiteral("enabled")).toObject();
        const struct {
            const char *name;
            const char *reason;
            bool onPanel;
            bool onDriveWindow;
        } views[] = {
            {"step", s.step, panel.cmdNext()->isEnabled(), true},
            {"drivePlay", s.play, true, drive.playButton()->isEnabled()},
            {"drivePause", s.pause, true, drive.pauseButton()->isEnabled()},
        };
        for (const auto &v : views) {
            SCOPED_TRACE(v.name);
            const bool allowed = QString::fromUtf8(v.reason).isEmpty();
            EXPECT_EQ(enabled.value(QString::fromLatin1(v.name)), QJsonValue(allowed));
            EXPECT_EQ(h.sim.commandModel().status(*commandByName(QString::fromLatin1(v.name))).reason,
                      QString::fromUtf8(v.reason));
            EXPECT_EQ(v.onPanel && v.onDriveWindow, allowed);
        }
        // Giving the step: by the API, then by its key, each moves the board
        // exactly when the rule allows it.
        const bool stepAllowed = QString::fromUtf8(s.step).isEmpty();
        const int row = h.sim.route().CurRow;
        const Reply answer = command(R"({"command":"step","direction":"forward"})");
        EXPECT_EQ(answer.status, stepAllowed ? 200 : 409);
        EXPECT_EQ(answer.json.value(QStringLiteral("reason")).toString(), QString::fromUtf8(s.step));
        h.time.advance(0s);
        QTest::keyClick(&h.sim.board(), Qt::Key_Right);
        h.time.advance(0s);
        EXPECT_EQ(h.sim.route().CurRow, row + (stepAllowed ? 2 : 0));
    }
    h.sim.optionsDialog()->closeAsOk();
    EXPECT_TRUE(h.messages.shown.empty());
}

TEST_F(RemoteControlRun, TheCodeShowsWhileOtherDevicesMayUseItAndGoesWithTheServer)
{
    remote.apply(on(0, true));
    ASSERT_TRUE(remote.server().isListening());
    const QString code = remote.server().pairingCode();
    ASSERT_EQ(code.size(), RemoteServer::kCodeDigits);
    QLabel *label = h.sim.panel().remoteCodeLabel();
    EXPECT_TRUE(label->isVisibleTo(&h.sim.panel()));
    EXPECT_EQ(label->text(), QStringLiteral("リモート ") + code);
    for (const QString &line : printed)
        EXPECT_FALSE(line.contains(code)) << line.toStdString();

    remote.apply(RemoteOptions{}); // turned off
    EXPECT_FALSE(remote.server().isListening());
    EXPECT_FALSE(label->isVisibleTo(&h.sim.panel()));
    EXPECT_TRUE(h.messages.shown.empty());
}

// A port in use is told in a box and on stderr, with where to choose
// another: the options dialog's row for a saved port, --remote for its own.
TEST_F(RemoteControlRun, APortInUseIsToldAndNothingListens)
{
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost));
    const QString busy =
        QStringLiteral("リモート操作のポート %1 はほかのプログラムが使っています。").arg(other.serverPort());
    const QString dialog = QStringLiteral("「設定...」で開くオプション画面の最後のページ（整理券プレビュー）で、"
                                          "「リモート操作を使う」の横の「ポート」にほかのポートを選んでください。");
    const QString option = QStringLiteral("--remote でほかのポートを指定してください（0 なら空いているポート）。");
    remote.apply(on(other.serverPort()));
    EXPECT_FALSE(remote.server().isListening());
    EXPECT_TRUE(printed.isEmpty());
    ASSERT_EQ(h.messages.shown.size(), 1u);
    EXPECT_EQ(h.messages.shown[0].kind, MessageKind::Error);
    EXPECT_EQ(h.messages.shown[0].text, busy + u'\n' + dialog);
    EXPECT_EQ(errors, QStringList{busy + dialog});

    remote.apply(on(other.serverPort()), RemoteControl::PortFrom::CommandLine);
    EXPECT_FALSE(remote.server().isListening());
    ASSERT_EQ(h.messages.shown.size(), 2u);
    EXPECT_EQ(h.messages.shown[1].text, busy + u'\n' + option);
    EXPECT_EQ(errors, (QStringList{busy + dialog, busy + option}));
}

// The dialog's texts that the message names are the dialog's own.
TEST_F(RemoteControlRun, TheMessageNamesTheDialogsOwnTexts)
{
    OptionsDialog &d = *h.sim.optionsDialog();
    const auto *on = qobject_cast<QAbstractButton *>(d.control(QStringLiteral("RemoteEnabled")));
    const auto *port = qobject_cast<QLabel *>(d.control(QStringLiteral("RemotePortText")));
    const auto *page = qobject_cast<QGroupBox *>(d.control(QStringLiteral("Page5")));
    ASSERT_TRUE(on && port && page);
    EXPECT_EQ(on->text(), QStringLiteral("リモート操作を使う"));
    EXPECT_EQ(port->text(), QStringLiteral("ポート"));
    EXPECT_EQ(page->title(), QStringLiteral("整理券プレビュー"));
    EXPECT_EQ(page->parentWidget()->findChildren<QGroupBox *>(QString(), Qt::FindDirectChildrenOnly).size(), 6)
        << "the sixth page is the last";
}

} // namespace
} // namespace mirtos
