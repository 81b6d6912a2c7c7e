/*
 * Returns Qt's display name for the running system, such as "Windows 11".
 */
#include "supportlib/OsInfo.h"

#include <QSysInfo>

namespace mirtos {

QString GetOsInfo()
{
    return QSysInfo::prettyProductName();
}

} // namespace mirtos
