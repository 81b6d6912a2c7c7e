#include "core/ui/EntryWidgets.h"

#include <QFrame>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

TEST(EntryWidgetsTest, Placeholder)
{
    QFrame a, b, c;
    EntryWidgets w(&a, &b, &c);
    EXPECT_EQ(w.frame(0), &a);
}

} // namespace
} // namespace mirtos
