#include "settings/ui/OptionsDialog.h"

#include <gtest/gtest.h>

namespace mirtos {
namespace {

TEST(OptionsDialogTest, Placeholder)
{
    Options o = Options::atCreation(QDate(2026, 12, 20));
    std::array<OleColor, 17> custom{};
    OptionsDialog dialog(o, custom);
    EXPECT_EQ(&dialog.options(), &o);
}

} // namespace
} // namespace mirtos
