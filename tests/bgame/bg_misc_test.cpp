/*
 * Pins the path hash, which ignores letter case and slash direction but not a changed last letter,
 * and the shared game stamp.
 */
#include <gtest/gtest.h>

#include "bgame/bg_misc.h"

TEST(PathHash, SpellingsOfOnePathHashAlike)
{
    EXPECT_EQ(Com_HashPathName("sound/Vehicles/Heli.SND"), Com_HashPathName("SOUND\\vehicles\\heli.snd"));
    EXPECT_NE(Com_HashPathName("sound/vehicles/heli.snd"), Com_HashPathName("sound/vehicles/heli.snc"));
    // lookup2 of no bytes with initial value 0.
    EXPECT_EQ(Com_HashPathName(""), 0xBD49D10Du);
}

TEST(SharedGameStamp, IsFixed)
{
    EXPECT_EQ(BG_GetSharedGameStamp(), 3188211);
}
