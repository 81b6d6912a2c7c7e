#include "base/DescriptorLimit.h"

#include <algorithm>
#include <climits>

#include <sys/resource.h>

namespace mirtos {

namespace {

int asInt(rlim_t limit)
{
    if (limit == RLIM_INFINITY)
        return INT_MAX;
    return static_cast<int>(std::min<rlim_t>(limit, INT_MAX));
}

} // namespace

int raiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return descriptorLimit();
    if (limit.rlim_cur != limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &raised);
    }
    return descriptorLimit();
}

int descriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    return asInt(limit.rlim_cur);
}

} // namespace mirtos
