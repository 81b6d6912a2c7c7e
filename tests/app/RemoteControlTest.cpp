#include "app/RemoteControl.h"

#include "SimulatorHarness.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace mirtos {
namespace {

using namespace std::chrono_literals;

class RemoteControlRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A token made in LAN mode is saved at once: here, not beside the tests.
        ASSERT_TRUE(dir.isValid());
        h.sim.store().setSettingsFolders(dir.path(), dir.path());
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

    // One request from 127.0.0.2, which the server takes for another
    // device, as a stream controller on the LAN is.
    Reply fromOther(const QByteArray &request)
    {
        QTcpSocket socket;
        EXPECT_TRUE(socket.bind(QHostAddress(QStringLiteral("127.0.0.2"))));
        socket.connectToHost(QHostAddress::LocalHost, remote.server().port());
        socket.write(request);
        QByteArray got;
        QElapsedTimer deadline;
        deadline.start();
        qsizetype end = -1;
        qsizetype length = 0;
        while (deadline.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            got += socket.readAll();
            end = got.indexOf("\r\n\r\n");
            if (end < 0)
                continue;
            const qsizetype at = got.toLower().indexOf("content-length:");
            length = at < 0 ? 0 : got.mid(at + 15, got.indexOf('\r', at) - at - 15).trimmed().toLongLong();
            if (got.size() >= end + 4 + length)
                break;
        }
        return {got.split(' ').value(1).toInt(), QJsonDocument::fromJson(got.mid(end + 4, length)).object()};
    }
    Reply withToken(const QString &token, const QByteArray &path = "/api/state")
    {
        return fromOther("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token.toLatin1() +
                         "\r\n\r\n");
    }
    QString sidecar() const { return dir.filePath(QStringLiteral("app_tests.remote.ini")); }
    QString savedToken() const
    {
        RemoteOptions saved;
        return saved.load(sidecar()) ? saved.token : QStringLiteral("(no file)");
    }

    QTemporaryDir dir;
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

// Tools that cannot pair use the API token in LAN mode: made when LAN mode
// first starts, saved owner-only at once, shown in the options dialog, and
// renewed there, the old one refused from that moment. It is never printed
// or told in a message.
TEST_F(RemoteControlRun, TheApiTokenLetsToolsInAndARenewalShutsTheOldOneOut)
{
    remote.apply(on(0));
    EXPECT_TRUE(h.sim.remoteOptions().token.isEmpty()) << "none while only this machine may use it";
    EXPECT_FALSE(QFileInfo::exists(sidecar()));

    remote.apply(on(0, true));
    ASSERT_TRUE(remote.server().isListening());
    const QString token = h.sim.remoteOptions().token;
    ASSERT_TRUE(RemoteOptions::validToken(token)) << "made for LAN mode";
    EXPECT_EQ(savedToken(), token) << "saved at once";
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(sidecar()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_EQ(withToken(token).status, 200);
    EXPECT_EQ(withToken(token).json.value(QStringLiteral("rowCount")).toInt(), 0);
    const QByteArray body = R"({"command":"route","route":"1","section":1})";
    const Reply posted = fromOther(
        "POST /api/command HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token.toLatin1() +
        "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ(posted.status, 200);
    h.time.advance(3s); // the lamp test
    EXPECT_EQ(h.sim.route().CurRow, 0) << "the route was set";
    EXPECT_EQ(withToken(token, "/board.png").status, 401) << "the state and the commands only";

    // Started again, it keeps its token.
    remote.apply(on(0, true));
    EXPECT_EQ(h.sim.remoteOptions().token, token);
    EXPECT_EQ(withToken(token).status, 200);

    // The options dialog shows it, copies it and makes it anew.
    int restarted = 0;
    h.sim.remoteOptionsChanged = [&restarted](const RemoteOptions &) { ++restarted; };
    const QString code = remote.server().pairingCode();
    h.sim.showOptionsDialog();
    OptionsDialog &d = *h.sim.optionsDialog();
    auto *field = qobject_cast<QLineEdit *>(d.control(QStringLiteral("RemoteToken")));
    auto *copy = qobject_cast<QPushButton *>(d.control(QStringLiteral("RemoteTokenCopy")));
    auto *renew = qobject_cast<QPushButton *>(d.control(QStringLiteral("RemoteTokenRenew")));
    ASSERT_TRUE(field && copy && renew);
    EXPECT_EQ(renew->text(), QStringLiteral("トークンを作り直す"));
    EXPECT_EQ(field->text(), token);
    EXPECT_TRUE(field->isReadOnly());
    QGuiApplication::clipboard()->clear();
    copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), token);

    renew->click();
    const QString renewed = h.sim.remoteOptions().token;
    ASSERT_TRUE(RemoteOptions::validToken(renewed));
    EXPECT_NE(renewed, token);
    EXPECT_EQ(field->text(), renewed);
    EXPECT_EQ(savedToken(), renewed) << "saved at once, the dialog still open";
    const Reply old = withToken(token);
    EXPECT_EQ(old.status, 401);
    EXPECT_EQ(old.json, (QJsonObject{{QStringLiteral("error"), QStringLiteral("API トークンが違います")}}));
    EXPECT_EQ(withToken(renewed).status, 200);

    // 「キャンセル」 never brings a token given up back.
    d.cancelButton()->click();
    EXPECT_EQ(h.sim.remoteOptions().token, renewed);
    EXPECT_EQ(d.remoteOptions().token, renewed);
    EXPECT_EQ(withToken(token).status, 401);
    EXPECT_EQ(withToken(renewed).status, 200);
    EXPECT_EQ(restarted, 0) << "no restart";
    EXPECT_EQ(remote.server().pairingCode(), code);

    for (const QString &secret : {token, renewed}) {
        for (const QString &line : printed + errors)
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
        for (const Message &m : h.messages.shown)
            EXPECT_FALSE(m.text.contains(secret) || m.details.contains(secret));
        EXPECT_FALSE(h.sim.panel().remoteCodeLabel()->text().contains(secret));
    }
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
