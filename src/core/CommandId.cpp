#include "core/CommandId.h"

namespace mirtos {

namespace {

using D = CommandDelivery;
using I = CommandId;

constexpr std::array<CommandInfo, kCommandCount> kCatalogue{{
    {I::RouteSet, u"route", D::Urgent},
    {I::StepForward, u"step", D::Step},
    {I::StepBack, u"back", D::Step},
    {I::TapeNext, u"tapeNext", D::Step},
    {I::TapeBack, u"tapeBack", D::Step},
    {I::TapeStop, u"tapeStop", D::Now},
    {I::TapeAdjust, u"tapeAdjust", D::Now},
    {I::Blank, u"blank", D::Urgent},
    {I::LateNight, u"lateNight", D::Now},
    {I::BacklightOff, u"backlightOff", D::Urgent},
    {I::BacklightOn1, u"backlightOn1", D::Urgent},
    {I::BacklightOn2, u"backlightOn2", D::Urgent},
    {I::EntryKey, u"entryKey", D::Entry},
    {I::EntryList, u"entryList", D::Entry},
    {I::EntryFrame, u"entryFrame", D::Entry},
    {I::Scroll, u"scroll", D::Followed},
    {I::Options, u"options", D::Queued},
    {I::Version, u"version", D::Queued},
    {I::DrivePlay, u"drivePlay", D::Now},
    {I::DrivePause, u"drivePause", D::Now},
    {I::DriveStop, u"driveStop", D::Now},
    {I::DriveSpeed, u"driveSpeed", D::Now},
    {I::DriveInterval, u"driveInterval", D::Now},
    {I::DriveJump, u"driveJump", D::Now},
    {I::DriveWaitForVoice, u"driveWaitForVoice", D::Now},
    {I::Record, u"record", D::Now},
    {I::BoardSize, u"boardSize", D::Now},
    {I::BoardFullScreen, u"fullScreen", D::Now},
    {I::BoardBackground, u"background", D::Now},
    {I::RecordOptions, u"recordOptions", D::Queued},
    {I::FareKind, u"fareKind", D::Now},
    {I::Languages, u"languages", D::Now},
}};

constexpr bool inOrder()
{
    for (std::size_t i = 0; i < kCatalogue.size(); ++i)
        if (static_cast<std::size_t>(kCatalogue[i].id) != i)
            return false;
    return true;
}
static_assert(inOrder(), "the catalogue lists every command in the order of CommandId");

} // namespace

const std::array<CommandInfo, kCommandCount> &commandCatalogue()
{
    return kCatalogue;
}

const CommandInfo &commandInfo(CommandId id)
{
    return kCatalogue[static_cast<std::size_t>(id)];
}

QString commandName(CommandId id)
{
    return QString::fromUtf16(commandInfo(id).name);
}

std::optional<CommandId> commandByName(const QString &name)
{
    for (const CommandInfo &info : kCatalogue)
        if (name == QStringView(info.name))
            return info.id;
    return std::nullopt;
}

CommandId backlightCommand(int state)
{
    return state <= 0 ? CommandId::BacklightOff : state == 1 ? CommandId::BacklightOn1 : CommandId::BacklightOn2;
}

std::optional<int> backlightState(CommandId id)
{
    switch (id) {
    case CommandId::BacklightOff: return 0;
    case CommandId::BacklightOn1: return 1;
    case CommandId::BacklightOn2: return 2;
    default: return std::nullopt;
    }
}

} // namespace mirtos
