#include "core/ui/CommandBinding.h"

#include <QAbstractButton>
#include <QAction>
#include <QSignalBlocker>
#include <QWidget>

namespace mirtos {

CommandBinding::CommandBinding(CommandModel &model, QObject *parent) : QObject(parent), model_(model)
{
    connect(&model_, &CommandModel::changed, this, &CommandBinding::sync);
}

void CommandBinding::give(CommandId id, const Args &args)
{
    model_.trigger(id, args ? args() : CommandArgs{});
    // A refused switch springs back; a taken one shows what it was given.
    sync();
}

void CommandBinding::button(QAbstractButton *button, CommandId id, Args args)
{
    bound_.push_back({button, id, Bound::Kind::Button});
    connect(button, &QAbstractButton::clicked, this, [this, id, args = std::move(args)] { give(id, args); });
    sync();
}

void CommandBinding::action(QAction *action, CommandId id, Args args)
{
    bound_.push_back({action, id, Bound::Kind::Action, args});
    connect(action, &QAction::triggered, this, [this, id, args = std::move(args)] { give(id, args); });
    sync();
}

void CommandBinding::enabledBy(QWidget *widget, CommandId id)
{
    bound_.push_back({widget, id, Bound::Kind::Holder});
    sync();
}

void CommandBinding::sync()
{
    for (const Bound &b : bound_) {
        if (!b.object)
            continue;
        const CommandStatus status = b.args ? model_.status(b.id, b.args()) : model_.status(b.id);
        switch (b.kind) {
        case Bound::Kind::Button: {
            auto *button = static_cast<QAbstractButton *>(b.object.data());
            button->setEnabled(status.enabled);
            if (button->isCheckable() && button->isChecked() != status.checked) {
                const QSignalBlocker quiet(button);
                button->setChecked(status.checked);
            }
            break;
        }
        case Bound::Kind::Action: {
            auto *action = static_cast<QAction *>(b.object.data());
            action->setEnabled(status.enabled);
            if (action->isCheckable() && action->isChecked() != status.checked) {
                const QSignalBlocker quiet(action);
                action->setChecked(status.checked);
            }
            break;
        }
        case Bound::Kind::Holder: static_cast<QWidget *>(b.object.data())->setEnabled(status.enabled); break;
        }
    }
}

} // namespace mirtos

#include "moc_CommandBinding.cpp"
