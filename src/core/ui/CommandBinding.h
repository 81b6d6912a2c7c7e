#pragma once
// Widgets bound to the command model: each shows its command's status
// (enabled, and checked where it is a switch) and gives the command when
// used. A bound widget decides nothing itself.

#include "core/CommandModel.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QAbstractButton;
class QAction;
class QWidget;

namespace mirtos {

class CommandBinding : public QObject {
    Q_OBJECT
public:
    using Args = std::function<CommandArgs()>;

    explicit CommandBinding(CommandModel &model, QObject *parent = nullptr);

    // A click gives `id` (with `args()` when given); a checkable button
    // shows the command's switch state, not its own.
    void button(QAbstractButton *button, CommandId id, Args args = {});
    // A menu entry, the same way; with `args`, it shows the status of giving
    // the command with them.
    void action(QAction *action, CommandId id, Args args = {});
    // A widget that holds the command's controls: enabled when it is.
    void enabledBy(QWidget *widget, CommandId id);

    // Every bound widget shown as the model stands (also on its changed()).
    void sync();

    CommandModel &model() const { return model_; }

private:
    struct Bound {
        QPointer<QObject> object;
        CommandId id;
        enum class Kind { Button, Action, Holder } kind;
        Args args = {};
    };
    void give(CommandId id, const Args &args);

    CommandModel &model_;
    std::vector<Bound> bound_;
};

} // namespace mirtos
