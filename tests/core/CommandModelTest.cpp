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
    EXPECT_EQ(ran, (QStringList{QStringLiteral("route"), QStringLiteral("blank on"), QStringLiteral("blank off"),
                                QStringLiteral("backlightOn2")}));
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
