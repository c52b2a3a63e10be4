#include <gtest/gtest.h>

#include "text/text.h"

namespace hatchlet {
namespace {

TEST(ShortStrTest, Placeholder) { EXPECT_EQ(ShortStr("ab") + "c", ShortStr("abc")); }

}  // namespace
}  // namespace hatchlet
