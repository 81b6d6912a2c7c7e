#pragma once
// The locale the user interface formats with. Its texts are Japanese, so
// month names in the calendar and file types in the file chooser are too,
// whatever the user's locale.

#include <QLocale>

namespace mirtos {

// The user's own locale when it is Japanese; Japanese (Japan) otherwise.
QLocale userInterfaceLocale(const QLocale &user);

// Makes userInterfaceLocale(user) the default of everything created
// afterwards: widgets, dialogs and QLocale().
void applyUserInterfaceLocale(const QLocale &user = QLocale::system());

} // namespace mirtos
