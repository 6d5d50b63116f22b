// A client game starting up asks its client for a standing stance.
#include <gtest/gtest.h>

#include "client/client.h"
#include "support/cg_harness.h"

TEST(CgInitInput, StartUpStandsTheClientsStanceRequest)
{
    CgHarness harness;
    ClientActive *cl = CL_GetLocalClientGlobals(0);
    ASSERT_TRUE(cl);
    cl->stance = 2; // prone, left from before
    harness.Init(0);
    EXPECT_EQ(0, CL_GetLocalClientGlobals(0)->stance);
}
