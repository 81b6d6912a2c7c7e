#pragma once
// Buttons placed at fixed positions on the control panel.

#include <QPushButton>

namespace mirtos::panel_ui {

inline QPushButton *button(QWidget *parent, const QString &text, const QRect &geometry, const QString &style = {})
{
    auto *b = new QPushButton(text, parent);
    b->setGeometry(geometry);
    b->setFocusPolicy(Qt::TabFocus);
    if (!style.isEmpty())
        b->setStyleSheet(style);
    return b;
}

} // namespace mirtos::panel_ui
