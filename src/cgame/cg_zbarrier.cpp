/*
 * Keeps the client's barriers: each barrier entity gets a record, and each of its pieces a
 * client-only entity that is shown, posed and given sounds and effects from the two state bytes
 * the snapshot holds for it. CG_ZBarrier is the per-frame path: it creates the pieces on first
 * sight, updates model and pose, then runs the cues, which need the piece entities and animation
 * indexes just set. A cue is a small state machine that is called once a frame until it clears
 * itself, with its step and time kept in the piece. Flag changes between snapshots reach the
 * update through the changed mark, which CG_MarkZBarrierPieceChanges sets and CG_ZBarrier clears
 * at its end. Records and cached definitions last until CG_ClearZBarriers.
 */
#include "cgame/cg_zbarrier.h"

#include "cgame/cg_camera_shake.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "EffectsCore/fx_lifecycle.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_zbarrier.h"
#include "cgame/cg_dobj.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_ents_fx.h"
#include "cgame/cg_ents_general.h"
#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_main.h"
#include "cgame/cg_scripted_anim.h"
#include "cgame/cg_ents_links.h"
#include "cgame/cg_sound.h"
#include "cgame/cg_spawn.h"
#include "cgame/cscr_anim.h"
#include "cgame/cscr_entitytypes.h"
#include "cgame/cscr_mp_clientfields.h"
#include "cgame/cscr_entities.h"
#include "client/cl_debug.h"
#include "clientscript/scr_stringlist.h"
#include "qcommon/com_print.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"
#include "xanim/xmodel.h"
#include "bgame/bg_entity_state.h"

namespace {

constexpr int kChannelCgame = 20;
constexpr uint8_t kProgressDone = 255;
// The largest step between two progress bytes that is still blended, about a quarter of the full
// range of 255.
constexpr int kBlendJumpLimit = 64;

// The steps of a cue. The random-delay step picks a time and turns into the wait step, which goes
// on to the piece's nextStep, so nextStep must be set before either is entered.
enum Step : uint8_t {
    STEP_START = 0,
    STEP_RANDOM_DELAY = 1,
    STEP_WAIT = 2,
    STEP_SECOND = 3,
    STEP_LAST = 4,
    STEP_DONE = 0xFF,
};

// Records are handed out in order and not given back singly: count grows until the whole pool is
// cleared.
struct Pool {
    int count;
    CgZBarrier records[CG_MAX_ZBARRIERS];
    // Record index + 1 of each snapshot entity, 0 for none; -1 once the full pool refused it.
    int16_t ofEntity[CG_MAX_SNAPSHOT_ENTITIES];
};
Pool s_pools[MAX_LOCAL_CLIENTS];

struct LevelDef {
    const ZBarrier *asset;
    CgZBarrierDef def;
};
// Indexed directly by barrier type. Type 0 is rejected by LevelDefOf, hence the extra entry.
LevelDef s_levelDefs[CSCR_MAX_ZBARRIER_TYPES + 1];

// The client's reading of a barrier asset: the boards that have a model are the pieces, with their
// models and effects. A board's two texts are the piece's animations (the entity types build the
// piece's tree from them), and the asset holds no cue sounds, so a level's barriers play none.
void ReadAsset(const ZBarrier *asset, CgZBarrierDef *def)
{
    *def = CgZBarrierDef{};
    // The first board without a model ends the list, so the pieces have no gaps: models in boards
    // 0, 1 and 3 give two pieces.
    for (int i = 0; i < ZBARRIER_BOARDS && i < CG_ZBARRIER_PIECES; ++i) {
        const ZBarrierBoard &board = asset->boards[i];
        if (!board.models[0])
            break;
        CgZBarrierPieceDef &piece = def->pieces[i];
        for (int m = 0; m < 3; ++m)
            piece.models[m] = board.models[m];
        piece.effects[0] = board.effects[0];
        piece.effects[1] = board.effects[1];
        def->pieceCount = i + 1;
    }
}

const CgZBarrierDef *LevelDefOf(int typeIndex)
{
    if (typeIndex < 1 || typeIndex > CSCR_MAX_ZBARRIER_TYPES)
        return nullptr;
    const CScrZBarrierType *type = CScr_GetZBarrierType(typeIndex);
    if (!type || !type->zbarrier)
        return nullptr;
    LevelDef &level = s_levelDefs[typeIndex];
    // The asset is read again only when the type's asset pointer differs from the cached one.
    // CG_ClearZBarriers nulls the cached pointer to force a new read.
    if (level.asset != type->zbarrier) {
        ReadAsset(type->zbarrier, &level.def);
        level.asset = type->zbarrier;
    }
    // The animations come from the type's trees and not from the asset, so they are refreshed on
    // every call. This has to follow ReadAsset, which resets the whole definition.
    for (int i = 0; i < CG_ZBARRIER_PIECES; ++i)
        level.def.pieces[i].anims = type->pieceTrees[i] ? XAnimGetAnims(type->pieceTrees[i]) : nullptr;
    return &level.def;
}

bool Valid(int localClientNum)
{
    return localClientNum >= 0 && localClientNum < MAX_LOCAL_CLIENTS;
}

// Each piece owns two consecutive bytes, flags and then progress: piece 3 has its flags in byte 6
// and its progress in byte 7.
uint8_t Flags(const uint8_t *stateBytes, int piece)
{
    return stateBytes[piece * 2];
}
uint8_t Progress(const uint8_t *stateBytes, int piece)
{
    return stateBytes[piece * 2 + 1];
}
const uint8_t *StateBytes(const LerpEntityStateTypeUnion &u)
{
    return reinterpret_cast<const uint8_t *>(u.zbarrier.pieces);
}

// Null for a piece that got no entity (entnum -1), so callers must test the result.
const centity_t *PieceEntity(int localClientNum, const CgZBarrier *barrier, int piece)
{
    const int entnum = barrier->pieces[piece].entnum;
    return entnum >= 0 && entnum < CG_MAX_ENTITIES ? CG_GetEntity(localClientNum, entnum) : nullptr;
}

void PlayAtPiece(int localClientNum, const CgZBarrier *barrier, int piece, const char *alias)
{
    if (!alias || !*alias)
        return;
    if (const centity_t *pieceEnt = PieceEntity(localClientNum, barrier, piece))
        CG_PlaySoundAliasByName(localClientNum, ENTITYNUM_WORLD, pieceEnt->pose.origin, false, 0, 1.0f, alias);
}

// Where the piece's effect spot is in the world, and the piece's axis.
void PieceSpot(const centity_t *pieceEnt, const vec3_t spot, vec3_t axis[3], vec3_t origin)
{
    AnglesToAxis(pieceEnt->pose.angles, axis);
    Vec3Copy(pieceEnt->pose.origin, origin);
    for (int i = 0; i < 3; ++i)
        Vec3Mad(origin, spot[i], axis[i], origin);
}

void SpawnPieceEffect(int localClientNum, const CgZBarrier *barrier, const CgZBarrierDef *def, int piece, int which)
{
    const CgZBarrierPieceDef &pieceDef = def->pieces[piece];
    if (!pieceDef.effects[which])
        return;
    const centity_t *pieceEnt = PieceEntity(localClientNum, barrier, piece);
    if (!pieceEnt || !CG_EffectsRunning(localClientNum))
        return;
    vec3_t axis[3], origin;
    PieceSpot(pieceEnt, pieceDef.effectSpots[which], axis, origin);
    FX_SpawnOrientedEffect(localClientNum, pieceDef.effects[which], CG_GetLocalClientGlobals(localClientNum)->time,
                           origin, axis);
}

// The tear-down's camera shake at the piece, when the barrier has one.
void ShakeAtPiece(int localClientNum, const CgZBarrier *barrier, const CgZBarrierDef *def, int piece)
{
    const centity_t *pieceEnt = PieceEntity(localClientNum, barrier, piece);
    if (!def->tearDownShake || !pieceEnt)
        return;
    // Each maximum is clamped with its minimum as the lower bound, so the range cannot be
    // reversed: a minimum of 5 with a maximum of 2 becomes 5 to 5. The duration limit of 3600
    // seconds gives at most 3,600,000 ms, which fits an int.
    const float scaleLo = std::clamp(def->shakeScaleMin, 0.0f, 10.0f);
    const float scale = CG_RandomFloatRange(scaleLo, std::clamp(def->shakeScaleMax, scaleLo, 10.0f));
    const float timeLo = std::clamp(def->shakeDurationMin, 0.0f, 3600.0f);
    const float seconds = CG_RandomFloatRange(timeLo, std::clamp(def->shakeDurationMax, timeLo, 3600.0f));
    const float radius = std::isfinite(def->shakeRadius) ? std::max(def->shakeRadius, 0.0f) : 0.0f;
    CG_ShakeCamera(localClientNum, scale, static_cast<int>(seconds * 1000.0f), pieceEnt->pose.origin, radius);
}

// Each piece's number at its effect spots and its origin, for placing the spots by eye.
void DrawEffectSpots(int localClientNum, const CgZBarrier *barrier, const CgZBarrierDef *def)
{
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < def->pieceCount; ++i) {
        const centity_t *pieceEnt = PieceEntity(localClientNum, barrier, i);
        if (!pieceEnt)
            continue;
        char text[16];
        std::snprintf(text, sizeof(text), "%i", i);
        for (int which = 0; which < 2; ++which) {
            if (!def->pieces[i].effects[which])
                continue;
            vec3_t axis[3], origin;
            PieceSpot(pieceEnt, def->pieces[i].effectSpots[which], axis, origin);
            CL_AddDebugString(origin, kWhite, 0.2f, text, 1);
        }
        CL_AddDebugString(pieceEnt->pose.origin, kWhite, 0.2f, text, 1);
    }
}

// Steps 1 and 2 of the cues: a random wait in the piece's delay range, then the next step.
bool RunWaitSteps(int localClientNum, CgZBarrierPiece &piece, const CgZBarrierPieceDef &pieceDef)
{
    const int now = CG_GetLocalClientGlobals(localClientNum)->time;
    if (piece.step == STEP_RANDOM_DELAY) {
        const float lo = std::clamp(pieceDef.delayMin, 0.0f, 3600.0f);
        const float hi = std::clamp(pieceDef.delayMax, lo, 3600.0f);
        piece.time = now + static_cast<int>(CG_RandomFloatRange(lo, hi) * 1000.0f);
        piece.step = STEP_WAIT;
        return true;
    }
    if (piece.step == STEP_WAIT) {
        // Even when the time has come the function returns true, so the next step runs on the
        // following call.
        if (now >= piece.time)
            piece.step = piece.nextStep;
        return true;
    }
    return false;
}

void EndCue(CgZBarrierPiece &piece)
{
    piece.cue = nullptr;
    piece.step = STEP_DONE;
}

// Leaves time and nextStep as the previous cue left them; a cue has to set what it uses. A cue
// still running on the piece is replaced.
void StartCue(CgZBarrierPiece &piece, CgZBarrierCue cue)
{
    piece.cue = cue;
    piece.step = STEP_START;
}

void SpawnPieces(int localClientNum, centity_t *cent, CgZBarrier *barrier, const CgZBarrierDef *def)
{
    // The loop also covers the slots beyond pieceCount, because the numbers there must be -1: 0
    // would pass as a valid entity number in PieceEntity.
    for (int i = 0; i < CG_ZBARRIER_PIECES; ++i) {
        CgZBarrierPiece &piece = barrier->pieces[i];
        piece.entnum = -1;
        piece.companion = -1;
        if (i >= def->pieceCount)
            continue;
        centity_t *pieceEnt = CG_AllocFakeEntity(localClientNum);
        // A piece without an entity keeps entnum -1 and is skipped from then on. It is not tried
        // again, since the barrier's record already exists; the other pieces still work.
        if (!pieceEnt) {
            Com_Printf(kChannelCgame, "Zombie barrier %i: no client entity for piece %i\n", cent->nextState.number, i);
            continue;
        }
        piece.entnum = pieceEnt->nextState.number;
        pieceEnt->nextState.eType = ET_SCRIPTMOVER;
        Vec3Copy(cent->pose.origin, pieceEnt->pose.origin);
        Vec3Copy(cent->pose.angles, pieceEnt->pose.angles);
        Vec3Copy(cent->pose.origin, pieceEnt->nextState.lerp.pos.trBase);
        Vec3Copy(cent->pose.angles, pieceEnt->nextState.lerp.apos.trBase);
        pieceEnt->flags |= CENT_FLAG_NEXT_VALID;
        pieceEnt->renderFlags |= CENT_RENDER_MOVER_USES_INDEX;
    }
}

// The second alternative wins when both flags are set. A flag whose model is missing falls through
// to the next choice, ending at the base model.
XModel *PieceModel(const CgZBarrierPieceDef &pieceDef, uint8_t flags)
{
    if ((flags & ZBARRIER_PIECE_ALT_MODEL_2) && pieceDef.models[2])
        return pieceDef.models[2];
    if ((flags & ZBARRIER_PIECE_ALT_MODEL_1) && pieceDef.models[1])
        return pieceDef.models[1];
    return pieceDef.models[0];
}

// The client's model index of a model (the piece entity draws by index); 0 when the level did not
// register it.
int GameModelIndex(int localClientNum, const XModel *model)
{
    const CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    // Starts at 1 because 0 is the answer for no match; a null model or missing statics also give
    // 0.
    for (int i = 1; model && cgs && i < CG_GAME_MODELS; ++i) {
        if (cgs->gameModels[i] == model)
            return i;
    }
    return 0;
}

// The piece's own tree over its animations (the entity's, freed with it), playing the wanted
// animation at the piece's fraction.
void PoseByAnimation(int localClientNum, CgZBarrierPiece &piece, XAnim_s *anims)
{
    DObj *obj = CG_GetEntityDObj(localClientNum, piece.entnum);
    const unsigned int anim = piece.animIndex;
    // Valid animations run from 1 to the tree size less one, so index 0 leaves the pose untouched.
    if (!obj || !anims || anim < 1 || anim >= XAnimGetAnimTreeSize(anims) || !XAnimHasTime(anims, anim))
        return;
    XAnimTree_s *tree = DObjGetTree(obj);
    // A DObj that has no tree, or a tree over other animations, gets a new one. appliedAnim is
    // reset with it, because the new tree has no weights yet and the block below must set them.
    if (!tree || XAnimGetAnims(tree) != anims) {
        tree = Com_XAnimCreateTree(anims);
        if (!tree)
            return;
        CScr_SetEntityOwnAnimTree(localClientNum, piece.entnum, tree);
        DObjSetTree(obj, tree);
        piece.appliedAnim = 0;
    }
    // Weights are touched only when the animation changes. Both calls use a blend time of 0, so
    // the new animation takes over at once.
    if (piece.appliedAnim != anim) {
        XAnimClearTreeGoalWeights(tree, 0, 0.0f, -1);
        XAnimSetGoalWeightNoParents(obj, anim, 1.0f, 0.0f, 1.0f, 0, 0, false, piece.entnum);
        piece.appliedAnim = static_cast<uint8_t>(anim);
    }
    float time = std::clamp(piece.fraction, 0.0f, 1.0f);
    // 1.0 is the wrap point of a loop, so a looped animation stops at the largest float below it,
    // about 0.99999994.
    if (XAnimIsLooped(anims, anim) && time >= 1.0f)
        time = std::nextafter(1.0f, 0.0f);
    XAnimSetTime(tree, anim, time, piece.entnum);
}

// The piece's animation places it from the barrier: its state names the animation and holds the
// barrier's placement as the animation's base, and the piece is linked to the barrier (no tag, no
// offset), so that the client-only entity pass carries it along.
void SetupPieceRecords(int localClientNum, const centity_t *cent, centity_t *pieceEnt, const CgZBarrierPiece &piece)
{
    pieceEnt->prevState.u.scriptMover.animScriptedAnim = piece.animIndex ? piece.animIndex : 1;
    // The barrier's placement is written as the base only while the piece has no scripted record;
    // after that these fields are left alone.
    if (!CG_GetScriptedRecord(localClientNum, pieceEnt)) {
        Vec3Copy(cent->pose.origin, pieceEnt->nextState.lerp.pos.trDelta);
        Vec3Copy(cent->pose.angles, pieceEnt->nextState.lerp.apos.trDelta);
    }
    // The link is made once. If creating it fails, the next frame's update finds no record and
    // tries again.
    if (CG_GetLinkRecord(localClientNum, pieceEnt))
        return;
    CgLinkRecord *link = CG_CreateLinkRecord(localClientNum, pieceEnt);
    if (!link)
        return;
    link->info.linkEnt = static_cast<int16_t>(cent->nextState.number);
    link->tagName = -1;
    link->noOffset = false;
    // The first three rows become the identity axes, and the fourth, where r never equals k,
    // becomes a zero offset.
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 3; ++k)
            link->matrix[r][k] = r == k ? 1.0f : 0.0f;
}

void UpdatePiece(int localClientNum, centity_t *cent, CgZBarrier *barrier, const CgZBarrierDef *def, int i)
{
    CgZBarrierPiece &piece = barrier->pieces[i];
    if (piece.entnum < 0)
        return;
    centity_t *pieceEnt = CG_GetEntity(localClientNum, piece.entnum);
    const uint8_t *next = StateBytes(cent->nextState.lerp.u);
    const uint8_t *prev = StateBytes(cent->prevState.u);
    const uint8_t flags = Flags(next, i);
    const uint32_t hideBits = EF_NODRAW | EF_NONSOLID;
    if (flags & ZBARRIER_PIECE_HIDDEN) {
        // EF_NONSOLID goes into both the previous and the next state, while EF_NODRAW is set in
        // the next state alone. The else branch clears exactly the same bits.
        pieceEnt->nextState.lerp.eFlags |= static_cast<int32_t>(hideBits);
        pieceEnt->prevState.eFlags |= static_cast<int32_t>(EF_NONSOLID);
    } else {
        pieceEnt->nextState.lerp.eFlags &= ~static_cast<int32_t>(hideBits);
        pieceEnt->prevState.eFlags &= ~static_cast<int32_t>(EF_NONSOLID);
    }
    const int index = GameModelIndex(localClientNum, PieceModel(def->pieces[i], flags));
    // The DObj is rebuilt only for a new model index or when there is none. This must come before
    // PoseByAnimation, which poses whatever DObj the entity has at that point.
    if (index != pieceEnt->nextState.index || !CG_GetEntityDObj(localClientNum, piece.entnum)) {
        pieceEnt->nextState.index = static_cast<uint16_t>(index);
        CG_UpdateScriptMoverDObj(localClientNum, pieceEnt);
    }
    const float frac = CG_GetLocalClientGlobals(localClientNum)->frameInterpolation;
    // The animation is picked again when the flags changed, not whenever progress moves: 2 for
    // tearing down, 1 for building or standing.
    if (piece.changed || !piece.animIndex || barrier->firstFrame)
        piece.animIndex = (flags & ZBARRIER_PIECE_TEARING_DOWN) ? 2 : 1;
    // The fraction has to be set before PoseByAnimation, which reads it from the piece.
    piece.fraction = CG_ZBarrierPieceFraction(Progress(prev, i), Progress(next, i), frac, barrier->firstFrame != 0);
    SetupPieceRecords(localClientNum, cent, pieceEnt, piece);
    PoseByAnimation(localClientNum, piece, def->pieces[i].anims);
}

} // namespace

void CG_ClearZBarriers()
{
    // Zeroing sets every ofEntity entry to 0, meaning not yet tried, so entities refused by a full
    // pool get another chance.
    for (Pool &pool : s_pools)
        std::memset(&pool, 0, sizeof(pool));
    for (LevelDef &level : s_levelDefs)
        level.asset = nullptr;
}

int CG_GetZBarrierCount(int localClientNum)
{
    return Valid(localClientNum) ? s_pools[localClientNum].count : 0;
}

CgZBarrier *CG_GetZBarrier(int localClientNum, const centity_t *cent)
{
    const int number = cent->nextState.number;
    if (!Valid(localClientNum) || number < 0 || number >= CG_MAX_SNAPSHOT_ENTITIES)
        return nullptr;
    const int slot = s_pools[localClientNum].ofEntity[number];
    // Entries are one-based: 3 means records[2]. The test for above zero turns both "none" (0) and
    // "refused" (-1) into null.
    return slot > 0 ? &s_pools[localClientNum].records[slot - 1] : nullptr;
}

const CgZBarrierDef *CG_GetZBarrierDef(const centity_t *cent)
{
    const int typeIndex = cent->nextState.lerp.u.zbarrier.barrierTypeIndex;
    const CgZBarrierDef *def = LevelDefOf(typeIndex);
    if (def && (def->pieceCount < 0 || def->pieceCount > CG_ZBARRIER_PIECES))
        return nullptr;
    return def;
}

// Progress counts up to 255 in both directions and the flag tells which one: with the tearing-down
// flag 254 is tearing down and 255 torn down, without it 254 is rebuilding and 255 built.
uint8_t CG_ZBarrierCueStateOf(uint8_t flags, uint8_t progress)
{
    const bool done = progress == kProgressDone;
    if (flags & ZBARRIER_PIECE_TEARING_DOWN)
        return done ? ZBARRIER_TORN_DOWN : ZBARRIER_TEARING_DOWN;
    return done ? ZBARRIER_BUILT : ZBARRIER_REBUILDING;
}

// Blends the two snapshots' progress: 100 to 150 at an interpolation of 0.5 gives about 0.49. A
// jump of more than 64, such as 250 to 0 when progress starts over, takes the new value at once
// instead of sweeping back through the animation. The first frame has no previous value to trust
// and does the same.
float CG_ZBarrierPieceFraction(uint8_t prevProgress, uint8_t nextProgress, float frameInterpolation, bool firstFrame)
{
    float fraction = static_cast<float>(nextProgress) / 255.0f;
    if (!firstFrame && std::abs(static_cast<int>(nextProgress) - static_cast<int>(prevProgress)) <= kBlendJumpLimit) {
        const float prev = static_cast<float>(prevProgress) / 255.0f;
        fraction = prev + (fraction - prev) * frameInterpolation;
    }
    return std::clamp(fraction, 0.0f, 1.0f);
}

bool CG_CreateZBarrierPieces(int localClientNum, centity_t *cent, const CgZBarrierDef *def)
{
    const int number = cent->nextState.number;
    if (!Valid(localClientNum) || number < 0 || number >= CG_MAX_SNAPSHOT_ENTITIES)
        return false;
    Pool &pool = s_pools[localClientNum];
    if (pool.count >= CG_MAX_ZBARRIERS) {
        Com_Printf(kChannelCgame, "Zombie barrier %i refused: all %i barrier records are in use\n", number,
                   CG_MAX_ZBARRIERS);
        // The -1 keeps CG_ZBarrier from asking again, so the message is printed once per entity
        // and not every frame.
        pool.ofEntity[number] = -1;
        return false;
    }
    CgZBarrier *barrier = &pool.records[pool.count];
    *barrier = CgZBarrier{};
    barrier->entnum = number;
    barrier->firstFrame = 1;
    // Increments first, so the stored value is the record index plus one: the first barrier stores
    // 1 and uses records[0]. True is returned even if some pieces got no entity.
    pool.ofEntity[number] = static_cast<int16_t>(++pool.count);
    SpawnPieces(localClientNum, cent, barrier, def);
    return true;
}

void CG_ZBarrier(int localClientNum, centity_t *cent)
{
    const int number = cent->nextState.number;
    if (!Valid(localClientNum) || number < 0 || number >= CG_MAX_SNAPSHOT_ENTITIES)
        return;
    const CgZBarrierDef *def = CG_GetZBarrierDef(cent);
    if (!def)
        return;
    // Only 0 leads to creation. A refused entity holds -1, and the lookup below then returns null.
    if (s_pools[localClientNum].ofEntity[number] == 0)
        CG_CreateZBarrierPieces(localClientNum, cent, def);
    CgZBarrier *barrier = CG_GetZBarrier(localClientNum, cent);
    if (!barrier)
        return;
    for (int i = 0; i < def->pieceCount; ++i)
        UpdatePiece(localClientNum, cent, barrier, def, i);
    CG_UpdateZBarrierCues(localClientNum, cent, barrier, def);
    // The marks and firstFrame are cleared last because both UpdatePiece and the cue update read
    // them during this frame.
    for (CgZBarrierPiece &piece : barrier->pieces)
        piece.changed = 0;
    barrier->firstFrame = 0;
}

void CG_UpdateZBarrierCues(int localClientNum, centity_t *cent, CgZBarrier *barrier, const CgZBarrierDef *def)
{
    static DvarLookup s_adjustSpots{"adjust_zbarrier_fx_spots"};
    const dvar_t *adjustSpots = Dvar_FindCached(&s_adjustSpots);
    if (adjustSpots && !std::strcmp(Dvar_DisplayableValue(adjustSpots), "1"))
        DrawEffectSpots(localClientNum, barrier, def);
    const uint8_t *stateBytes = StateBytes(cent->nextState.lerp.u);
    for (int i = 0; i < def->pieceCount; ++i) {
        CgZBarrierPiece &piece = barrier->pieces[i];
        const uint8_t flags = Flags(stateBytes, i);
        const bool special = (flags & ZBARRIER_PIECE_SPECIAL) != 0;
        const uint8_t state = CG_ZBarrierCueStateOf(flags, Progress(stateBytes, i));
        // On the first frame the state is recorded but nothing is played, so a barrier that is
        // already torn down when it first appears stays silent.
        if (barrier->firstFrame) {
            if (special && piece.companion >= CG_MAX_SNAPSHOT_ENTITIES) {
                CG_FreeFakeEntity(localClientNum, piece.companion - CG_MAX_SNAPSHOT_ENTITIES);
                piece.companion = -1;
            }
            piece.cue = nullptr;
        } else if (state != piece.prevState) {
            // Entering the rebuilding state starts a cue from any other state, while the tear-down
            // branches need the exact previous state. A change that fits no branch, such as built
            // straight to torn down, starts nothing and leaves a running cue in place.
            if (state == ZBARRIER_REBUILDING)
                StartCue(piece, special ? CG_ZBarrierBoxCue : CG_ZBarrierRebuildCue);
            else if (piece.prevState == ZBARRIER_BUILT && state == ZBARRIER_TEARING_DOWN)
                PlayAtPiece(localClientNum, barrier, i, def->pieces[i].tearDownStartSound);
            else if (piece.prevState == ZBARRIER_TEARING_DOWN && state == ZBARRIER_TORN_DOWN)
                StartCue(piece, special ? CG_ZBarrierFlyawayCue : CG_ZBarrierTearDownCue);
        }
        piece.state = state;
        piece.prevState = state;
        // Runs after the state change above, so a cue started in this frame also takes its first
        // step in it.
        if (piece.cue)
            piece.cue(localClientNum, barrier, def, i, stateBytes);
    }
}

// Plays the first sound, then after a fixed delay the second sound with the shake and the first
// effect, then after a random delay the second effect. It starts when the piece is fully torn
// down, not when the movement begins.
void CG_ZBarrierTearDownCue(int localClientNum, CgZBarrier *barrier, const CgZBarrierDef *def, int pieceIndex,
                            const uint8_t *stateBytes)
{
    CgZBarrierPiece &piece = barrier->pieces[pieceIndex];
    // The second alternative model also selects the second set of tear-down sounds.
    const int alt = (Flags(stateBytes, pieceIndex) & ZBARRIER_PIECE_ALT_MODEL_2) ? 1 : 0;
    if (RunWaitSteps(localClientNum, piece, def->pieces[pieceIndex]))
        return;
    switch (piece.step) {
    case STEP_START:
        PlayAtPiece(localClientNum, barrier, pieceIndex, def->tearDownSound[alt]);
        // A delay of 0.5 s at time 10000 waits until 10500. Without a delay the second step still
        // comes one call later. The cap of 3600 s keeps the conversion to milliseconds within an
        // int.
        if (def->secondSoundDelay > 0.0f) {
            piece.time = CG_GetLocalClientGlobals(localClientNum)->time +
                         static_cast<int>(std::min(def->secondSoundDelay, 3600.0f) * 1000.0f);
            piece.step = STEP_WAIT;
            piece.nextStep = STEP_SECOND;
        } else {
            piece.step = STEP_SECOND;
        }
        break;
    case STEP_SECOND:
        PlayAtPiece(localClientNum, barrier, pieceIndex, def->secondTearDownSound[alt]);
        ShakeAtPiece(localClientNum, barrier, def, pieceIndex);
        SpawnPieceEffect(localClientNum, barrier, def, pieceIndex, 0);
        piece.step = STEP_RANDOM_DELAY;
        piece.nextStep = STEP_LAST;
        break;
    case STEP_LAST:
        SpawnPieceEffect(localClientNum, barrier, def, pieceIndex, 1);
        EndCue(piece);
        break;
    default:
        EndCue(piece);
        break;
    }
}

// Plays the first effect and the sound as rebuilding starts. A piece with a second part waits a
// random delay and then plays the second effect with the same sound again; other pieces end the
// cue at once.
void CG_ZBarrierRebuildCue(int localClientNum, CgZBarrier *barrier, const CgZBarrierDef *def, int pieceIndex,
                           const uint8_t *)
{
    CgZBarrierPiece &piece = barrier->pieces[pieceIndex];
    const CgZBarrierPieceDef &pieceDef = def->pieces[pieceIndex];
    if (RunWaitSteps(localClientNum, piece, pieceDef))
        return;
    switch (piece.step) {
    case STEP_START:
        SpawnPieceEffect(localClientNum, barrier, def, pieceIndex, 0);
        PlayAtPiece(localClientNum, barrier, pieceIndex, pieceDef.rebuildSound);
        if (pieceDef.rebuildHasSecondPart) {
            piece.step = STEP_RANDOM_DELAY;
            piece.nextStep = STEP_SECOND;
        } else {
            EndCue(piece);
        }
        break;
    case STEP_SECOND:
        SpawnPieceEffect(localClientNum, barrier, def, pieceIndex, 1);
        PlayAtPiece(localClientNum, barrier, pieceIndex, pieceDef.rebuildSound);
        EndCue(piece);
        break;
    default:
        EndCue(piece);
        break;
    }
}

namespace {

// On a special barrier, piece 3's animation carries the "switch" notes that change the weapon, and
// piece 4's companion shows the same weapon when the table entry asks for it.
constexpr int kBoxSwitchPiece = 3;
constexpr int kBoxShowPiece = 4;
constexpr int kBoxRandomMax = 32;

// The model index of the invisible "tag_origin" model; 0 when the level has none.
int TagOriginModelIndex(int localClientNum)
{
    const CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    for (int i = 1; cgs && i < CG_GAME_MODELS; ++i) {
        if (cgs->gameModels[i] && cgs->gameModels[i]->name && !std::strcmp(cgs->gameModels[i]->name, "tag_origin"))
            return i;
    }
    return 0;
}

// A companion is a client-only entity, so its number lies at or above the snapshot range. Any
// other value, including -1 for none, gives null.
centity_t *Companion(int localClientNum, int entnum)
{
    return entnum >= CG_MAX_SNAPSHOT_ENTITIES && entnum < CG_MAX_ENTITIES ? CG_GetEntity(localClientNum, entnum)
                                                                          : nullptr;
}

// The companion shows only the invisible model.
void ShowCompanionModel(int localClientNum, int entnum, int modelIndex)
{
    centity_t *companion = Companion(localClientNum, entnum);
    if (!companion || modelIndex < 0 || modelIndex >= CG_GAME_MODELS)
        return;
    companion->nextState.index = static_cast<uint16_t>(modelIndex);
    companion->nextState.weapon = Weapon{};
    // A weapon shown earlier may have left hide bits and a weapon on the entity; they are cleared
    // before the DObj is rebuilt so they do not affect this model.
    std::memset(companion->hidePartBits, 0, sizeof(companion->hidePartBits));
    CG_UpdateScriptMoverDObj(localClientNum, companion);
}

// The companion shows the box entry's weapon: its model with the weapon's attachments and hide tags.
void ShowCompanionWeapon(int localClientNum, int entnum, const CScrBoxWeapon &entry)
{
    if (centity_t *companion = Companion(localClientNum, entnum))
        CG_SetEntityWeaponModel(localClientNum, companion, entry.modelIndex, BG_MakeWeapon(entry.weaponIndex));
}

// True when the piece's animation passes "switch" between the two progress values.
bool PassesSwitchNote(const CgZBarrierPieceDef &pieceDef, unsigned int anim, int fromProgress, int toProgress)
{
    const XAnim_s *anims = pieceDef.anims;
    if (!anims || anim < 1 || anim >= XAnimGetAnimTreeSize(anims) || fromProgress >= toProgress)
        return false;
    const unsigned int note = SL_FindString("switch");
    return note && XAnimNotetrackInRange(anims, anim, note, static_cast<float>(fromProgress) / kProgressDone,
                                         static_cast<float>(toProgress) / kProgressDone);
}

} // namespace

// Gives the piece a companion entity that follows it while it rebuilds, swaps the weapon shown at
// each "switch" note, and frees the companion when progress reaches 255.
void CG_ZBarrierBoxCue(int localClientNum, CgZBarrier *barrier, const CgZBarrierDef *def, int pieceIndex,
                       const uint8_t *stateBytes)
{
    CgZBarrierPiece &piece = barrier->pieces[pieceIndex];
    const int progress = Progress(stateBytes, pieceIndex);
    if (piece.step == STEP_START) {
        // In this cue piece.time holds a progress value, not a clock time: the progress at which
        // the last switch was handled.
        piece.time = 0;
        // A companion left from an earlier run is used again; a new one is allocated only when
        // there is none.
        if (piece.companion < CG_MAX_SNAPSHOT_ENTITIES) {
            centity_t *companion = CG_AllocFakeEntity(localClientNum);
            if (!companion) {
                Com_Printf(kChannelCgame, "Zombie barrier %i: no client entity for piece %i's companion\n",
                           barrier->entnum, pieceIndex);
                EndCue(piece);
                return;
            }
            CG_MakeScriptMoverFromSpawn(companion);
            companion->renderFlags |= CENT_RENDER_MOVER_USES_INDEX;
            piece.companion = companion->nextState.number;
            ShowCompanionModel(localClientNum, piece.companion, TagOriginModelIndex(localClientNum));
        }
        // This cue does not call RunWaitSteps, so the wait step just means that the start is done;
        // piece.time is not compared with the clock.
        piece.step = STEP_WAIT;
    }
    if (piece.companion < CG_MAX_SNAPSHOT_ENTITIES || piece.companion >= CG_MAX_ENTITIES) {
        EndCue(piece);
        return;
    }
    const centity_t *pieceEnt = PieceEntity(localClientNum, barrier, pieceIndex);
    centity_t *companion = CG_GetEntity(localClientNum, piece.companion);
    if (pieceEnt) {
        // Copied on every call, so the companion keeps up with the piece as its animation moves
        // it.
        Vec3Copy(pieceEnt->pose.origin, companion->nextState.lerp.pos.trBase);
        Vec3Copy(pieceEnt->pose.angles, companion->nextState.lerp.apos.trBase);
    }
    if (pieceIndex == kBoxSwitchPiece && PassesSwitchNote(def->pieces[pieceIndex], piece.animIndex, piece.time, progress)) {
        int count = 0;
        const CScrBoxWeapon *weapons = CScr_GetBoxWeapons(&count);
        // An empty table has nothing to show: the companions stay as they are.
        if (weapons && count > 0) {
            // The remainder folds the draw into the table: a draw of 13 with 5 entries picks entry
            // 3.
            const CScrBoxWeapon &entry = weapons[CG_RandomInt(0, kBoxRandomMax) % count];
            ShowCompanionWeapon(localClientNum, piece.companion, entry);
            // Piece 4 may have no companion at this moment; both helpers then do nothing.
            const int show = barrier->pieces[kBoxShowPiece].companion;
            if (entry.flag)
                ShowCompanionWeapon(localClientNum, show, entry);
            else
                ShowCompanionModel(localClientNum, show, TagOriginModelIndex(localClientNum));
            // Moves the start of the range past the note just handled. With a note at 0.3 and
            // progress at 90 (0.35), the next test begins at 90 and does not find it again.
            piece.time = progress;
        }
    }
    if (progress == kProgressDone) {
        // Fake entities are freed by their index within the client-only range, hence the
        // subtraction. The number is reset to -1 so that the next run allocates a new companion.
        CG_FreeFakeEntity(localClientNum, piece.companion - CG_MAX_SNAPSHOT_ENTITIES);
        piece.companion = -1;
        EndCue(piece);
    }
}

// The cue begins on the change to torn down, when progress is already 255, so it ends on the next
// call unless progress has moved by then.
void CG_ZBarrierFlyawayCue(int localClientNum, CgZBarrier *barrier, const CgZBarrierDef *, int pieceIndex,
                           const uint8_t *stateBytes)
{
    CgZBarrierPiece &piece = barrier->pieces[pieceIndex];
    if (piece.step == STEP_START) {
        Com_Printf(0, "*** Flyaway logic running!");
        piece.time = CG_GetLocalClientGlobals(localClientNum)->time;
        piece.step = STEP_RANDOM_DELAY;
        return;
    }
    if (Progress(stateBytes, pieceIndex) == kProgressDone) {
        Com_Printf(0, "*** Flyaway logic torn down!");
        EndCue(piece);
    }
}

// Compares the flags of the two snapshots and ignores progress. To affect a frame it must run
// before CG_ZBarrier, which reads and clears the marks. A barrier without a record is skipped,
// since its first frame picks the animations anyway.
void CG_MarkZBarrierPieceChanges(int localClientNum, centity_t *cent)
{
    CgZBarrier *barrier = CG_GetZBarrier(localClientNum, cent);
    const CgZBarrierDef *def = barrier ? CG_GetZBarrierDef(cent) : nullptr;
    if (!def)
        return;
    const uint8_t *prev = StateBytes(cent->prevState.u);
    const uint8_t *next = StateBytes(cent->nextState.lerp.u);
    for (int i = 0; i < def->pieceCount; ++i) {
        if (Flags(prev, i) != Flags(next, i))
            barrier->pieces[i].changed = 1;
    }
}
