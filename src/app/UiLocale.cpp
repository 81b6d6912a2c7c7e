/*
 * Chooses the locale for the interface and answers the icon provider's texts from the file
 * dialog's context.
 */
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

QString FileTypeTranslator::translate(const char *context, const char *sourceText, const char *disambiguation,
                                      int n) const
{
    // A null result lets Qt go on to the translators installed before this one.
    if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
        return {};
    const QString text = qt_.translate("QFileDialog", sourceText, disambiguation, n);
    // Falls back to the entry without a disambiguation.
    return text.isEmpty() ? qt_.translate("QFileDialog", sourceText, nullptr, n) : text;
}

} // namespace mirtos
