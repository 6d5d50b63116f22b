/*
 * Checks the plain record helpers around a trace: one test follows a single IgnoreEntParams
 * through its initialisers and setters in turn, the other stores one hit id under each hit type
 * and reads it back through the three getters.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "qcommon/cm_traceresults.h"

namespace {

// Used only as a non-null filter value for the initialiser to clear; neither test calls it.
int32_t AcceptAll(int32_t)
{
    return 1;
}

} // namespace

TEST(CmTraceResults, IgnoreEntParamsInitialisersAndSetters)
{
    IgnoreEntParams params;
    // Non-zero bytes everywhere first, so a field the initialiser skipped would fail its check
    // below.
    std::memset(&params, 0x5A, sizeof(params));
    IgnoreEntParams_Init(&params);
    EXPECT_EQ(0u, params.contentmask);
    EXPECT_EQ(nullptr, params.prims);
    EXPECT_EQ(0, params.primCount);
    EXPECT_EQ(nullptr, params.ignoreEntity);
    EXPECT_EQ(1023, params.entityNum);
    EXPECT_EQ(1023, params.entityNum2);
    EXPECT_EQ(0, params.traceStaticModels);
    EXPECT_EQ(0, params.traceEntityModels);
    EXPECT_EQ(nullptr, params.priorityMap);
    EXPECT_EQ(nullptr, params.filter);

    params.filter = AcceptAll;
    IgnoreEntParams_InitWithBase(&params, 0x801);
    EXPECT_EQ(0x801u, params.contentmask);
    EXPECT_EQ(nullptr, params.filter);

    // Both trace switches were left at 0 by the initialiser, so the 1s below come from this call.
    IgnoreEntParams_SetParentAndChild(&params, 5, 6);
    EXPECT_EQ(5, params.entityNum);
    EXPECT_EQ(6, params.entityNum2);
    EXPECT_EQ(1, params.traceStaticModels);
    EXPECT_EQ(1, params.traceEntityModels);
    IgnoreEntParams_SetEntity(&params, 7);
    EXPECT_EQ(7, params.entityNum);
    EXPECT_EQ(6, params.entityNum2) << "the second number is kept";
}

TEST(CmTraceResults, HitIdsByHitType)
{
    // With counts of 10, id 7 is a valid index in both client lists.
    cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL] = 10;
    cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH] = 10;
    // Id 7 comes back only from the getter that matches the type: a glass hit gives entity 1022,
    // dynamic entity 0xFFFF and glass 7.
    const struct {
        TraceHitType type;
        uint16_t entity;
        uint16_t dynEnt;
        int drawType;
        int32_t glass;
    } cases[] = {
        {TRACE_HITTYPE_NONE, 1023, 0xFFFF, -5, -1},
        {TRACE_HITTYPE_ENTITY, 7, 0xFFFF, -5, -1},
        {TRACE_HITTYPE_DYNENT_MODEL, 1022, 7, DYNENT_DRAW_MODEL, -1},
        {TRACE_HITTYPE_DYNENT_BRUSH, 1022, 7, DYNENT_DRAW_BRUSH, -1},
        {TRACE_HITTYPE_GLASS, 1022, 0xFFFF, -5, 7},
    };
    for (const auto &c : cases) {
        TraceResults trace;
        std::memset(&trace, 0, sizeof(trace));
        Trace_SetHit(&trace, c.type, 7);
        EXPECT_EQ(c.type, trace.hitType);
        EXPECT_EQ(7, trace.hitId);
        EXPECT_EQ(c.entity, Trace_GetEntityHitId(&trace)) << c.type;
        int drawType = -5;
        EXPECT_EQ(c.dynEnt, Trace_GetDynEntHitId(&trace, &drawType)) << c.type;
        EXPECT_EQ(c.drawType, drawType) << "untouched without a dynamic entity";
        EXPECT_EQ(c.glass, Trace_GetGlassHitId(&trace)) << c.type;
    }
    // The counts are global state and would otherwise carry over into later tests.
    cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL] = 0;
    cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH] = 0;
}
