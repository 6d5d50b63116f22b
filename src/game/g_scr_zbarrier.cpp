/*
 * Answers script method calls on barrier entities. A handler turns the entity reference into a
 * checked barrier, reads its piece, state and rate arguments, and then queries or drives the piece
 * state machine, edits the flag byte in the networked entity state, or reads the barrier type's
 * definition. Results go back by pushing a value for the script. Handlers share no state of their
 * own; what they change lives in the entity.
 */
#include "game/g_scr_zbarrier.h"

#include <cctype>
#include <cstring>
#include <iterator>

#include "bgame/bg_entity_state.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_zbarrier.h"
#include "qcommon/com_dobj.h"
#include "server/sv_world.h"
#include "universal/q_shared.h"
#include "xanim/dobj.h"
#include "xanim/dobj_utils.h"

namespace {

const scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

// Piece flags the scripts set; 0x04 belongs to the barrier's own state machine.
enum : uint8_t {
    // This bit and the next are kept exclusive by the model handlers below: setting one clears the
    // other, and the default model is neither.
    PIECE_ALTERNATE_MODEL = 0x01,
    PIECE_UPGRADED_MODEL = 0x02,
    PIECE_HIDDEN = 0x08,
    PIECE_BOX_RISE = 0x10,
};

enum : int {
    SVF_ZBARRIER_COLMODEL = 0x4,
    ZBARRIER_COLMODEL_CONTENTS = 0x2080,
};

// The script names of the piece states, by state number.
const char *const kStateNames[] = {
    "closed",
    "opening",
    "open",
    "closing",
    "targetted_by_zombie",
};

// Stands in when a barrier has no type or definition, so settings read as zero and script strings
// as none instead of going through a null pointer.
const ZBarrier kNoDef = {};

constexpr float ZBARRIER_MIN_RATE = 0.1f;
constexpr float ZBARRIER_MAX_RATE = 2.0f;

// The type is checked before anything else because the piece data sits in the barrier member of
// the entity state's lerp.u, which has meaning for this entity type alone.
game_entity_t *BarrierForMethod(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    if (ent->s.eType != ET_ZBARRIER)
        Scr_ObjectErrorf(kInst, "entity %i is not a zbarrier", ent->s.number);
    return ent;
}

// The reference stays valid either way, since the fallback is a constant of static lifetime.
const ZBarrier &DefOf(const game_entity_t *ent)
{
    const ZBarrierType *type = G_ZBarrier_GetType(ent);
    return type && type->zbarrierDef ? *type->zbarrierDef : kNoDef;
}

// A piece index argument inside the barrier's pieces.
int PieceArg(const game_entity_t *ent, unsigned int arg)
{
    const int piece = Scr_GetInt(kInst, arg);
    const int count = G_ZBarrier_PieceCount(ent);
    // With 6 pieces, 0 to 5 pass and 6 is reported. With no pieces, every index is reported.
    if (piece < 0 || piece >= count)
        Scr_ParamErrorf(kInst, arg, "This ZBarrier type has pieces in the range 0 to %i - %i is out of range.\n",
                        count - 1, piece);
    return piece;
}

// Matches without regard to case by lowering a copy: "Opening" becomes "opening" and gives 1. The
// longest name has 19 characters, so a text cut to the buffer's 31 cannot match by accident.
int StateArg(unsigned int arg)
{
    char name[32];
    I_strlcpy(name, Scr_GetString(kInst, arg), sizeof(name));
    // The unsigned char cast is needed because tolower is undefined for negative values other than
    // EOF, which a signed char above 127 would give.
    for (char *c = name; *c; ++c)
        *c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
    // The index found is the state number itself, so the order of kStateNames must follow the
    // ZBARRIER_STATE values.
    for (int state = 0; state < static_cast<int>(std::size(kStateNames)); ++state) {
        if (!strcmp(name, kStateNames[state]))
            return state;
    }
    Scr_ParamError(kInst, arg, "Unknown state for ZBarrier piece.");
    return -1;
}

// The optional rate of a call given exactly three arguments, else 1.
float RateArg()
{
    // The rate is argument 2, behind piece and state, so both callers must keep that argument
    // order.
    return Scr_GetNumParam(kInst) == 3 ? Scr_GetFloat(kInst, 2) : 1.0f;
}

// Returns a reference into the entity state, so an assignment changes the piece directly. The
// index is not checked here; pass one that came from PieceArg.
uint8_t &PieceFlags(game_entity_t *ent, int piece)
{
    return ent->s.lerp.u.zbarrier.pieces[piece].flags;
}

void ChangePieceFlags(scr_entref_t entref, uint8_t set, uint8_t clear)
{
    game_entity_t *ent = BarrierForMethod(entref);
    uint8_t &flags = PieceFlags(ent, PieceArg(ent, 0));
    // Clearing comes before setting, and bits in neither mask survive, the state machine's 0x04
    // among them. Switching 0x0D to the upgraded model gives 0x0D & ~0x01 = 0x0C, then | 0x02 =
    // 0x0E.
    flags = static_cast<uint8_t>((flags & ~clear) | set);
}

// Whether every piece is in one of the two states (true without pieces).
bool AllPiecesIn(const game_entity_t *ent, int a, int b)
{
    const int count = G_ZBarrier_PieceCount(ent);
    for (int piece = 0; piece < count; ++piece) {
        const int state = G_ZBarrier_GetPieceState(ent, piece)->state;
        if (state != a && state != b)
            return false;
    }
    return true;
}

// Zero means no string here, and the script still receives a string value in that case.
void AddScriptString(uint16_t value)
{
    if (value)
        Scr_AddConstString(kInst, value);
    else
        Scr_AddString(kInst, "");
}

} // namespace

// Looks the entity up without BarrierForMethod, because another entity type must answer false here
// and not raise an error.
void ScrCmd_IsZBarrier(scr_entref_t entref)
{
    Scr_AddBool(kInst, GScr_GetEntityForMethod(entref)->s.eType == ET_ZBARRIER);
}

void ScrCmd_GetNumZBarrierPieces(scr_entref_t entref)
{
    Scr_AddInt(kInst, G_ZBarrier_PieceCount(BarrierForMethod(entref)));
}

void ScrCmd_GetZBarrierPieceState(scr_entref_t entref)
{
    const game_entity_t *ent = BarrierForMethod(entref);
    // Held as unsigned so that one comparison below covers both ends: a negative state would wrap
    // to a huge number and fail the bound.
    const unsigned int state = G_ZBarrier_GetPieceState(ent, PieceArg(ent, 0))->state;
    Scr_AddString(kInst, state < std::size(kStateNames) ? kStateNames[state] : "");
}

void ScrCmd_SetZBarrierPieceState(scr_entref_t entref)
{
    game_entity_t *ent = BarrierForMethod(entref);
    const int piece = PieceArg(ent, 0);
    const int state = StateArg(1);
    G_ZBarrier_SetPieceState(ent, piece, state, RateArg());
}

// Passing the same state twice makes the two-state test a one-state test, so a piece still opening
// makes the answer false.
void ScrCmd_IsZBarrierOpen(scr_entref_t entref)
{
    Scr_AddBool(kInst, AllPiecesIn(BarrierForMethod(entref), ZBARRIER_STATE_OPEN, ZBARRIER_STATE_OPEN));
}

// A piece targetted by a zombie still counts as closed; one that is opening or closing does not.
void ScrCmd_IsZBarrierClosed(scr_entref_t entref)
{
    Scr_AddBool(kInst,
                AllPiecesIn(BarrierForMethod(entref), ZBARRIER_STATE_CLOSED, ZBARRIER_STATE_TARGETTED_BY_ZOMBIE));
}

void ScrCmd_SetZBarrierColModel(scr_entref_t entref)
{
    game_entity_t *ent = BarrierForMethod(entref);
    G_EntitySetModelIndex(ent, Scr_GetString(kInst, 0));
    // The DObj has to be refreshed after the model index changes, since contents and bounds are
    // read from it below.
    G_UpdateEntityDObj(ent);
    ent->r.svFlags |= SVF_ZBARRIER_COLMODEL;
    ent->r.contents = ZBARRIER_COLMODEL_CONTENTS;
    // Without a DObj the entity keeps its earlier bounds and just the base contents.
    if (const DObj *obj = Com_GetServerDObj(ent->s.number)) {
        ent->r.contents |= DObjGetContents(obj);
        DObjGetBounds(obj, ent->r.mins, ent->r.maxs);
    }
    // Linking comes last so that the world sees the new contents and bounds.
    SV_LinkEntity(ent);
}

void ScrCmd_HideZBarrierPiece(scr_entref_t entref)
{
    ChangePieceFlags(entref, PIECE_HIDDEN, 0);
}

void ScrCmd_ShowZBarrierPiece(scr_entref_t entref)
{
    ChangePieceFlags(entref, 0, PIECE_HIDDEN);
}

void ScrCmd_ZBarrierPieceUseDefaultModel(scr_entref_t entref)
{
    ChangePieceFlags(entref, 0, PIECE_ALTERNATE_MODEL | PIECE_UPGRADED_MODEL);
}

void ScrCmd_ZBarrierPieceUseAlternateModel(scr_entref_t entref)
{
    ChangePieceFlags(entref, PIECE_ALTERNATE_MODEL, PIECE_UPGRADED_MODEL);
}

void ScrCmd_ZBarrierPieceUseUpgradedModel(scr_entref_t entref)
{
    ChangePieceFlags(entref, PIECE_UPGRADED_MODEL, PIECE_ALTERNATE_MODEL);
}

void ScrCmd_ZBarrierPieceUseBoxRiseLogic(scr_entref_t entref)
{
    ChangePieceFlags(entref, PIECE_BOX_RISE, 0);
}

void ScrCmd_GetUpgradedPieceNumLives(scr_entref_t entref)
{
    const game_entity_t *ent = BarrierForMethod(entref);
    Scr_AddInt(kInst, DefOf(ent).boards[PieceArg(ent, 0)].proBoardNumRepsToTear);
}

// For pieces closed, open, closed and the argument "closed", the array is 0, 2. It is empty when
// no piece matches.
void ScrCmd_GetZBarrierPieceIndicesInState(scr_entref_t entref)
{
    const game_entity_t *ent = BarrierForMethod(entref);
    const int state = StateArg(0);
    Scr_MakeArray(kInst);
    const int count = G_ZBarrier_PieceCount(ent);
    for (int piece = 0; piece < count; ++piece) {
        if (G_ZBarrier_GetPieceState(ent, piece)->state != state)
            continue;
        // The index is pushed first, and Scr_AddArray then moves it into the array beneath it.
        Scr_AddInt(kInst, piece);
        Scr_AddArray(kInst);
    }
}

void ScrCmd_GetZBarrierPieceAnimLengthForState(scr_entref_t entref)
{
    const game_entity_t *ent = BarrierForMethod(entref);
    const int piece = PieceArg(ent, 0);
    const int state = StateArg(1);
    // The name is a known state, but it has no animation of its own to measure, so it gets the
    // same error as an unknown one.
    if (state == ZBARRIER_STATE_TARGETTED_BY_ZOMBIE)
        Scr_ParamError(kInst, 1, "Unknown state for ZBarrier piece.");
    const unsigned int anim =
        state == ZBARRIER_STATE_OPEN || state == ZBARRIER_STATE_OPENING ? ZBARRIER_ANIM_OPEN : ZBARRIER_ANIM_CLOSE;
    float rate = RateArg();
    // The rate is held to the range 0.1 to 2: 0 becomes 0.1 and 5 becomes 2.
    if (rate < ZBARRIER_MIN_RATE)
        rate = ZBARRIER_MIN_RATE;
    if (rate > ZBARRIER_MAX_RATE)
        rate = ZBARRIER_MAX_RATE;
    Scr_AddFloat(kInst, G_ZBarrier_PieceAnimLength(G_ZBarrier_GetType(ent), piece, anim) * rate);
}

void ScrCmd_GetZBarrierPieceAnimState(scr_entref_t entref)
{
    const game_entity_t *ent = BarrierForMethod(entref);
    AddScriptString(DefOf(ent).boards[PieceArg(ent, 0)].scriptStrings[ZBARRIER_BOARD_TEAR_ANIM_STATE]);
}

void ScrCmd_GetZBarrierPieceAnimSubState(scr_entref_t entref)
{
    const game_entity_t *ent = BarrierForMethod(entref);
    AddScriptString(DefOf(ent).boards[PieceArg(ent, 0)].scriptStrings[ZBARRIER_BOARD_TEAR_ANIM_SUBSTATE]);
}

void ScrCmd_ZBarrierSupportsZombieTaunts(scr_entref_t entref)
{
    // The comparison turns the setting into 0 or 1, and any value other than 1 reads as
    // unsupported.
    Scr_AddInt(kInst, DefOf(BarrierForMethod(entref)).taunts == 1);
}

void ScrCmd_ZBarrierSupportsZombieReachThroughAttacks(scr_entref_t entref)
{
    Scr_AddInt(kInst, DefOf(BarrierForMethod(entref)).reachThroughAttacks == 1);
}

void ScrCmd_GetZBarrierTauntAnimState(scr_entref_t entref)
{
    AddScriptString(DefOf(BarrierForMethod(entref)).scriptStrings[ZBARRIER_TAUNT_ANIM_STATE]);
}

void ScrCmd_GetZBarrierReachThroughAttackAnimState(scr_entref_t entref)
{
    AddScriptString(DefOf(BarrierForMethod(entref)).scriptStrings[ZBARRIER_REACH_THROUGH_ANIM_STATE]);
}

void ScrCmd_GetZBarrierNumAttackSlots(scr_entref_t entref)
{
    Scr_AddInt(kInst, DefOf(BarrierForMethod(entref)).numAttackSlots);
}

void ScrCmd_GetZBarrierAttackSlotHorzOffset(scr_entref_t entref)
{
    Scr_AddFloat(kInst, DefOf(BarrierForMethod(entref)).attackSpotHorzOffset);
}
