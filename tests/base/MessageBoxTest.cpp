#include "base/ui/QtMessageService.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <optional>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

QMessageBox *openBox()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            return box;
    return nullptr;
}

void activate(QWidget &w)
{
    w.activateWindow();
    QApplication::processEvents();
}

// Whichever window was active when a box opened is active again once the
// box has closed, by any of its buttons.
TEST(MessageBox, GivesTheFocusBackToTheWindowActiveBeforeIt)
{
    const struct {
        const char *what;
        MessageKind kind;
        QMessageBox::StandardButton press;
        int activeBefore; // 0 the first window, 1 the second
        MessageAnswer answer;
    } cases[] = {
        {"OK, second window", MessageKind::Error, QMessageBox::Ok, 1, MessageAnswer::Ok},
        {"OK, first window", MessageKind::Plain, QMessageBox::Ok, 0, MessageAnswer::Ok},
        {"No, second window", MessageKind::Question, QMessageBox::No, 1, MessageAnswer::No},
        {"Yes, second window", MessageKind::Question, QMessageBox::Yes, 1, MessageAnswer::Yes},
    };
    for (const auto &c : cases) {
        QWidget windows[2];
        for (QWidget &w : windows) {
            w.resize(200, 100);
            w.show();
        }
        activate(windows[c.activeBefore]);
        ASSERT_EQ(QApplication::activeWindow(), &windows[c.activeBefore]) << c.what;

        QtMessageService service;
        std::optional<MessageAnswer> answer;
        service.show(Message{c.kind, QStringLiteral("題"), QStringLiteral("本文"), {}},
                     [&answer](MessageAnswer a) { answer = a; });
        QApplication::processEvents();
        QMessageBox *box = openBox();
        ASSERT_NE(box, nullptr) << c.what;
        EXPECT_EQ(QApplication::activeWindow(), box) << c.what;
        box->button(c.press)->click();
        QApplication::processEvents();
        EXPECT_EQ(answer, c.answer) << c.what;
        EXPECT_EQ(QApplication::activeWindow(), &windows[c.activeBefore]) << c.what;
    }
}

} // namespace
} // namespace mirtos
