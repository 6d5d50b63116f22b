#pragma once
// Zombie barrier entities: each piece is a client-only entity whose animation follows the
// server's progress byte, and a small state machine per piece plays the tear-down and rebuild
// cues (sounds, effects) as the piece's state changes.
#include <cstdint>

#include "cgame/cg_local.h"

struct FxEffectDef;
struct XAnim_s;
struct XModel;

enum : int {
    CG_MAX_ZBARRIERS = 128,
    CG_ZBARRIER_PIECES = 6,
};

// Bits of a piece's flags byte.
enum : uint8_t {
    ZBARRIER_PIECE_ALT_MODEL_1 = 1 << 0,
    ZBARRIER_PIECE_ALT_MODEL_2 = 1 << 1,
    ZBARRIER_PIECE_TEARING_DOWN = 1 << 2,
    ZBARRIER_PIECE_HIDDEN = 1 << 3,
    ZBARRIER_PIECE_SPECIAL = 1 << 4,
};

// A piece's cue state from its flags and progress.
enum CgZBarrierCueState : uint8_t {
    ZBARRIER_TORN_DOWN = 0,
    ZBARRIER_REBUILDING = 1,
    ZBARRIER_BUILT = 2,
    ZBARRIER_TEARING_DOWN = 3,
};

// What the cues of one piece use.
struct CgZBarrierPieceDef {
    XModel *models[3]; // normal, alternate 1, alternate 2
    const FxEffectDef *effects[2];
    vec3_t effectSpots[2]; // in the piece's frame
    const char *rebuildSound;
    const char *tearDownStartSound;
    bool rebuildHasSecondPart;
    float delayMin; // seconds
    float delayMax;
    // The piece's animations (1 building up, 2 tearing down); null for none.
    XAnim_s *anims;
};
struct CgZBarrierDef {
    int pieceCount;
    const char *tearDownSound[2]; // normal, with alternate model 2
    const char *secondTearDownSound[2];
    float secondSoundDelay; // seconds, 0 for none
    // The camera shake with the second tear-down sound: a random scale and duration (seconds) in
    // their ranges, felt within the radius of the piece.
    bool tearDownShake;
    float shakeScaleMin;
    float shakeScaleMax;
    float shakeDurationMin;
    float shakeDurationMax;
    float shakeRadius;
    CgZBarrierPieceDef pieces[CG_ZBARRIER_PIECES];
};

struct CgZBarrier;
using CgZBarrierCue = void (*)(int localClientNum, CgZBarrier *barrier, const CgZBarrierDef *def, int pieceIndex,
                               const uint8_t *stateBytes);

struct CgZBarrierPiece {
    int entnum; // the piece's client-only entity, -1 for none
    CgZBarrierCue cue;
    int time; // the next cue step's time, or the last progress seen
    int companion; // a companion client-only entity, -1 for none
    uint8_t state;
    uint8_t prevState;
    uint8_t step;
    uint8_t nextStep;
    uint8_t animIndex; // 1 building up, 2 tearing down, 0 none yet
    uint8_t changed;
    float fraction; // where the piece's animation stands, 0 .. 1
    uint8_t appliedAnim; // the animation the piece's tree plays, 0 none
};
struct CgZBarrier {
    uint8_t firstFrame;
    int entnum;
    CgZBarrierPiece pieces[CG_ZBARRIER_PIECES];
};

// Empties the pool of every local client (start-up and map restart).
void CG_ClearZBarriers();
int CG_GetZBarrierCount(int localClientNum);
// The barrier record of the entity, null for none.
CgZBarrier *CG_GetZBarrier(int localClientNum, const centity_t *cent);
// The definition of the entity's barrier type, null for an index the level has no type for.
const CgZBarrierDef *CG_GetZBarrierDef(const centity_t *cent);

void CG_ZBarrier(int localClientNum, centity_t *cent);
// Takes a record for the barrier and spawns its pieces; false (printed) when the pool is full.
bool CG_CreateZBarrierPieces(int localClientNum, centity_t *cent, const CgZBarrierDef *def);
uint8_t CG_ZBarrierCueStateOf(uint8_t flags, uint8_t progress);
// The animation fraction of a piece: a jump of more than 64 or the first frame applies at once.
float CG_ZBarrierPieceFraction(uint8_t prevProgress, uint8_t nextProgress, float frameInterpolation,
                               bool firstFrame);
void CG_UpdateZBarrierCues(int localClientNum, centity_t *cent, CgZBarrier *barrier, const CgZBarrierDef *def);
// A new snapshot: a piece whose flags byte changed is marked.
void CG_MarkZBarrierPieceChanges(int localClientNum, centity_t *cent);

void CG_ZBarrierRebuildCue(int localClientNum, CgZBarrier *barrier, const CgZBarrierDef *def, int pieceIndex,
                           const uint8_t *stateBytes);
void CG_ZBarrierTearDownCue(int localClientNum, CgZBarrier *barrier, const CgZBarrierDef *def, int pieceIndex,
                            const uint8_t *stateBytes);
// A special piece's rebuild: a companion entity rides the piece; on the fourth piece the note
// "switch" shows a random weapon of the client scripts' box table (on the fifth piece's companion
// too when the entry's flag is set); freed when the rebuild is done.
void CG_ZBarrierBoxCue(int localClientNum, CgZBarrier *barrier, const CgZBarrierDef *def, int pieceIndex,
                       const uint8_t *stateBytes);
void CG_ZBarrierFlyawayCue(int localClientNum, CgZBarrier *barrier, const CgZBarrierDef *def, int pieceIndex,
                           const uint8_t *stateBytes);
