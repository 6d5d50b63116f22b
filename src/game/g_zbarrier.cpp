/*
 * Runs barriers made of separate boards that open and close by animation. Types are built and
 * numbered by G_ZBarrier_RegisterType, entities are set up by G_ZBarrier_Spawn, and
 * G_ZBarrier_FinishSpawningAll then ties each entity to its type by class name and closes its
 * pieces. From there G_ZBarrier_SetPieceState starts a change and ZBarrierThink advances it until
 * the piece reaches its next state. Timing and state sit in s_barriers, indexed by entity, while
 * flags and progress go into the entity state.
 */
#include "game/g_zbarrier.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "bgame/bg_entity_state.h"
#include "clientscript/scr_stringlist.h"
#include "database/db_registry.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_main.h"
#include "game/g_tagging.h"
#include "game/g_utils.h"
#include "qcommon/com_dobj.h"
#include "qcommon/com_error.h"
#include "qcommon/msg_netfields.h"
#include "server/sv_world.h"
#include "universal/com_filedata.h"
#include "universal/com_filters.h"
#include "universal/com_hunk.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"
#include "universal/com_zero_pages.h"

enum : int {
    ZBARRIER_THINK_MSEC = 50,
    // Progress is one byte, so its largest value marks a finished animation.
    ZBARRIER_ANIM_DONE = 255,
    ZBARRIER_CLASSNAME_SIZE = 256,
    // The type number is stored in a byte and 0 means no type, which leaves 1 to 255.
    ZBARRIER_MAX_TYPES = 255,
    // A piece's tree: the blend root and the opening and closing animations.
    ZBARRIER_PIECE_ANIMS = 3,
};
// A board of the definition and a piece of the state share one index, so both limits have to
// agree.
static_assert(static_cast<int>(ZBARRIER_MAX_PIECES) == static_cast<int>(ZBARRIER_BOARDS));

static constexpr float ZBARRIER_MIN_SCALAR = 0.1f;
static constexpr float ZBARRIER_MAX_SCALAR = 2.0f;
// The distance from the smallest to the largest scalar, 2.0 - 0.1.
static constexpr float ZBARRIER_SCALAR_SPAN = 1.9f;
static const char ZBARRIER_PREFIX[] = "zbarrier_";

// The server part of each barrier entity: its type and its pieces.
struct ZBarrierServerState {
    const ZBarrierType *type;
    ZBarrierPieceState pieces[ZBARRIER_MAX_PIECES];
};

static ZBarrierServerState s_barriers[MAX_GENTITIES];
// The class name each barrier's spawn holds a reference on, until the entity is freed.
static unsigned int s_heldClassnames[MAX_GENTITIES];

// The level's barrier types by number (entry 0 unused), in order of first appearance in the map.
static const ZBarrierType *s_types[ZBARRIER_MAX_TYPES + 1];
static int s_typeCount;

static ZBarrierServerState *G_ZBarrier_State(const game_entity_t *ent)
{
    return &s_barriers[ent - g_entities];
}

const ZBarrierType *G_ZBarrier_GetType(const game_entity_t *ent)
{
    return G_ZBarrier_State(ent)->type;
}

int G_ZBarrier_PieceCount(const game_entity_t *ent)
{
    const ZBarrierType *type = G_ZBarrier_State(ent)->type;
    // Gives 0 until the entity has a type, so piece loops do nothing and G_ZBarrier_SetPieceState
    // ignores the call.
    return type && type->zbarrierDef ? type->zbarrierDef->numBoardsInBarrier : 0;
}

// Maps 0.1..2.0 onto 0..255; the factor is 1 / 1.9. A scalar of 1.0 gives 0.9 * 0.5263158 * 255 =
// 120.8, rounded to 121. The scalar must already be clamped, as G_ZBarrier_SetPieceState does, or
// the byte wraps.
uint8_t G_ZBarrier_RateCode(float scalar)
{
    return static_cast<uint8_t>(std::lround((scalar - ZBARRIER_MIN_SCALAR) * 0.5263158f * 255.0f));
}

float G_ZBarrier_RateScalar(uint8_t rate)
{
    // The round trip is not exact: 1.0 is stored as 121 and comes back as about 1.0016.
    return rate / 255.0f * ZBARRIER_SCALAR_SPAN + ZBARRIER_MIN_SCALAR;
}

const ZBarrierPieceState *G_ZBarrier_GetPieceState(const game_entity_t *ent, int piece)
{
    return &G_ZBarrier_State(ent)->pieces[piece];
}

void *G_ZBarrier_Alloc(int size)
{
    return Hunk_AllocLowAlign(size, 32, "G_ZBarrier_Alloc", TRACK_MISC);
}

// A piece's tree: a blend root over the board's two animations, each only when named (a name the
// animations cannot find is a drop error).
static XAnimTree_s *G_ZBarrier_CreatePieceTree(const ZBarrier *def, const ZBarrierBoard &board)
{
    XAnim_s *anims = XAnimCreateAnimList(def->name, ZBARRIER_PIECE_ANIMS, Hunk_AllocXAnimServer);
    // The root at entry 0 blends the two entries starting at ZBARRIER_ANIM_OPEN. The loop below
    // puts the closing animation right after the opening one, so their numbers must stay adjacent.
    XAnimBlend(anims, 0, "root", ZBARRIER_ANIM_OPEN, ZBARRIER_PIECE_ANIMS - 1, 0);
    const char *names[2] = {board.texts[ZBARRIER_BOARD_OPEN_ANIM], board.texts[ZBARRIER_BOARD_CLOSE_ANIM]};
    for (int i = 0; i < 2; ++i) {
        if (names[i] && names[i][0])
            XAnimCreate(anims, ZBARRIER_ANIM_OPEN + i, names[i]);
    }
    return XAnimCreateTree(anims, Hunk_AllocXAnimServer);
}

// The definition of the name's asset (none when no zone brought it), its boards' models and trees.
static void G_ZBarrier_BuildType(ZBarrierType *type, const char *name)
{
    *type = ZBarrierType{};
    // Without the asset the record keeps a null definition, which means no pieces here and a drop
    // error if a map entity uses the type.
    if (!DB_XAssetExists(ASSET_TYPE_ZBARRIER, name))
        return;
    const ZBarrier *def = DB_FindXAssetHeader(ASSET_TYPE_ZBARRIER, name, false, 0).zbarrier;
    if (!def)
        return;
    // Checked before the loop, because the count indexes the fixed arrays of boards and trees.
    if (def->numBoardsInBarrier < 0 || def->numBoardsInBarrier > ZBARRIER_MAX_PIECES)
        Com_Error(ERR_DROP, "zombie barrier type '%s' has %i boards (at most %i)", name, def->numBoardsInBarrier,
                  ZBARRIER_MAX_PIECES);
    type->zbarrierDef = def;
    for (int piece = 0; piece < def->numBoardsInBarrier; ++piece) {
        const ZBarrierBoard &board = def->boards[piece];
        for (const XModel *model : board.models) {
            if (model && model->name)
                G_ModelIndex(model->name);
        }
        type->pieceTrees[piece] = G_ZBarrier_CreatePieceTree(def, board);
    }
}

static bool G_ZBarrier_IsNumbered(const ZBarrierType *type)
{
    // Goes by the table and not by serverIndex, because a record found in the hunk's file data may
    // hold a number from an earlier numbering.
    for (int i = 1; i <= s_typeCount; ++i) {
        if (s_types[i] == type)
            return true;
    }
    return false;
}

// A name not seen before is built and stored; a known one is built again only on rebuild, and
// otherwise just gets a number. A type already numbered is left alone, so repeated calls for one
// name are harmless.
void G_ZBarrier_RegisterType(const char *name, bool rebuild)
{
    auto *type = static_cast<ZBarrierType *>(Hunk_FindDataForFile(FILEDATA_ZBARRIER_TYPE, name));
    if ((type && G_ZBarrier_IsNumbered(type)) || s_typeCount >= ZBARRIER_MAX_TYPES)
        return;
    if (!type) {
        type = static_cast<ZBarrierType *>(G_ZBarrier_Alloc(sizeof(ZBarrierType)));
        G_ZBarrier_BuildType(type, name);
        Hunk_SetDataForFile(FILEDATA_ZBARRIER_TYPE, name, type, G_ZBarrier_Alloc);
    } else if (rebuild) {
        G_ZBarrier_BuildType(type, name);
    }
    // Numbering follows the build, which resets the whole record including this field. The
    // increment comes first, so the first type gets 1.
    type->serverIndex = static_cast<uint8_t>(++s_typeCount);
    s_types[s_typeCount] = type;
}

void G_ZBarrier_ClearTypes()
{
    // The barrier records are cleared too, since they point at the types being dropped from the
    // table.
    std::fill(std::begin(s_types), std::end(s_types), nullptr);
    s_typeCount = 0;
    // A map without barriers leaves the table's pages untouched.
    Com_ZeroPages(s_barriers, sizeof(s_barriers));
}

const ZBarrierType *G_ZBarrier_GetTypeByIndex(int serverIndex)
{
    // The bounds reject 0, the number that stands for no type.
    return serverIndex > 0 && serverIndex <= s_typeCount ? s_types[serverIndex] : nullptr;
}

// Leaves the barrier without a type: its pieces stay unset until G_ZBarrier_FinishSpawningAll.
int G_ZBarrier_Spawn(game_entity_t *ent)
{
    ent->flags |= FL_SUPPORTS_LINKTO;
    ent->thinkTime = level.time + ZBARRIER_THINK_MSEC;
    ent->handler = ENT_HANDLER_ZBARRIER;
    ent->s.eType = ET_ZBARRIER;
    ent->s.lerp.useCount = static_cast<int16_t>(ent->useCount + 1);
    G_SetEntityOrigin(ent, ent->r.currentOrigin);
    G_SetEntityAngles(ent, ent->r.currentAngles);
    G_UpdateEntityDObj(ent);
    SV_LinkEntity(ent);
    SL_AddRefToString(ent->classname);
    *G_ZBarrier_State(ent) = {};
    // Remembers the string the reference was taken on, so G_ZBarrier_Free releases that one even
    // if ent->classname has changed by then.
    s_heldClassnames[ent - g_entities] = ent->classname;
    return 1;
}

void G_ZBarrier_Free(game_entity_t *ent)
{
    // The spawn's own reference on the class name goes with the entity.
    unsigned int &held = s_heldClassnames[ent - g_entities];
    if (held)
        SL_RemoveRefToString(held);
    // Zero marks the reference as released, so freeing the slot again does not release it twice.
    held = 0;
}

// The map names a type that was not loaded with it: the level cannot run.
static const ZBarrierType *G_ZBarrier_FindType(char *classname)
{
    // Lowercases in place, so the caller has to pass a writable copy and not the string table's
    // own text.
    I_strlwr(classname);
    // Leaves out the terminating zero: 9 characters, so "zbarrier_foo" looks up "foo".
    const size_t prefixLength = sizeof(ZBARRIER_PREFIX) - 1;
    const ZBarrierType *type = nullptr;
    if (!std::strncmp(classname, ZBARRIER_PREFIX, prefixLength))
        type = static_cast<const ZBarrierType *>(Hunk_FindDataForFile(FILEDATA_ZBARRIER_TYPE, classname + prefixLength));
    // A record can exist without its asset, so finding one is not enough; the definition has to be
    // there as well.
    if (!type || !type->zbarrierDef)
        Com_Error(ERR_DROP, "zombie barrier type of '%s' is not loaded", classname);
    return type;
}

void G_ZBarrier_FinishSpawningAll()
{
    for (int i = 0; i < level.num_entities; ++i) {
        game_entity_t *ent = &g_entities[i];
        if (!ent->r.inuse || ent->s.eType != ET_ZBARRIER)
            continue;
        char classname[ZBARRIER_CLASSNAME_SIZE];
        I_strlcpy(classname, SL_ConvertToString(ent->classname), sizeof(classname));
        const ZBarrierType *type = G_ZBarrier_FindType(classname);
        // Must precede the loop, since G_ZBarrier_PieceCount reads the type from this state.
        G_ZBarrier_State(ent)->type = type;
        ent->s.lerp.u.zbarrier.barrierTypeIndex = type->serverIndex;
        for (int piece = 0; piece < G_ZBarrier_PieceCount(ent); ++piece)
            G_ZBarrier_SetPieceState(ent, piece, ZBARRIER_STATE_CLOSED, 1.0f);
    }
}

// Shows or hides the bone of one board. An entity without a DObj, or a model without that bone, is
// left as it is.
static void G_ZBarrier_ShowPieceBone(game_entity_t *ent, int piece, bool show)
{
    DObj *obj = Com_GetServerDObj(ent->s.number);
    if (!obj)
        return;
    char boneName[16];
    // Bone names count from 1, so piece 0 is tag_board_1.
    I_snprintf(boneName, sizeof(boneName), "tag_board_%i", piece + 1);
    const unsigned int name = SL_FindString(boneName);
    uint8_t bone;
    if (!name || !DObjGetBoneIndex(obj, name, &bone))
        return;
    // Bones run from the top bit down, 32 to a word, and a set bit hides. Bone 33 is bit
    // 0x40000000 of word 1.
    const uint32_t bit = 0x80000000u >> (bone & 31);
    if (show)
        ent->s.partBits[bone >> 5] &= ~bit;
    else
        ent->s.partBits[bone >> 5] |= bit;
    // The server's DObj gets the same bits as the entity state, so both agree on what is hidden.
    DObjSetHidePartBits(obj, reinterpret_cast<const uint32_t *>(ent->s.partBits));
}

// Enters a state at once and restarts the piece's clock. A piece outside the barrier is ignored
// and the scalar is clamped to 0.1..2.0. For the two moving states it also sets nextState, which
// ZBarrierThink enters when the animation ends.
void G_ZBarrier_SetPieceState(game_entity_t *ent, int piece, int state, float scalar)
{
    ASSERT(ent->s.eType == ET_ZBARRIER);
    if (piece < 0 || piece >= G_ZBarrier_PieceCount(ent))
        return;
    if (scalar < ZBARRIER_MIN_SCALAR)
        scalar = ZBARRIER_MIN_SCALAR;
    if (scalar > ZBARRIER_MAX_SCALAR)
        scalar = ZBARRIER_MAX_SCALAR;
    ZBarrierPieceState &record = G_ZBarrier_State(ent)->pieces[piece];
    record.state = static_cast<uint8_t>(state);
    record.rate = G_ZBarrier_RateCode(scalar);
    record.startTime = level.time;
    LerpEntityStateZBarrierPiece &shown = ent->s.lerp.u.zbarrier.pieces[piece];
    // The type and its definition are non-null here, because the piece check above fails when
    // either is absent.
    const bool autoHide = G_ZBarrier_State(ent)->type->zbarrierDef->autoHideOpenPieces != 0;
    switch (state) {
    case ZBARRIER_STATE_CLOSED:
    case ZBARRIER_STATE_TARGETTED_BY_ZOMBIE:
        // A targeted piece looks the same as a closed one; just the recorded state differs.
        shown.flags |= ZBARRIER_PIECE_IN_PLACE;
        shown.animTime = ZBARRIER_ANIM_DONE;
        G_ZBarrier_ShowPieceBone(ent, piece, true);
        break;
    case ZBARRIER_STATE_OPENING:
        record.nextState = ZBARRIER_STATE_OPEN;
        // Clearing this flag also tells G_ZBarrier_AnimProgress to measure the opening animation.
        shown.flags &= ~ZBARRIER_PIECE_IN_PLACE;
        shown.animTime = 0;
        G_ZBarrier_ShowPieceBone(ent, piece, false);
        break;
    case ZBARRIER_STATE_OPEN:
        shown.flags &= ~ZBARRIER_PIECE_IN_PLACE;
        shown.animTime = ZBARRIER_ANIM_DONE;
        if (autoHide)
            shown.flags |= ZBARRIER_PIECE_AUTO_HIDDEN;
        G_ZBarrier_ShowPieceBone(ent, piece, false);
        break;
    case ZBARRIER_STATE_CLOSING:
        record.nextState = ZBARRIER_STATE_CLOSED;
        // Selects the closing animation for progress. The bone's visibility is not touched here;
        // it is shown once the piece reaches the closed state.
        shown.flags |= ZBARRIER_PIECE_IN_PLACE;
        shown.animTime = 0;
        if (autoHide)
            shown.flags &= ~ZBARRIER_PIECE_AUTO_HIDDEN;
        break;
    default:
        break;
    }
}

// Returns the length in seconds, or 0 when the type, tree or animation is absent. The unsigned
// cast also rejects a negative anim, but piece is not checked and must be in range.
float G_ZBarrier_PieceAnimLength(const ZBarrierType *type, int piece, int anim)
{
    const XAnimTree_s *tree = type ? type->pieceTrees[piece] : nullptr;
    const XAnim_s *anims = tree ? XAnimGetAnims(tree) : nullptr;
    if (!anims || static_cast<unsigned int>(anim) >= anims->size || !anims->entries[anim].isLeafAnim ||
        !anims->entries[anim].u.parts)
        return 0.0f;
    return XAnimGetLength(anims, static_cast<unsigned int>(anim));
}

// How far the piece's running animation is, 0..255; a zero-length animation is done at once.
static uint8_t G_ZBarrier_AnimProgress(const game_entity_t *ent, int piece)
{
    const ZBarrierPieceState &record = G_ZBarrier_State(ent)->pieces[piece];
    const bool inPlace = ent->s.lerp.u.zbarrier.pieces[piece].flags & ZBARRIER_PIECE_IN_PLACE;
    const float seconds = G_ZBarrier_PieceAnimLength(G_ZBarrier_State(ent)->type, piece,
                                                     inPlace ? ZBARRIER_ANIM_CLOSE : ZBARRIER_ANIM_OPEN);
    const int length = static_cast<int>(seconds * 1000.0f);
    // The scalar stretches the time, so 2.0 takes twice as long. A one-second animation at rate
    // 121 lasts 1001 ms, and after 500 ms the progress is 0.4995 * 255, cut to 127.
    const int duration = static_cast<int>(length * G_ZBarrier_RateScalar(record.rate));
    if (duration <= 0)
        return ZBARRIER_ANIM_DONE;
    float f = static_cast<float>(level.time - record.startTime) / static_cast<float>(duration);
    if (f >= 1.0f)
        f = 1.0f;
    if (f <= 0.0f)
        f = 0.0f;
    // Rounding down keeps the result below 255 until the full duration has passed, so a piece does
    // not finish early.
    return static_cast<uint8_t>(f * 255.0f);
}

void ZBarrierThink(game_entity_t *ent)
{
    const PixNamedEventScope profile("ZBarrierThink");
    for (int piece = 0; piece < G_ZBarrier_PieceCount(ent); ++piece) {
        const ZBarrierPieceState &record = G_ZBarrier_State(ent)->pieces[piece];
        // Pieces at rest are skipped; their progress was set when they entered the state.
        if (record.state != ZBARRIER_STATE_OPENING && record.state != ZBARRIER_STATE_CLOSING)
            continue;
        const uint8_t progress = G_ZBarrier_AnimProgress(ent, piece);
        ent->s.lerp.u.zbarrier.pieces[piece].animTime = progress;
        // Moves an opening piece to open and a closing one to closed, which also restores the
        // scalar to 1.0.
        if (progress == ZBARRIER_ANIM_DONE)
            G_ZBarrier_SetPieceState(ent, piece, record.nextState, 1.0f);
    }
    // Rearmed even when no piece is moving, so a change made between thinks is picked up within
    // about 50 ms.
    ent->thinkTime = level.time + ZBARRIER_THINK_MSEC;
}

void G_ZBarrier_RunFrame(game_entity_t *ent)
{
    // An attached barrier follows its parent before its pieces are advanced.
    if (ent->tagInfo)
        G_UpdateAttachedEntity(ent);
    G_RunThink(ent);
}

const cspField_t *ZBarrier_GetFieldTable(int *count)
{
    // The rows of the original table (145) are not specified, and the definition kept here holds
    // only what the barrier's pieces and attacks use: a live update of it names no field.
    *count = 0;
    return nullptr;
}
