/*
 * Builds the version text from the application's version and today's year, and shows it in a box
 * that deletes itself when closed.
 */
#include "app/VersionBox.h"

#include "base/MessageService.h"
#include "core/PanelCommands.h"

#include <QCoreApplication>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace mirtos {

QString versionBoxText(const QString &programName)
{
    const QStringList v = QCoreApplication::applicationVersion().split(u'.');
    // A part that is absent or not a number counts as 0: "2.5" gives 2, 5, 0.
    const auto part = [&](int i) { return i < v.size() ? v[i].toInt() : 0; };
    return versionText(programName, part(0), part(1), part(2), QDate::currentDate().year());
}

void showVersionBox(QWidget *owner, const QString &text, std::function<void()> closed)
{
    // Modality has to cover the whole window that `owner` sits in, hence window(); a null owner
    // gives a box without a parent.
    auto *box = new QDialog(owner ? owner->window() : nullptr);
    box->setObjectName(QStringLiteral("VersionBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("バージョン情報 - ") + ProgramTitle());
    auto *label = new QLabel(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed(), box);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, box, &QDialog::accept);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(label);
    layout->addWidget(buttons);
    // finished comes for OK and for Esc or the close button alike, so `closed` runs either way; it
    // may be empty.
    QObject::connect(box, &QDialog::finished, box, [closed = std::move(closed)](int) {
        if (closed)
            closed();
    });
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

} // namespace mirtos
