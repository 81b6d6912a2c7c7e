#include "base/ui/QtMessageService.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace mirtos {

void QtMessageService::show(const Message &message, std::function<void(MessageAnswer)> done)
{
    // The window the box interrupts takes the focus back when it closes;
    // left to the window manager, it goes to whichever window it likes.
    const QPointer<QWidget> before = QApplication::activeWindow();
    auto *box = new QMessageBox(before);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowTitle(message.title.isEmpty() ? ProgramTitle() : message.title);
    box->setText(message.text);
    if (!message.details.isEmpty())
        box->setDetailedText(message.details);
    switch (message.kind) {
    case MessageKind::Plain: box->setIcon(QMessageBox::NoIcon); break;
    case MessageKind::Information: box->setIcon(QMessageBox::Information); break;
    case MessageKind::Warning: box->setIcon(QMessageBox::Warning); break;
    case MessageKind::Error: box->setIcon(QMessageBox::Critical); break;
    case MessageKind::Question: box->setIcon(QMessageBox::Question); break;
    }
    if (message.kind == MessageKind::Question) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton(QMessageBox::No);
    } else {
        box->setStandardButtons(QMessageBox::Ok);
    }
    QObject::connect(box, &QMessageBox::finished, box, [box, before, done = std::move(done)](int) {
        if (before && before->isVisible())
            before->activateWindow();
        if (!done)
            return;
        const auto *clicked = box->clickedButton();
        const bool yes = clicked && box->standardButton(const_cast<QAbstractButton *>(clicked)) == QMessageBox::Yes;
        done(box->standardButtons() & QMessageBox::Yes ? (yes ? MessageAnswer::Yes : MessageAnswer::No)
                                                       : MessageAnswer::Ok);
    });
    box->open();
}

} // namespace mirtos
