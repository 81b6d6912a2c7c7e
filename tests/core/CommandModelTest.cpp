#include "core/CommandModel.h"

#include "../QtPrinters.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

using I = CommandId;

// A model over a situation the test sets, whose handlers log what they were
// given. The route set waits until the test lets it finish, as a lamp test
// does.
class CommandModelRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        situation.routeReady = true;
        model.setSituation([this] { return situation; });
        for (const CommandInfo &info : commandCatalogue())
            model.setHandler(info.id, [this, id = info.id](const CommandArgs &args, CommandModel::Done done) {
                QString line = commandName(id);
                if (args.on)
                    line += *args.on ? QStringLiteral(" on") : QStringLiteral(" off");
                ran << line;
                if (id == I::Blank)
                    situation.blank = args.on.value_or(true);
                if (const auto light = backlightState(id))
                    situation.backlight = *light;
                if (id == I::RouteSet)
                    waiting = std::move(done);
                else
                    done();
            });
    }
    // The waiting route set ends.
    void finishRouteSet()
    {
        ASSERT_TRUE(waiting);
        std::exchange(waiting, {})();
    }

    CommandSituation situation;
    CommandQueue queue;
    CommandModel model{queue};
    QStringList ran;
    CommandModel::Done waiting;
};

TEST_F(CommandModelRun, ARefusedCommandSaysWhyAndDoesNothing)
{
    situation.blank = true;
    const CommandModel::Answer answer = model.trigger(I::StepForward);
    EXPECT_FALSE(answer);
    EXPECT_EQ(answer.reason, QStringLiteral("表示消去中です"));
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_FALSE(queue.busy());
    EXPECT_TRUE(model.trigger(I::Blank)) << "the switch itself is taken";
    EXPECT_EQ(ran, QStringList{QStringLiteral("blank off")}) << "and turns over";
}

// Arguments the rule does not take now are refused as the command is.
TEST_F(CommandModelRun, ArgumentsTheRuleRefusesAreNotCarriedOut)
{
    CommandArgs child;
    child.fareKind = FareKind::Child;
    const CommandModel::Answer answer = model.trigger(I::FareKind, child);
    EXPECT_FALSE(answer);
    EXPECT_EQ(answer.reason, QStringLiteral("小児・現金の運賃データがありません"));
    EXPECT_TRUE(ran.isEmpty());
    situation.fareKinds[static_cast<std::size_t>(FareKind::Child)] = true;
    EXPECT_TRUE(model.trigger(I::FareKind, child));
    EXPECT_EQ(ran, QStringList{QStringLiteral("fareKind")});
}

// A queued command meets the rule again at its turn: what became refused
// meanwhile is dropped, and a box opened meanwhile does not hold it.
TEST_F(CommandModelRun, AQueuedCommandIsAskedAgainAtItsTurn)
{
    ASSERT_TRUE(model.trigger(I::RouteSet));
    ASSERT_TRUE(model.trigger(I::StepForward)) << "taken while the route set waits";
    situation.blank = true;
    finishRouteSet();
    EXPECT_EQ(ran, QStringList{QStringLiteral("route")}) << "the step was dropped on the blanked board";
    EXPECT_FALSE(queue.busy());

    situation.blank = false;
    ran.clear();
    ASSERT_TRUE(model.trigger(I::RouteSet));
    ASSERT_TRUE(model.trigger(I::StepForward));
    model.hold(QStringLiteral("ﾊﾞｰｼﾞｮﾝ"));
    EXPECT_EQ(model.trigger(I::StepBack).reason, QStringLiteral("「ﾊﾞｰｼﾞｮﾝ」の画面が開いています"));
    finishRouteSet();
    EXPECT_EQ(ran, (QStringList{QStringLiteral("route"), QStringLiteral("step")}));
    model.release(QStringLiteral("ﾊﾞｰｼﾞｮﾝ"));
    EXPECT_TRUE(model.enabled(I::StepBack));
}

// A flood while a command waits: route sets, blanks and backlights given in
// a row keep only their last one waiting, so every one is taken and the
// board ends as the last asked; beyond the bounds, commands are refused as
// busy and never run.
TEST_F(CommandModelRun, AFloodLeavesTheLastOfEachChoiceAndRefusesTheRestAsBusy)
{
    ASSERT_TRUE(model.trigger(I::RouteSet));
    for (int i = 0; i < 500; ++i) {
        CommandArgs route;
        route.route = QString::number(i + 1);
        ASSERT_TRUE(model.trigger(I::RouteSet, route));
    }
    for (int i = 0; i < 501; ++i)
        ASSERT_TRUE(model.trigger(I::Blank));
    EXPECT_TRUE(model.checked(I::Blank)) << "501 turns over: blanked";
    for (int i = 0; i < 500; ++i)
        ASSERT_TRUE(model.trigger(i % 2 ? I::BacklightOn1 : I::BacklightOn2));
    EXPECT_TRUE(model.checked(I::BacklightOn1)) << "the last backlight asked shows";
    EXPECT_EQ(queue.queued(), 3u);

    const auto busy = [](const CommandModel::Answer &answer) {
        return !answer && answer.busy &&
               answer.reason == QStringLiteral("待っている操作が多すぎます。少し待ってからもう一度どうぞ");
    };
    // Steps wait in tens; other commands in turn fill the queue.
    int refused = 0;
    for (int i = 0; i < 100; ++i)
        refused += busy(model.trigger(I::StepForward));
    EXPECT_EQ(refused, 100 - static_cast<int>(CommandQueue::maxWaitingSteps));
    refused = 0;
    for (int i = 0; i < 100; ++i) {
        const CommandModel::Answer answer = model.trigger(i % 2 ? I::Options : I::Version);
        EXPECT_TRUE(answer || busy(answer));
        refused += !answer;
    }
    EXPECT_GT(refused, 0);
    EXPECT_EQ(queue.queued(), CommandQueue::maxWaiting);

    finishRouteSet();
    EXPECT_EQ(ran.mid(0, 2), (QStringList{QStringLiteral("route"), QStringLiteral("route")}))
        << "the second route set is the last one asked, and holds the queue";
    finishRouteSet();
    EXPECT_EQ(ran.mid(2, 2), (QStringList{QStringLiteral("blank on"), QStringLiteral("backlightOn1")}));
    EXPECT_FALSE(queue.busy());
}

// A switch given while a command waits shows its new state at once, and
// turns over from what it shows; dropped at its turn, it shows the board's.
TEST_F(CommandModelRun, ASwitchGivenShowsItsStateUntilItsTurn)
{
    ASSERT_TRUE(model.trigger(I::RouteSet));
    ASSERT_TRUE(model.trigger(I::Blank));
    EXPECT_TRUE(model.checked(I::Blank)) << "given, before its turn";
    EXPECT_FALSE(situation.blank);
    ASSERT_TRUE(model.trigger(I::Blank));
    EXPECT_FALSE(model.checked(I::Blank)) << "the second turns over the first";
    ASSERT_TRUE(model.trigger(I::BacklightOn2));
    EXPECT_TRUE(model.checked(I::BacklightOn2));
    EXPECT_FALSE(model.checked(I::BacklightOff));
    EXPECT_EQ(model.chosenBacklight(), 2);
    finishRouteSet();
    EXPECT_EQ(ran, (QStringList{QStringLiteral("route"), QStringLiteral("blank off"), QStringLiteral("backlightOn2")}))
        << "the second blank, given right after the first, replaced it while it waited";
    EXPECT_FALSE(model.checked(I::Blank));
    EXPECT_TRUE(model.checked(I::BacklightOn2));

    // Refused at its turn: the switch shows the board again.
    ran.clear();
    ASSERT_TRUE(model.trigger(I::RouteSet));
    ASSERT_TRUE(model.trigger(I::Blank));
    EXPECT_TRUE(model.checked(I::Blank));
    situation.routeReady = false;
    finishRouteSet();
    EXPECT_EQ(ran, QStringList{QStringLiteral("route")});
    EXPECT_FALSE(model.checked(I::Blank));
}

// 「■」 acts at once, even while a command waits; a step waits its turn.
TEST_F(CommandModelRun, ACommandGivenNowDoesNotWait)
{
    situation.speechAvailable = situation.tapeGroup = situation.tapeButtons = true;
    ASSERT_TRUE(model.trigger(I::RouteSet));
    ASSERT_TRUE(model.trigger(I::TapeNext));
    ASSERT_TRUE(model.trigger(I::TapeStop));
    EXPECT_EQ(ran, (QStringList{QStringLiteral("route"), QStringLiteral("tapeStop")}));
    finishRouteSet();
    EXPECT_EQ(ran.last(), QStringLiteral("tapeNext"));
}

// Views are told when a status changes, and only then.
TEST_F(CommandModelRun, ViewsAreToldOfEveryChangeAndNothingElse)
{
    QSignalSpy changed(&model, &CommandModel::changed);
    model.refresh();
    const int first = changed.count();
    model.refresh();
    EXPECT_EQ(changed.count(), first) << "nothing changed";
    situation.blank = true;
    model.refresh();
    EXPECT_EQ(changed.count(), first + 1);
    ASSERT_TRUE(model.trigger(I::Blank));
    EXPECT_EQ(changed.count(), first + 2) << "the queue's run tells it";
    EXPECT_TRUE(model.enabled(I::StepForward));
    model.hold(QStringLiteral("設定"));
    EXPECT_EQ(changed.count(), first + 3);
    EXPECT_FALSE(model.enabled(I::StepForward));
}

} // namespace
} // namespace mirtos
