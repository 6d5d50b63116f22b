/*
 * Keeps the health of destructible entities' pieces in a fixed pool and derives from it which
 * bones are shown, which sound loops and what a game state message carries. A model update enters
 * through Destructible_UpdateEntity, which resolves the definition, claims a record, sets up its
 * pieces and rebuilds the entity's part bits. Only health is stored; stages, shown bones and
 * packed stage bits are worked out from it on demand through Destructible_GetStage.
 * Destructible_InitPool has to run before the first allocation, because a slot is free only while
 * its entNum is ENTITYNUM_NONE, and zeroed memory reads as entity 0.
 */
#include "game/g_destructible.h"

#include <cstring>

#include "bgame/bg_entity_state.h"
#include "cgame/cg_destructible.h"
#include "clientscript/scr_stringlist.h"
#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_spawn.h"
#include "qcommon/com_error.h"
#include "qcommon/com_print.h"
#include "qcommon/msg.h"
#include "physics/xdoll.h"
#include "server/sv_init.h"
#include "sound/snd_banks.h"
#include "universal/com_matrix.h"
#include "universal/assertive.h"
#include "universal/hunk_user.h"
#include "universal/memfile.h"
#include "universal/memtrack.h"
#include "xanim/dobj.h"
#include "xanim/xmodel.h"

namespace {

enum : int {
    PIECE_BUFFER_SIZE = 73728,
};

// Records never move, so an entity can hold a plain pointer to its record and a saved state can
// name it by index.
Destructible s_destructibles[DESTRUCTIBLE_POOL_SIZE];
int s_destructibleCount;
// Backing memory of the piece hunk. A piece state takes 20 bytes (the 16-bit health padded to 4,
// then four 4-byte fields), so a record of 30 pieces asks for 600 bytes.
alignas(16) uint8_t g_pieceArrayBuffer[PIECE_BUFFER_SIZE];
HunkUser *s_pieceHunk;
unsigned int s_disabledLabels[DESTRUCTIBLE_MAX_DISABLED_LABELS];
int s_disabledLabelCount;

// Creates the hunk inside the static buffer on first use and returns the same one afterwards, so a
// piece array is freed to the hunk it came from.
HunkUser *Destructible_PieceHunk()
{
    if (!s_pieceHunk)
        s_pieceHunk = Hunk_UserCreateInBuffer(g_pieceArrayBuffer, PIECE_BUFFER_SIZE, 2, 0, nullptr,
                                              "DesctructiblePieces", 0);
    return s_pieceHunk;
}

const DestructibleStage &Destructible_Stage(const DestructibleDef *def, int piece, int stage)
{
    return def->pieces[piece].stages[stage];
}

} // namespace

void Destructible_ClearHistory(Destructible &record)
{
    memset(record.history, 0, sizeof(record.history));
    record.history[0].time = 1;
}

// Needs entNum and pieceArray still intact: the handles live in the array, and the ownership test
// compares the doll with this entity and piece.
void Destructible_FreePieceDolls(Destructible *record)
{
    if (!record->pieceArray)
        return;
    for (int piece = 0; piece < record->pieceCount; ++piece) {
        uint32_t &handle = record->pieceArray[piece].xdollHandle;
        if (XDoll_BelongsTo(handle, record->entNum, piece))
            XDoll_FreeByHandle(handle);
        // Cleared even when the doll was not ours, since Destructible_GetPieceBone takes a nonzero
        // handle as a reason to keep a destroyed piece's bone shown.
        handle = 0;
    }
    record->flags &= ~DESTRUCTIBLE_FLAG_HAS_PHYSICS;
}

void Destructible_InitPool()
{
    for (Destructible &record : s_destructibles) {
        record.entNum = ENTITYNUM_NONE;
        Destructible_ClearHistory(record);
    }
    // Labels are script strings of the game that ended.
    s_disabledLabelCount = 0;
}

// Finds the first free slot but does not claim it: the slot stays free until the caller stores an
// entity number in entNum, and a second call before that would return the same record.
Destructible *Destructible_Alloc()
{
    for (Destructible &record : s_destructibles) {
        if (record.entNum != ENTITYNUM_NONE)
            continue;
        ++s_destructibleCount;
        record.burnStartTime = 0;
        record.destructiblePoseID = 0;
        return &record;
    }
    // Destructible_UpdateEntity uses the result without a null test, so it relies on ERR_DROP
    // abandoning the current call.
    Com_Error(ERR_DROP, "Ran out of destructibles Max is %d", static_cast<int>(DESTRUCTIBLE_POOL_SIZE));
    return nullptr;
}

// Does nothing on a slot that is already free, so a repeated call cannot lower the count twice.
// Dolls go first, while the entity number and the handles can still be read, then the piece array,
// then the fields.
void Destructible_Free(Destructible *record)
{
    if (record->entNum == ENTITYNUM_NONE)
        return;
    ASSERT(!record->destructiblePoseID);
    // A local client game breaks the pieces of records it shares with this game into dolls.
    Destructible_FreePieceDolls(record);
    if (record->pieceArray)
        Hunk_UserFreeByScheme(Destructible_PieceHunk(), record->pieceArray);
    record->pieceArray = nullptr;
    --s_destructibleCount;
    record->entNum = ENTITYNUM_NONE;
    record->ddef = nullptr;
    record->burnStartTime = 0;
    // Clearing the flags matters because Destructible_Alloc leaves them alone: a leftover
    // PIECES_INITIALISED would make the next owner skip Destructible_InitPieces and run with a
    // null pieceArray.
    record->flags = 0;
    Destructible_ClearHistory(*record);
    record->destructiblePoseID = 0;
}

// ---------------------------------------------------------------------------------------------
// Stage arithmetic

int Destructible_GetStage(const DestructibleDef *def, int piece, int health)
{
    const float fullHealth = static_cast<float>(def->pieces[piece].health);
    for (int s = 0; s < DESTRUCTIBLE_STAGES; ++s) {
        const DestructibleStage &stage = Destructible_Stage(def, piece, s);
        const bool hasBone = stage.showBone != 0;
        if (static_cast<float>(health) >= fullHealth * stage.breakHealth)
            return hasBone ? s : DESTRUCTIBLE_DESTROYED_STAGE;
        // The stage list ended with no threshold met. The base piece stays at its last stage with
        // a bone instead of vanishing; other pieces count as destroyed. In the example above with
        // two stages, health -1 gives stage 1 for piece 0 and the destroyed stage for piece 3.
        if (!hasBone)
            return piece == 0 && s > 0 ? s - 1 : DESTRUCTIBLE_DESTROYED_STAGE;
    }
    return DESTRUCTIBLE_DESTROYED_STAGE;
}

// Counts the leading stages that have a bone and stops at the first gap, so the result minus one
// is the index of the last usable stage, or -1 when there is none.
int Destructible_GetNumStages(const DestructibleDef *def, int piece)
{
    int count = 0;
    while (count < DESTRUCTIBLE_STAGES && Destructible_Stage(def, piece, count).showBone)
        ++count;
    return count;
}

// Returns the script string of the one bone the piece shows now, or 0 when it shows none.
uint16_t Destructible_GetPieceBone(const Destructible *record, int piece)
{
    const DestructibleDef *def = record->ddef;
    const int stage = Destructible_GetStage(def, piece, record->pieceArray[piece].health);
    if (stage != DESTRUCTIBLE_DESTROYED_STAGE)
        return Destructible_Stage(def, piece, stage).showBone;
    // A destroyed piece that became a physics body keeps that body's bone shown.
    // A piece without a first-stage bone (the model lacked it) has no last stage to keep.
    const int stages = Destructible_GetNumStages(def, piece);
    if (stages <= 0)
        return 0;
    const DestructibleStage &last = Destructible_Stage(def, piece, stages - 1);
    return last.physPreset && record->pieceArray[piece].xdollHandle ? last.showBone : 0;
}

// Packs one 3-bit stage per piece into three words, 96 bits in all, which is room for 32 pieces.
// Three bits suffice because stages run from 0 to 4 and destroyed is 5.
void Destructible_GetStageBits(const Destructible *record, uint32_t *stageBits)
{
    memset(stageBits, 0, 3 * sizeof(uint32_t));
    for (int piece = 0; piece < record->pieceCount; ++piece) {
        // A piece whose label this client disabled reads as destroyed (a dedicated server disables none).
        const unsigned int label = record->ddef->pieces[piece].pieceLabel;
        const uint32_t stage =
            label && CG_IsDestructibleLabelDisabled(0, label)
                ? static_cast<uint32_t>(DESTRUCTIBLE_DESTROYED_STAGE)
                : static_cast<uint32_t>(Destructible_GetStage(record->ddef, piece, record->pieceArray[piece].health));
        for (int b = 0; b < 3; ++b) {
            // A piece may straddle two words, hence the split by bit: piece 10 owns bits 30 to 32,
            // so stage 5 (binary 101) sets bit 30 of the first word and bit 0 of the second.
            const int bit = piece * 3 + b;
            if (stage & (1u << b))
                stageBits[bit / 32] |= 1u << (bit % 32);
        }
    }
}

// Goes the other way from Destructible_GetStage: picks a health that falls into the given stage.
// Expects a stage from 0 to 5, as stageBits - 1 indexes the stage array.
int Destructible_HealthForStageBits(int stageBits, const DestructibleDef *def, int piece)
{
    const DestructiblePiece &record = def->pieces[piece];
    if (stageBits == DESTRUCTIBLE_DESTROYED_STAGE)
        return -1;
    if (stageBits == 0)
        return record.health;
    // One point below the threshold of the stage before. With full health 200 and a first
    // breakHealth of 0.5, stage 1 yields 100 - 1 = 99, which just fails stage 0.
    return static_cast<int>(static_cast<float>(record.health) * record.stages[stageBits - 1].breakHealth) - 1;
}

int Destructible_FindBone(const XModel *model, unsigned int bone)
{
    for (int i = 0; i < model->numBones; ++i) {
        if (model->boneNames[i] == bone)
            return i;
    }
    return -1;
}

// A set bit hides a bone. Bits are only added to what partBits already holds, so the caller clears
// the array first.
void Destructible_UpdatePartBits(const Destructible *record, uint32_t *partBits)
{
    const DestructibleDef *def = record->ddef;
    for (int piece = 0; piece < record->pieceCount; ++piece)
        for (int w = 0; w < DESTRUCTIBLE_HIDE_BONE_WORDS; ++w)
            partBits[w] |= def->pieces[piece].hideBones[w];
    // Runs as a second pass because one piece's hideBones may cover a bone that another piece
    // shows; in a single pass a later piece could hide it again.
    for (int piece = 0; piece < record->pieceCount; ++piece) {
        const uint16_t boneName = Destructible_GetPieceBone(record, piece);
        const int bone = boneName ? Destructible_FindBone(def->model, boneName) : -1;
        if (bone >= 0)
            partBits[bone / 32] &= ~(0x80000000u >> (bone % 32));
    }
}

// ---------------------------------------------------------------------------------------------
// Entities

static bool Destructible_EntityQualifies(const game_entity_t *ent)
{
    const int type = ent->s.eType;
    return (ent->s.lerp.eFlags & EF_DESTRUCTIBLE) && type != ET_PLAYER && type != ET_PLAYER_CORPSE &&
           type != ET_ACTOR && type != ET_ACTOR_CORPSE && !ent->client;
}

// Uses the record's definition when it has one, otherwise registers the one named by the entity's
// configstring. A record restored from a saved state arrives here with its pieces but no
// definition, and is tied to one again.
static DestructibleDef *Destructible_ResolveDef(game_entity_t *ent)
{
    Destructible *record = ent->destructible;
    if (record && record->ddef)
        return record->ddef;
    char name[1024];
    SV_GetConfigstring(CS_DESTRUCTIBLES + ent->s.un1, name, sizeof(name));
    DestructibleDef *def = DestructibleDef_Register(name);
    if (record && def) {
        record->ddef = def;
        // Pieces restored for another shape of the definition start again at full health.
        if (record->pieceArray && record->pieceCount != def->numPieces)
            record->flags &= ~DESTRUCTIBLE_FLAG_PIECES_INITIALISED;
        // Must follow the comparison above, which needs the old count to notice that the restored
        // array has the wrong length.
        record->pieceCount = def->numPieces;
    }
    return def;
}

// Replaces the piece array with a fresh one at full health. Needs ddef and pieceCount set; zeroing
// the memory leaves the doll and effect handles empty.
static void Destructible_InitPieces(Destructible *record)
{
    if (record->pieceArray)
        Hunk_UserFreeByScheme(Destructible_PieceHunk(), record->pieceArray);
    const int size = record->pieceCount * static_cast<int>(sizeof(DestructiblePieceState));
    record->pieceArray =
        static_cast<DestructiblePieceState *>(Hunk_UserAllocByScheme(Destructible_PieceHunk(), size, 4, "pieces"));
    ASSERT(record->pieceArray);
    memset(record->pieceArray, 0, size);
    for (int piece = 0; piece < record->pieceCount; ++piece)
        record->pieceArray[piece].health = static_cast<int16_t>(record->ddef->pieces[piece].health);
}

static bool Destructible_HasLoopSound(const DestructibleStage *stage)
{
    return stage && stage->loopSound && *stage->loopSound;
}

const DestructibleStage *Destructible_CurrentStage(const DestructibleDef *def, int piece, int health)
{
    const int stage = Destructible_GetStage(def, piece, health);
    return stage == DESTRUCTIBLE_DESTROYED_STAGE ? nullptr : &Destructible_Stage(def, piece, stage);
}

// A stage without a loop sound leaves the entity's current one playing rather than stopping it.
void Destructible_SetBaseLoopSound(game_entity_t *ent, const DestructibleStage *stage)
{
    if (!Destructible_HasLoopSound(stage))
        return;
    ent->s.loopSoundId = static_cast<int>(SND_GetAliasId(stage->loopSound));
    ent->s.loopSoundFade = 1000;
}

void Destructible_WarnLoopSoundOffBase(const DestructibleDef *def, int piece, const DestructibleStage *stage)
{
    if (!Destructible_HasLoopSound(stage))
        return;
    Com_PrintWarning(CON_CHANNEL_PHYS,
                     "Destructible '%s' Piece %d has loop sound '%s'. Loop sounds can only be played on the Base "
                     "Piece\n",
                     def->name, piece, stage->loopSound);
}

// The base piece picks the model; while the level spawns its entities the model index follows it.
static void Destructible_UpdateBasePiece(game_entity_t *ent, Destructible *record, DObjModel *models,
                                         bool firstUpdate)
{
    const DestructibleDef *def = record->ddef;
    XModel *model = (record->flags & DESTRUCTIBLE_FLAG_PRISTINE) && def->pristineModel ? def->pristineModel
                                                                                       : def->model;
    models[0].model = model;
    // Past level start only the model passed back through models[0] changes, not the entity's
    // model index.
    if (level.initializing && model)
        G_EntitySetModelIndex(ent, model->name);
    if (firstUpdate)
        Destructible_SetBaseLoopSound(ent, Destructible_CurrentStage(def, 0, record->pieceArray[0].health));
}

static void Destructible_UpdatePieces(game_entity_t *ent, Destructible *record, DObjModel *models)
{
    const DestructibleDef *def = record->ddef;
    const bool firstUpdate = !(record->flags & DESTRUCTIBLE_FLAG_PIECES_INITIALISED);
    for (int piece = 0; piece < record->pieceCount; ++piece) {
        const DestructiblePiece &info = def->pieces[piece];
        // The definition loader keeps a piece whose bones the model lacks; such a piece is always
        // destroyed.
        if (!info.stages[0].showBone)
            Com_PrintError(CON_CHANNEL_PHYS, "Destructible %s Piece %d first stage can't find bone\n", def->name,
                           piece);
        DestructiblePieceState &state = record->pieceArray[piece];
        // The loss is written into the health itself, so it outlasts the label's entry in the
        // list. A disabled base piece also skips the model choice, leaving models[0] as the caller
        // filled it.
        if (Destructible_IsLabelDisabled(info.pieceLabel))
            state.health = -1;
        else if (piece == 0)
            Destructible_UpdateBasePiece(ent, record, models, firstUpdate);
        else
            Destructible_WarnLoopSoundOffBase(def, piece, Destructible_CurrentStage(def, piece, state.health));
    }
}

// Safe to repeat on the same entity: the record and piece healths persist, while the part bits are
// rebuilt from nothing.
void Destructible_UpdateEntity(game_entity_t *ent, DObjModel *models)
{
    if (!Destructible_EntityQualifies(ent))
        return;
    // A saved state may give the entity another entity's record: that one stays its owner's, and
    // this entity gets a record of its own.
    if (ent->destructible && ent->destructible->entNum != ENTITYNUM_NONE &&
        ent->destructible->entNum != ent->s.number) {
        Com_PrintError(CON_CHANNEL_PHYS, "Destructible record of entity %d belongs to entity %d\n", ent->s.number,
                       ent->destructible->entNum);
        ent->destructible = nullptr;
    }
    DestructibleDef *def = Destructible_ResolveDef(ent);
    if (!def)
        return;
    Destructible *record = ent->destructible;
    if (!record) {
        record = Destructible_Alloc();
        record->ddef = def;
        // Set only when the record is created, so later model updates do not heal the entity.
        ent->health = def->pieces[0].health;
        record->pieceCount = def->numPieces;
        ent->destructible = record;
    }
    // Claims the slot, both for a new record and for one the entity held that had been marked
    // free.
    record->entNum = ent->s.number;
    if (!(record->flags & DESTRUCTIBLE_FLAG_PIECES_INITIALISED))
        Destructible_InitPieces(record);
    Destructible_UpdatePieces(ent, record, models);
    ent->takedamage = 1;
    // Set only after Destructible_UpdatePieces, which reads the flag to recognise the first update
    // and start the base loop sound.
    record->flags |= DESTRUCTIBLE_FLAG_PIECES_INITIALISED;
    memset(ent->s.partBits, 0, sizeof(ent->s.partBits));
    Destructible_UpdatePartBits(record, reinterpret_cast<uint32_t *>(ent->s.partBits));
}

// ---------------------------------------------------------------------------------------------
// Disabled piece labels

bool Destructible_IsLabelDisabled(unsigned int label)
{
    if (!label)
        return false;
    for (int i = 0; i < s_disabledLabelCount; ++i) {
        if (s_disabledLabels[i] == label)
            return true;
    }
    return false;
}

static bool Destructible_HasPieceLabel(const Destructible &record, unsigned int label)
{
    for (int piece = 0; piece < record.pieceCount; ++piece) {
        if (record.ddef->pieces[piece].pieceLabel == label)
            return true;
    }
    return false;
}

void Destructible_DisablePieceLabel(unsigned int label)
{
    // A label past the list's room is not remembered: the pieces it names stay as they are.
    if (!Destructible_IsLabelDisabled(label)) {
        if (s_disabledLabelCount == DESTRUCTIBLE_MAX_DISABLED_LABELS)
            return;
        s_disabledLabels[s_disabledLabelCount++] = label;
    }
    // Runs for a label already listed too, so calling again refreshes entities that appeared
    // since. Only records in use and with a definition can be asked for their labels.
    for (Destructible &record : s_destructibles) {
        if (record.entNum == ENTITYNUM_NONE || !record.ddef || !Destructible_HasPieceLabel(record, label))
            continue;
        G_UpdateEntityDObj(&g_entities[record.entNum]);
    }
}

// Only empties the list. Pieces already set to health -1 by an update keep it until their array is
// built again.
void Destructible_EnableAllPieces()
{
    s_disabledLabelCount = 0;
}

// ---------------------------------------------------------------------------------------------
// Piece lookups

bool Destructible_FindPieceByBone(const Destructible *record, int modelIndex, unsigned int bone, int *piece)
{
    if (modelIndex != 0)
        return false;
    *piece = 0;
    // Compares against the bone shown at the present health, so the same bone can lead to a
    // different piece once stages change.
    for (int i = 0; i < record->pieceCount; ++i) {
        if (Destructible_GetPieceBone(record, i) == bone) {
            *piece = i;
            break;
        }
    }
    return true;
}

static void Destructible_EntityTransform(const game_entity_t *ent, mat4x3_t out)
{
    AnglesToAxis(ent->r.currentAngles, out);
    Vec3Copy(ent->r.currentOrigin, out[3]);
}

void Destructible_GetPieceTransform(int piece, const DestructibleDef *def, game_entity_t *ent, mat4x3_t out)
{
    const XModel *model = def->model;
    const int bone = model ? Destructible_FindBone(model, def->pieces[piece].stages[0].showBone) : -1;
    // Root bones have no parent and no entry in parentList, so they take the entity's own frame.
    if (bone >= 0 && bone >= model->numRootBones) {
        // parentList starts after the root bones and holds the distance back to the parent. With 1
        // root bone, bone 7 reads entry 6; a value of 3 there makes bone 4 the parent.
        const int parent = bone - model->parentList[bone - model->numRootBones];
        if (G_DObjGetWorldTagMatrix(ent, model->boneNames[parent], out))
            return;
    }
    Destructible_EntityTransform(ent, out);
}

// ---------------------------------------------------------------------------------------------
// Gamestate

static bool Destructible_IsDamaged(const Destructible &record)
{
    for (int piece = 0; piece < record.pieceCount; ++piece) {
        const int full = record.ddef->pieces[piece].health;
        if (Destructible_GetStage(record.ddef, piece, record.pieceArray[piece].health) !=
            Destructible_GetStage(record.ddef, piece, full))
            return true;
    }
    return false;
}

// Writes for each damaged record its entity number, piece count and piece healths. Damaged records
// beyond the first DESTRUCTIBLE_GAMESTATE_MAX are left out.
void Destructible_WriteGameState(msg_t *msg)
{
    int written = 0;
    for (const Destructible &record : s_destructibles) {
        if (written == DESTRUCTIBLE_GAMESTATE_MAX)
            break;
        // The null tests come first because Destructible_IsDamaged reads both the definition and
        // the piece array.
        if (record.entNum == ENTITYNUM_NONE || !record.ddef || !record.pieceArray ||
            !Destructible_IsDamaged(record))
            continue;
        MSG_WriteShort(msg, record.entNum);
        MSG_WriteByte(msg, record.pieceCount);
        for (int piece = 0; piece < record.pieceCount; ++piece)
            MSG_WriteShort(msg, record.pieceArray[piece].health);
        ++written;
    }
    // Ends the list. No record can be mistaken for it, since free slots are skipped above.
    MSG_WriteShort(msg, ENTITYNUM_NONE);
}

// ---------------------------------------------------------------------------------------------
// Saved states

Destructible *Destructible_FromSaveIndex(int index)
{
    if (index < 1 || index > DESTRUCTIBLE_POOL_SIZE)
        return nullptr;
    return &s_destructibles[index - 1];
}

// Returns false so that callers can report and fail in one statement.
static bool Destructible_RefuseHistoryState(const char *what)
{
    Com_PrintError(CON_CHANNEL_PHYS, "Destructible history state refused: %s\n", what);
    return false;
}

// One saved record: its index, the raw record, then its piece states.
static bool Destructible_LoadHistoryRecord(MemoryFile *memFile)
{
    int32_t index = 0;
    MemFile_ReadData(memFile, sizeof(index), &index);
    // This index counts from 0, unlike the one Destructible_FromSaveIndex takes.
    if (index < 0 || index >= DESTRUCTIBLE_POOL_SIZE)
        return Destructible_RefuseHistoryState("record index out of range");
    Destructible &record = s_destructibles[index];
    // Has to come before the raw read, which overwrites the only pointer to the old array.
    if (record.pieceArray)
        Hunk_UserFreeByScheme(Destructible_PieceHunk(), record.pieceArray);
    MemFile_ReadData(memFile, sizeof(record), &record);
    // Pointers read from a state are meaningless in this process. The null definition makes
    // Destructible_ResolveDef look it up again at the next model update.
    record.pieceArray = nullptr;
    record.ddef = nullptr;
    // Client-side state means nothing here.
    record.destructiblePoseID = 0;
    int32_t numPieces = 0;
    MemFile_ReadData(memFile, sizeof(numPieces), &numPieces);
    const char *refusal = nullptr;
    // The count is checked before it sizes the allocation and the read below.
    if (record.pieceCount != numPieces || numPieces < 0 || numPieces > DESTRUCTIBLE_MAX_PIECES)
        refusal = "(s_destructibles[index].pieceCount == num_pieces)";
    else if (record.entNum < 0 || record.entNum >= ENTITYNUM_NONE)
        refusal = "record entity out of range";
    if (refusal) {
        // The slot is left free rather than owned by a record without pieces.
        record.entNum = ENTITYNUM_NONE;
        record.pieceCount = 0;
        record.flags = 0;
        return Destructible_RefuseHistoryState(refusal);
    }
    const int size = numPieces * static_cast<int>(sizeof(DestructiblePieceState));
    record.pieceArray =
        static_cast<DestructiblePieceState *>(Hunk_UserAllocByScheme(Destructible_PieceHunk(), size, 4, "pieces"));
    if (!record.pieceArray)
        return Destructible_RefuseHistoryState("(s_destructibles[index].pieceArray)");
    // The restored flags still carry PIECES_INITIALISED if it was saved, so the next update keeps
    // these healths instead of refilling them.
    MemFile_ReadData(memFile, size, record.pieceArray);
    // Doll and effect handles are a client's: the bytes of a state name none here.
    for (int piece = 0; piece < numPieces; ++piece) {
        DestructiblePieceState &state = record.pieceArray[piece];
        state.xdollHandle = 0;
        state.breakEffectHandle = 0;
        state.burnEffectHandle = 0;
    }
    return true;
}

// Records are loaded straight into their slots, so a failure midway leaves the earlier ones in
// place; slots the state does not name are not touched.
bool Destructible_LoadHistoryState(MemoryFile *memFile)
{
    int32_t count = 0;
    MemFile_ReadData(memFile, sizeof(count), &count);
    if (count < 0 || count > DESTRUCTIBLE_POOL_SIZE)
        return Destructible_RefuseHistoryState("record count out of range");
    for (int i = 0; i < count; ++i) {
        if (!Destructible_LoadHistoryRecord(memFile))
            return false;
    }
    s_destructibleCount = count;
    return true;
}

void G_Destructible_RegisterStaticBuffers()
{
    track_static_alloc(g_pieceArrayBuffer, sizeof(g_pieceArrayBuffer), "g_pieceArrayBuffer", TRACK_PHYSICS);
    track_static_alloc(s_destructibles, sizeof(s_destructibles), "s_destructibles", TRACK_PHYSICS);
}
