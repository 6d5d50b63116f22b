#include <gtest/gtest.h>

TEST(Build, Is32Bit)
{
    EXPECT_EQ(sizeof(void *), 4u);
    EXPECT_EQ(sizeof(wchar_t), 4u);
}
