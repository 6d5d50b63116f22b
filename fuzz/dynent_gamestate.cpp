// The dynamic-entity block of a game state as the primary local client reads it, over a map of
// four brush dynents of a type that takes no rigid body: absolute ids, positions, quaternion
// bytes and optional velocities until the end marker.
#include "fuzz_harness.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_client.h"
#include "client/client.h"
#include "qcommon/cm_local.h"
#include "qcommon/msg.h"

namespace {

constexpr int kBrushes = 4;
DynEntityDef s_defs[kBrushes];
DynEntityClient s_clients[kBrushes];
DynEntityPose s_poses[kBrushes];

void Fuzz_PushShort(FuzzBytes &bytes, int value)
{
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

} // namespace

void Fuzz_Init()
{
    memset(s_defs, 0, sizeof(s_defs));
    for (DynEntityDef &def : s_defs)
        def.type = DYNENT_TYPE_DESTRUCT;
    cm.dynEntPlacedModelCount = 0;
    cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL] = 0;
    cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH] = kBrushes;
    cm.dynEntDefList[DYNENT_DRAW_BRUSH] = s_defs;
    cm.dynEntClientList[DYNENT_DRAW_BRUSH] = s_clients;
    cm.dynEntPoseList[DYNENT_DRAW_BRUSH] = s_poses;
    CL_LocalClient_SetFlags(0, LCF_ACTIVE);
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    // A message always has a buffer, an empty one too.
    FuzzBytes bytes(input, input + size);
    bytes.push_back(0);
    msg_t msg;
    MSG_InitReadOnly(&msg, bytes.data(), static_cast<int>(size));
    DynEntCl_ParseGameState(&msg, 0);
}

// Brush 1 moved (absolute id 257: behind the 256 extra model slots) without velocities, then the
// end marker; and one whose velocities are cut short.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    FuzzBytes moved;
    Fuzz_PushShort(moved, 257);
    for (float v : {10.0f, 20.0f, 30.0f}) {
        const uint32_t bits = std::bit_cast<uint32_t>(v);
        for (int b = 0; b < 4; ++b)
            moved.push_back(static_cast<uint8_t>(bits >> (8 * b)));
    }
    for (uint8_t q : {128, 128, 128, 255})
        moved.push_back(q);
    FuzzBytes cut = moved;
    moved.push_back(0);
    Fuzz_PushShort(moved, 0xFFFF);
    cut.push_back(1);
    cut.push_back(0x40);
    return {moved, cut};
}
