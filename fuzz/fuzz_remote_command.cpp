// Any bytes as a command body of the remote control: parsing never faults,
// a refusal always says why, and what it takes is always inside its ranges.
#include "remote/RemoteHost.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString error;
    const std::optional<mirtos::RemoteCommand> command = mirtos::parseRemoteCommand(body, &error);
    if (!command) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    using Kind = mirtos::RemoteCommand::Kind;
    const mirtos::RemoteCommand &c = *command;
    if (body.size() > mirtos::kMaxCommandBytes)
        std::abort();
    if (c.kind == Kind::Route && (c.route < 1 || c.route > 99999 || c.section < 1 || c.section > 999))
        std::abort();
    if (c.kind == Kind::Backlight && (c.backlight < 0 || c.backlight > 2))
        std::abort();
    if (c.kind == Kind::LateNight && !c.on)
        std::abort();
    if (c.kind == Kind::Drive && c.drive == mirtos::RemoteCommand::DriveAction::Speed && c.speed != 1 && c.speed != 2 &&
        c.speed != 5 && c.speed != 10 && c.speed != 30 && c.speed != 60)
        std::abort();
    return 0;
}
