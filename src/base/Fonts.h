#pragma once
// The one place where the face names the board asks for are mapped to the
// faces this system ships with. Every window and renderer relies on it.

#include <QString>
#include <QStringList>

namespace mirtos {

// Installs the face substitutions once; later calls do nothing. Needs a
// QGuiApplication.
void ensureFontSubstitutions();

// The faces standing in for `family`, first choice first (empty when the
// family is not one of ours).
QStringList fontStandIns(const QString &family);

} // namespace mirtos
