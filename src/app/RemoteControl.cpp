#include "app/RemoteControl.h"

#include "app/Simulator.h"
#include "base/MessageService.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace mirtos {

RemoteControl::RemoteControl(Simulator &sim, std::function<void(const QString &)> printLine)
    : sim_(sim), host_(sim), server_(host_), printLine_(std::move(printLine))
{}

RemoteControl::~RemoteControl()
{
    server_.stop();
}

void RemoteControl::apply(const RemoteOptions &options)
{
    server_.stop();
    sim_.panel().setRemoteCode(QString());
    if (!options.enabled)
        return;
    QString error;
    if (!server_.start({static_cast<quint16>(options.port), options.lan}, &error)) {
        showMessage(QStringLiteral("%1。\n「設定...」の最後のページでほかのポートを選んでください。").arg(error),
                    MessageKind::Error);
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
