#include "core/ui/PanelBinding.h"

#include "core/ui/CommandBinding.h"
#include "core/ui/EntryWidgets.h"
#include "core/ui/frmCtl.h"

#include <QFrame>
#include <QGroupBox>
#include <QPushButton>
#include <QScrollBar>

namespace mirtos {

void bindPanel(CommandBinding &binding, frmCtl &panel)
{
    using I = CommandId;
    binding.button(panel.cmdBlank(), I::Blank);
    binding.button(panel.cmdBack(), I::StepBack);
    binding.button(panel.cmdNext(), I::StepForward);
    binding.enabledBy(panel.grpK_Tape(), I::TapeNext);
    binding.button(panel.cmdTapeBack(), I::TapeBack);
    binding.button(panel.cmdTapeNext(), I::TapeNext);
    binding.button(panel.cmdTapeStop(), I::TapeStop);
    binding.button(panel.cmdTapeSet(), I::TapeAdjust);
    for (int i = 0; i < 3; ++i)
        binding.button(panel.backlightButton(i), backlightCommand(i));
    binding.button(panel.cmdLateNight(), I::LateNight);
    binding.button(panel.cmdOptions(), I::Options);
    binding.button(panel.cmdVersion(), I::Version);
    // 「運賃の種類」: every kind in turn (those the route lacks passed over),
    // or one kind fixed.
    binding.action(panel.fareKindAction(0), I::FareKind, [] {
        CommandArgs args;
        args.fareCycle = {kFareKinds.begin(), kFareKinds.end()};
        return args;
    });
    for (const FareKind kind : kFareKinds)
        binding.action(panel.fareKindAction(static_cast<int>(kind) + 1), I::FareKind, [kind] {
            CommandArgs args;
            args.fareKind = kind;
            return args;
        });
    // 「言語」: each language turned on or off (Japanese stays on).
    for (const Language language : kLanguages)
        binding.action(panel.languageAction(language), I::Languages, [language] {
            CommandArgs args;
            args.languageToggle = language;
            return args;
        });
    // The frames hold the keys, the lists and the two 「リセット」; the
    // scroll box the bars and 「深夜料金」.
    binding.enabledBy(panel.entryFrame(0), I::EntryKey);
    binding.enabledBy(panel.entryFrame(1), I::EntryKey);
    binding.enabledBy(panel.scrollBox(), I::Scroll);

    EntryWidgets &e = panel.entry();
    CommandModel &model = binding.model();
    const auto with = [](int value) {
        CommandArgs args;
        args.value = value;
        return args;
    };
    QObject::connect(&e, &EntryWidgets::keyPressed, &binding,
                     [&model, with](int k) { model.trigger(I::EntryKey, with(k)); });
    QObject::connect(&e, &EntryWidgets::routeListClicked, &binding,
                     [&model, with] { model.trigger(I::EntryList, with(0)); });
    QObject::connect(&e, &EntryWidgets::sectionListClicked, &binding,
                     [&model, with] { model.trigger(I::EntryList, with(1)); });
    QObject::connect(&e, &EntryWidgets::frameDoubleClicked, &binding,
                     [&model, with](int i) { model.trigger(I::EntryFrame, with(i)); });
    QObject::connect(&e, &EntryWidgets::resetClicked, &binding, [&model](int source) {
        CommandArgs args;
        args.source = source;
        model.trigger(I::RouteSet, args);
    });
    QObject::connect(&e, &EntryWidgets::scrollChanged, &binding, [&model, &e](int) {
        CommandArgs args;
        args.value = e.speedBar()->value();
        args.pause = e.pauseBar()->value();
        model.trigger(I::Scroll, args);
    });
}

} // namespace mirtos
