#include "app/UiLocale.h"

namespace mirtos {

QLocale userInterfaceLocale(const QLocale &user)
{
    if (user.language() == QLocale::Japanese)
        return user;
    return QLocale(QLocale::Japanese, QLocale::Japan);
}

void applyUserInterfaceLocale(const QLocale &user)
{
    QLocale::setDefault(userInterfaceLocale(user));
}

} // namespace mirtos
