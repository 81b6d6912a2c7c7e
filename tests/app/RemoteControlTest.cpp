#include "app/RemoteControl.h"

#include "SimulatorHarness.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>

#include <gtest/gtest.h>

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
    // Posts `body` to the API and waits for the answer (sockets are real;
    // the deadline only ends a test that would hang).
    int post(const QByteArray &body)
    {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/api/command").arg(remote.server().port())));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(network.post(request, body));
        QElapsedTimer deadline;
        deadline.start();
        while (!reply->isFinished() && deadline.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    test::SimulatorHarness h;
    QStringList printed;
    RemoteControl remote{h.sim, [this](const QString &line) { printed << line; }};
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
    h.sim.panel().cmdBlank()->setChecked(true); // the panel forbids steps now
    EXPECT_EQ(post(R"({"command":"step","direction":"forward"})"), 409);
    EXPECT_EQ(h.sim.route().CurRow, 1);
    EXPECT_TRUE(h.messages.shown.empty());
}

TEST_F(RemoteControlRun, TheCodeShowsWhileOtherDevicesMayUseItAndGoesWithTheServer)
{
    remote.apply(on(0, true));
    ASSERT_TRUE(remote.server().isListening());
    const QString code = remote.server().pairingCode();
    ASSERT_EQ(code.size(), 6);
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

TEST_F(RemoteControlRun, APortInUseIsToldAndNothingListens)
{
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost));
    remote.apply(on(other.serverPort()));
    EXPECT_FALSE(remote.server().isListening());
    EXPECT_TRUE(printed.isEmpty());
    ASSERT_EQ(h.messages.shown.size(), 1u);
    EXPECT_EQ(h.messages.shown[0].kind, MessageKind::Error);
    EXPECT_EQ(h.messages.shown[0].text, QStringLiteral("リモート操作のポート %1 はほかのプログラムが使っています。\n"
                                                       "「設定...」の最後のページでほかのポートを選んでください。")
                                            .arg(other.serverPort()));
}

} // namespace
} // namespace mirtos
