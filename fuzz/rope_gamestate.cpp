// The ropes' block of a game state as the client reads it: one entity number per rope end that
// hangs from a game entity, for a map of four ropes.
#include "fuzz_harness.h"

#include <cstdint>
#include <cstring>

#include "DynEntity/dynent.h"
#include "DynEntity/dynent_constraints.h"
#include "physics/phys_rope.h"
#include "qcommon/cm_local.h"
#include "qcommon/msg.h"

namespace {

DynEntityConstraint s_constraints[4];

} // namespace

void Fuzz_Init()
{
    memset(s_constraints, 0, sizeof(s_constraints));
    for (DynEntityConstraint &rope : s_constraints) {
        rope.type = CONSTRAINT_ROPE;
        rope.targetKind1 = DYNENT_CONSTRAINT_END_SCRIPT;
        rope.targetKind2 = DYNENT_CONSTRAINT_END_SCRIPT;
    }
    s_constraints[1].targetKind2 = DYNENT_CONSTRAINT_END_WORLD;
    cm.constraints = s_constraints;
    cm.numConstraints = 4;
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    // A message always has a buffer, an empty one too.
    FuzzBytes bytes(input, input + size);
    bytes.push_back(0);
    msg_t msg;
    MSG_InitReadOnly(&msg, bytes.data(), static_cast<int>(size));
    Rope_ParseGameState(&msg, 0);
}

// Seven ends named, and a short block.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    for (int ends : {7, 3}) {
        FuzzBytes seed;
        for (int e = 0; e < ends; ++e) {
            const int32_t entnum = e == 2 ? -1 : 20 + e;
            for (int b = 0; b < 4; ++b)
                seed.push_back(static_cast<uint8_t>(entnum >> (8 * b)));
        }
        seeds.push_back(seed);
    }
    return seeds;
}
