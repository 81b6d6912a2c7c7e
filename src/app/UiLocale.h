#pragma once
// The locale the user interface formats with. Its texts are Japanese, so
// month names in the calendar and file types in the file chooser are too,
// whatever the user's locale.

#include <QLocale>
#include <QTranslator>

namespace mirtos {

// The user's own locale when it is Japanese; Japanese (Japan) otherwise.
QLocale userInterfaceLocale(const QLocale &user);

// Makes userInterfaceLocale(user) the default of everything created
// afterwards: widgets, dialogs and QLocale().
void applyUserInterfaceLocale(const QLocale &user = QLocale::system());

// Qt's Japanese catalogue holds the file chooser's "Folder" and "Drive" only
// under the file dialog's context, not under the icon provider's that asks
// for them; this translator answers the icon provider from there.
class FileTypeTranslator final : public QTranslator {
public:
    explicit FileTypeTranslator(const QTranslator &qt) : qt_(qt) {}
    QString translate(const char *context, const char *sourceText, const char *disambiguation, int n) const override;
    bool isEmpty() const override { return qt_.isEmpty(); }

private:
    const QTranslator &qt_;
};

} // namespace mirtos
