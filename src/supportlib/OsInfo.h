#pragma once
// The operating system's name, as the announcements ask for it.

#include <QString>

namespace mirtos {

QString GetOsInfo();

} // namespace mirtos
