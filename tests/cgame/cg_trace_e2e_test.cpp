// End to end: on the collision world the server loads for the sample map, the client game's
// capsule trace between points clear of entities finds what the server's game trace finds.
#include <gtest/gtest.h>

#include "cgame/cg_colltree.h"
#include "cgame/cg_trace.h"
#include "server/sv_thread_test_support.h"
#include "server/sv_world.h"
#include "support/cg_harness.h"
#include "support/child_process.h"
#include "support/files_test_support.h"
#include "support/sample_map.h"

TEST(CgTraceEndToEnd, CapsuleTracesClearOfEntitiesMatchTheServersGameTrace)
{
    InChild([] {
        FilesTestFileSystem fs;
        StartServerWithMapAndFiles(fs, SampleMap_Build(), CgHarness_Files(), nullptr, false);
        CgHarness harness({.attachToServer = true});
        harness.SetSampleGameState();
        harness.Init(0);
        CG_ClearEntityCollWorld(0);
        struct Segment {
            vec3_t start, end;
        } segments[] = {
            {{-100, 80, 40}, {300, 80, 40}},     // into the east wall
            {{100, -80, 40}, {-300, -80, 40}},   // into the west wall
            {{-80, -100, 60}, {-80, 300, 60}},   // into the north wall
            {{80, 80, 100}, {80, 80, -100}},     // onto the floor
            {{-80, -80, 20}, {-80, -80, 400}},   // into the ceiling
            {{-100, -120, 30}, {200, 60, 90}},   // slanted, to the east wall
            {{60, -60, 2}, {60, 60, 2}},         // over the ramp's low side
            {{-60, 60, 64}, {-100, 100, 64}},    // nothing in the way
        };
        struct Box {
            vec3_t mins, maxs;
        } boxes[] = {{{0, 0, 0}, {0, 0, 0}}, {{-15, -15, 0}, {15, 15, 70}}, {{-4, -4, -4}, {4, 4, 4}}};
        const int mask = 0x2810011;
        for (const Box &box : boxes) {
            for (const Segment &s : segments) {
                TraceResults client;
                CG_TraceCapsule(&client, s.start, box.mins, box.maxs, s.end, ENTITYNUM_NONE, mask);
                TraceResults server;
                G_TraceCapsule(&server, s.start, box.mins, box.maxs, s.end, ENTITYNUM_NONE, mask, nullptr);
                SCOPED_TRACE(testing::Message() << s.start[0] << " " << s.start[1] << " " << s.start[2] << " box "
                                                << box.maxs[0]);
                EXPECT_EQ(client.fraction, server.fraction);
                EXPECT_EQ(client.sflags, server.sflags);
                EXPECT_EQ(client.hitType, server.hitType);
                EXPECT_EQ(client.hitId, server.hitId);
                EXPECT_EQ(client.startsolid, server.startsolid);
                for (int i = 0; i < 3; ++i)
                    EXPECT_EQ(client.normal[i], server.normal[i]) << i;
            }
        }
        harness.Shutdown();
    });
}
