#include "app/RemoteControl.h"

#include "app/Simulator.h"
#include "base/MessageService.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace mirtos {

RemoteControl::RemoteControl(Simulator &sim, std::function<void(const QString &)> printLine,
                             std::function<void(const QString &)> printError)
    : sim_(sim), host_(sim), server_(host_), printLine_(std::move(printLine)), printError_(std::move(printError))
{
    sim_.remoteTokenChanged = [this](const QString &token) {
        if (server_.lan())
            server_.setApiToken(token.toLatin1());
    };
}

RemoteControl::~RemoteControl()
{
    sim_.remoteTokenChanged = nullptr;
    server_.stop();
}

void RemoteControl::apply(const RemoteOptions &options, PortFrom from)
{
    server_.stop();
    sim_.panel().setRemoteCode(QString());
    if (!options.enabled)
        return;
    QString error;
    // The saved token, not one of `options`: --remote leaves it as saved.
    const QByteArray token = options.lan ? sim_.ensureRemoteToken().toLatin1() : QByteArray();
    if (!server_.start({static_cast<quint16>(options.port), options.lan, token}, &error)) {
        const QString where =
            from == PortFrom::CommandLine
                ? QStringLiteral("--remote でほかのポートを指定してください（0 なら空いているポート）。")
                : QStringLiteral("「設定...」で開くオプション画面の最後のページ（整理券プレビュー）で、"
                                 "「リモート操作を使う」の横の「ポート」にほかのポートを選んでください。");
        showMessage(error + QStringLiteral("。\n") + where, MessageKind::Error);
        if (printError_)
            printError_(error + QStringLiteral("。") + where);
        return;
    }
    const QString port = QString::number(server_.port());
    if (printLine_)
        printLine_(QStringLiteral("リモート操作: http://127.0.0.1:%1/").arg(port));
    if (!options.lan)
        return;
    sim_.panel().setRemoteCode(server_.pairingCode());
    if (!printLine_)
        return;
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            printLine_(QStringLiteral("同じネットワークの機器から: http://%1:%2/").arg(address.toString(), port));
    }
}

} // namespace mirtos
