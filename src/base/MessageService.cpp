#include "base/MessageService.h"

#include <QStringList>

#include <cstdio>

namespace mirtos {

namespace {

class StderrMessageService final : public MessageService {
public:
    void show(const Message &message, std::function<void(MessageAnswer)> done) override
    {
        const QString title = message.title.isEmpty() ? ProgramTitle() : message.title;
        std::fprintf(stderr, "%s: %s\n", title.toUtf8().constData(), message.text.toUtf8().constData());
        if (!message.details.isEmpty())
            std::fprintf(stderr, "  %s\n", message.details.toUtf8().constData());
        if (done)
            done(message.kind == MessageKind::Question ? MessageAnswer::No : MessageAnswer::Ok);
    }
};

StderrMessageService &fallback()
{
    static StderrMessageService s;
    return s;
}

MessageService *installedService = nullptr;

} // namespace

MessageService &messages()
{
    return installedService ? *installedService : fallback();
}

MessageService *setMessageService(MessageService *service)
{
    MessageService *old = installedService;
    installedService = service;
    return old;
}

void showMessage(const QString &text, MessageKind kind, const QString &details)
{
    messages().show(Message{kind, {}, text, details});
}

void showMessageThen(const Message &message, std::function<void()> done)
{
    messages().show(message, [done = std::move(done)](MessageAnswer) {
        if (done)
            done();
    });
}

QString listedLines(const std::vector<int> &lines, std::size_t most)
{
    QStringList listed;
    for (std::size_t i = 0; i < lines.size() && i < most; ++i)
        listed << QString::number(lines[i]);
    QString where = listed.join(QStringLiteral("、"));
    if (lines.size() > most)
        where += QStringLiteral(" ほか %1 行").arg(lines.size() - most);
    return where;
}

} // namespace mirtos
