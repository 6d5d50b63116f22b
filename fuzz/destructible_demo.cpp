// The destructibles' block of a demo as playback reads it: entries of entity number, record
// index, piece count and piece healths until the entity number 1023, against a pool holding one
// record of three pieces.
#include "fuzz_harness.h"

#include <cstdint>

#include "cgame/cg_destructible.h"
#include "cgame/cg_entity_record.h"
#include "cgame/cg_main.h"
#include "qcommon/msg.h"

namespace {

DestructiblePiece s_pieces[3];
DestructibleDef s_def;

void Put16(FuzzBytes &bytes, int value)
{
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

} // namespace

void Fuzz_Init()
{
    // Playback finds the entities the entries name in the client game's entity records.
    CG_AllocLocalClientRecords();
    CG_InitDestructibles(0);
    for (DestructiblePiece &piece : s_pieces) {
        piece.health = 100;
        piece.parentPiece = -1;
        piece.stages[0].breakHealth = 0.5f;
    }
    s_def.name = "fuzz_crate";
    s_def.numPieces = 3;
    s_def.pieces = s_pieces;
    centity_t *cent = CG_GetEntity(0, 30);
    cent->nextState.number = 30;
    CG_SpawnClientDestructible(cent, &s_def, 0);
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    // A message always has a buffer, an empty one too.
    FuzzBytes bytes(input, input + size);
    bytes.push_back(0);
    msg_t msg;
    MSG_InitReadOnly(&msg, bytes.data(), static_cast<int>(size));
    CG_ReadDestructibleDemoState(&msg, 0);
}

// The pool's own record, one naming an index past the pool, and one of another piece count.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    const int entries[][3] = {{30, 0, 3}, {30, 5000, 3}, {30, 0, 2}};
    for (const auto &entry : entries) {
        FuzzBytes seed;
        Put16(seed, entry[0]);
        Put16(seed, entry[1]);
        seed.push_back(static_cast<uint8_t>(entry[2]));
        for (int p = 0; p < entry[2]; ++p)
            Put16(seed, 40);
        Put16(seed, 1023);
        seeds.push_back(seed);
    }
    return seeds;
}
