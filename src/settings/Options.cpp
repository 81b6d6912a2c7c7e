#include "settings/Options.h"

namespace mirtos {

Options Options::atCreation(const QDate &today)
{
    Options o;
    o.SeiriFixedDate = dateText(today);
    return o;
}

} // namespace mirtos
