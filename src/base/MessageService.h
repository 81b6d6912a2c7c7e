#pragma once
// Every message the program shows the user goes through one service, so that
// tests can replace it and assert the exact text and kind without a window.

#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace mirtos {

// The program's title, carried by every message box that names none itself.
inline const QString &ProgramTitle()
{
    static const QString title = QStringLiteral("ミルトスRav4");
    return title;
}

enum class MessageKind {
    Plain,       // OK only, no icon
    Information, // OK, information icon
    Warning,     // OK, warning icon
    Error,       // OK, error icon
    Question,    // Yes / No
};

struct Message {
    MessageKind kind = MessageKind::Plain;
    QString title; // empty: the program's title
    QString text;
    QString details; // optional, shown on request
};

enum class MessageAnswer { Ok, Yes, No };

class MessageService {
public:
    virtual ~MessageService() = default;
    // Shows the message without blocking the caller. `done`, when given,
    // receives the user's answer once the box is closed.
    virtual void show(const Message &message, std::function<void(MessageAnswer)> done = {}) = 0;
};

// The service in force. Until one is installed, messages go to a service that
// writes them to stderr, so nothing is lost in tools and early start-up.
MessageService &messages();

// Installs `service` and returns the one it replaces. The caller keeps
// ownership; pass nullptr to go back to the default.
MessageService *setMessageService(MessageService *service);

// Convenience: a plain modal-style box with the program's title.
void showMessage(const QString &text, MessageKind kind = MessageKind::Plain, const QString &details = {});
// Shows `message`, then runs `done` (when set) once the user has closed it,
// whatever the answer.
void showMessageThen(const Message &message, std::function<void()> done);

// Line numbers for a message: "3、5、6" for the first `most`, then
// " ほか N 行" for the rest, so a file of many faults gets a short box.
QString listedLines(const std::vector<int> &lines, std::size_t most = 10);

} // namespace mirtos
