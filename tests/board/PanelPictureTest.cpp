#include "board/PanelPicture.h"

#include <gtest/gtest.h>

namespace mirtos {
namespace {

TEST(PanelPicture, HasTheBoardSize)
{
    EXPECT_EQ(builtInPanelPicture().size(), QSize(614, 304));
}

} // namespace
} // namespace mirtos
