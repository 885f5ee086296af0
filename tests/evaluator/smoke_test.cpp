/*
 * Calls the export on four short texts, checking the status and, where it succeeds, the value.
 */
#include <gtest/gtest.h>
#include "orrin_internal.h"
TEST(Smoke, Works) {
  double r = 0;
  EXPECT_EQ(Orrin("1+2*3#", &r), STATUS_OK);
  EXPECT_EQ(r, 7);
  EXPECT_EQ(Orrin("12345678901#", &r), STATUS_OK);
  EXPECT_EQ(r, 12345678901.0);
  EXPECT_EQ(Orrin("(1/0#", &r), STATUS_DIV_ZERO);
  EXPECT_EQ(Orrin("(2)(3)#", &r), STATUS_OK);
  EXPECT_EQ(r, 3);
}
