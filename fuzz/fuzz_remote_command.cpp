// Any bytes as a command body of the remote control: parsing never faults,
// a refusal always says why, and what it takes is always one of the API's
// commands with its arguments inside their ranges.
#include "remote/RemoteHost.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using mirtos::CommandId;
    const QByteArray body(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString error;
    const std::optional<mirtos::RemoteCommand> command = mirtos::parseRemoteCommand(body, &error);
    if (!command) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    if (body.size() > mirtos::kMaxCommandBytes)
        std::abort();
    const std::vector<CommandId> ids = mirtos::remoteCommandIds();
    if (std::find(ids.begin(), ids.end(), command->id) == ids.end())
        std::abort();
    const mirtos::CommandArgs &a = command->args;
    const auto within = [](const QString &digits, int low, int high) {
        bool ok = false;
        const int n = digits.toInt(&ok);
        return ok && n >= low && n <= high;
    };
    switch (command->id) {
    case CommandId::RouteSet:
        if (a.source || !within(a.route, 1, 99999) || !within(a.section, 1, 999))
            std::abort();
        break;
    case CommandId::LateNight:
        if (!a.on)
            std::abort();
        break;
    case CommandId::DriveSpeed:
        if (std::find(std::begin(mirtos::TripDrive::kSpeeds), std::end(mirtos::TripDrive::kSpeeds), a.value) ==
            std::end(mirtos::TripDrive::kSpeeds))
            std::abort();
        break;
    case CommandId::DriveInterval:
        if (a.value < 1 || a.value > 3600)
            std::abort();
        break;
    case CommandId::DriveJump:
        if (a.value < 0 || a.value > 300)
            std::abort();
        break;
    case CommandId::BoardSize:
        if (a.zoom != 0 && !(a.zoom >= 1 && a.zoom <= 8))
            std::abort();
        break;
    case CommandId::BoardBackground:
        if (a.value < 0 || a.value > 2 || (a.colour.isValid() && a.colour.alpha() != 255))
            std::abort();
        break;
    default: break;
    }
    return 0;
}
