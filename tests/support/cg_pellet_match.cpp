/*
 * Reduces the recorder's entries to impact sounds and compares them with the server's impacts
 * index by index, then checks every pair of server hits for distance. The counts are asserted
 * first, since the loop indexes both lists up to the server's length.
 */
#include "support/cg_pellet_match.h"

#include <gtest/gtest.h>

#include <cmath>

#include "cgame/cg_bullet_impacts.h"
#include "universal/com_vector.h"

void CgExpectPelletsMatchServer(const CgImpactRecorder &recorder, const std::vector<CgServerImpact> &server,
                                Weapon weapon)
{
    std::vector<CgImpactRecorder::Entry> simulated;
    for (const CgImpactRecorder::Entry &entry : recorder.Entries()) {
        if (entry.sound)
            simulated.push_back(entry);
    }
    ASSERT_EQ(simulated.size(), server.size());
    const int pellets = static_cast<int>(server.size());
    int distinct = 0;
    for (int i = 0; i < pellets; ++i) {
        SCOPED_TRACE(testing::Message() << "pellet " << i);
        // An event's origin is cut to whole units toward zero.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(simulated[i].position[k], server[i].position[k] + std::copysign(0.5f, simulated[i].position[k]),
                        0.75f);
        const FxEffectDef *fx = nullptr;
        const char *sound = nullptr;
        CG_GetImpactEffectAndSound(weapon, server[i].surfType, 0, &fx, &sound);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(simulated[i].name, sound) << "the server's surface " << server[i].surfType;
        for (int j = 0; j < i; ++j)
            distinct += Vec3Distance(server[i].position, server[j].position) < 1.0f ? 0 : 1;
    }
    // Each unordered pair was counted once: 4 pellets make 6 pairs, and all 6 must be at least one
    // unit apart.
    EXPECT_EQ(distinct, pellets * (pellets - 1) / 2) << "the pellets spread apart";
}
