#include "game/g_destructible.h"

#include <cstring>

#include "clientscript/scr_stringlist.h"
#include "game/g_spawn.h"
#include "qcommon/com_error.h"
#include "qcommon/msg.h"
#include "server/sv_init.h"
#include "universal/assertive.h"
#include "universal/hunk_user.h"
#include "xanim/dobj.h"
#include "xanim/xmodel.h"

namespace {

enum : int {
    EFLAG_DESTRUCTIBLE = 0x20000,
    PIECE_BUFFER_SIZE = 73728,
};

Destructible s_destructibles[DESTRUCTIBLE_POOL_SIZE];
int s_destructibleCount;
alignas(16) uint8_t g_pieceArrayBuffer[PIECE_BUFFER_SIZE];
HunkUser *s_pieceHunk;

HunkUser *Destructible_PieceHunk()
{
    if (!s_pieceHunk)
        s_pieceHunk = Hunk_UserCreateInBuffer(g_pieceArrayBuffer, PIECE_BUFFER_SIZE, 2, 0, nullptr,
                                              "DesctructiblePieces", 0);
    return s_pieceHunk;
}

void Destructible_ClearHistory(Destructible &record)
{
    memset(record.history, 0, sizeof(record.history));
    record.history[0].time = 1;
}

const DestructibleStage &Destructible_Stage(const DestructibleDef *def, int piece, int stage)
{
    return def->pieces[piece].stages[stage];
}

} // namespace

void Destructible_InitPool()
{
    for (Destructible &record : s_destructibles) {
        record.entNum = DESTRUCTIBLE_FREE_ENTNUM;
        Destructible_ClearHistory(record);
    }
}

Destructible *Destructible_Alloc()
{
    for (Destructible &record : s_destructibles) {
        if (record.entNum != DESTRUCTIBLE_FREE_ENTNUM)
            continue;
        ++s_destructibleCount;
        record.burnStartTime = 0;
        record.destructiblePoseID = 0;
        return &record;
    }
    Com_Error(ERR_DROP, "Ran out of destructibles Max is %d", static_cast<int>(DESTRUCTIBLE_POOL_SIZE));
    return nullptr;
}

void Destructible_Free(Destructible *record)
{
    if (record->entNum == DESTRUCTIBLE_FREE_ENTNUM)
        return;
    ASSERT(!record->destructiblePoseID);
    if (record->pieceArray)
        Hunk_UserFreeByScheme(Destructible_PieceHunk(), record->pieceArray);
    record->pieceArray = nullptr;
    --s_destructibleCount;
    record->entNum = DESTRUCTIBLE_FREE_ENTNUM;
    record->ddef = nullptr;
    record->burnStartTime = 0;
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
        if (!hasBone)
            return piece == 0 && s > 0 ? s - 1 : DESTRUCTIBLE_DESTROYED_STAGE;
    }
    return DESTRUCTIBLE_DESTROYED_STAGE;
}

int Destructible_GetNumStages(const DestructibleDef *def, int piece)
{
    int count = 0;
    while (count < DESTRUCTIBLE_STAGES && Destructible_Stage(def, piece, count).showBone)
        ++count;
    return count;
}

uint16_t Destructible_GetPieceBone(const Destructible *record, int piece)
{
    const DestructibleDef *def = record->ddef;
    const int stage = Destructible_GetStage(def, piece, record->pieceArray[piece].health);
    if (stage != DESTRUCTIBLE_DESTROYED_STAGE)
        return Destructible_Stage(def, piece, stage).showBone;
    // A destroyed piece that became a physics body keeps that body's bone shown.
    const int stages = Destructible_GetNumStages(def, piece);
    ASSERT(stages > 0);
    if (stages <= 0)
        return 0;
    const DestructibleStage &last = Destructible_Stage(def, piece, stages - 1);
    return last.physPreset && record->pieceArray[piece].xdollHandle ? last.showBone : 0;
}

void Destructible_GetStageBits(const Destructible *record, uint32_t *stageBits)
{
    memset(stageBits, 0, 3 * sizeof(uint32_t));
    for (int piece = 0; piece < record->pieceCount; ++piece) {
        const uint32_t stage = static_cast<uint32_t>(
            Destructible_GetStage(record->ddef, piece, record->pieceArray[piece].health));
        for (int b = 0; b < 3; ++b) {
            const int bit = piece * 3 + b;
            if (stage & (1u << b))
                stageBits[bit / 32] |= 1u << (bit % 32);
        }
    }
}

int Destructible_HealthForStageBits(int stageBits, const DestructibleDef *def, int piece)
{
    const DestructiblePiece &record = def->pieces[piece];
    if (stageBits == DESTRUCTIBLE_DESTROYED_STAGE)
        return -1;
    if (stageBits == 0)
        return record.health;
    return static_cast<int>(static_cast<float>(record.health) * record.stages[stageBits - 1].breakHealth) - 1;
}

static int Destructible_FindBone(const XModel *model, uint16_t bone)
{
    for (int i = 0; i < model->numBones; ++i) {
        if (model->boneNames[i] == bone)
            return i;
    }
    return -1;
}

void Destructible_UpdatePartBits(const Destructible *record, uint32_t *partBits)
{
    const DestructibleDef *def = record->ddef;
    for (int piece = 0; piece < record->pieceCount; ++piece)
        for (int w = 0; w < DESTRUCTIBLE_HIDE_BONE_WORDS; ++w)
            partBits[w] |= def->pieces[piece].hideBones[w];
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
    return (ent->s.lerp.eFlags & EFLAG_DESTRUCTIBLE) && type != ET_PLAYER && type != ET_PLAYER_CORPSE &&
           type != ET_ACTOR && type != ET_ACTOR_CORPSE && !ent->client;
}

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
        record->pieceCount = def->numPieces;
    }
    return def;
}

static void Destructible_InitPieces(Destructible *record)
{
    const int size = record->pieceCount * static_cast<int>(sizeof(DestructiblePieceState));
    record->pieceArray =
        static_cast<DestructiblePieceState *>(Hunk_UserAllocByScheme(Destructible_PieceHunk(), size, 4, "pieces"));
    ASSERT(record->pieceArray);
    memset(record->pieceArray, 0, size);
    for (int piece = 0; piece < record->pieceCount; ++piece)
        record->pieceArray[piece].health = static_cast<int16_t>(record->ddef->pieces[piece].health);
}

void Destructible_UpdateEntity(game_entity_t *ent, DObjModel *models)
{
    if (!Destructible_EntityQualifies(ent))
        return;
    DestructibleDef *def = Destructible_ResolveDef(ent);
    if (!def)
        return;
    Destructible *record = ent->destructible;
    if (!record) {
        record = Destructible_Alloc();
        record->ddef = def;
        ent->health = def->pieces[0].health;
        record->pieceCount = def->numPieces;
        ent->destructible = record;
    }
    ASSERT(record->entNum == DESTRUCTIBLE_FREE_ENTNUM || record->entNum == ent->s.number);
    record->entNum = ent->s.number;
    if (!(record->flags & DESTRUCTIBLE_FLAG_PIECES_INITIALISED))
        Destructible_InitPieces(record);
    models[0].model = (record->flags & DESTRUCTIBLE_FLAG_PRISTINE) && def->pristineModel ? def->pristineModel
                                                                                         : def->model;
    ent->takedamage = 1;
    record->flags |= DESTRUCTIBLE_FLAG_PIECES_INITIALISED;
    memset(ent->s.partBits, 0, sizeof(ent->s.partBits));
    Destructible_UpdatePartBits(record, reinterpret_cast<uint32_t *>(ent->s.partBits));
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

void Destructible_WriteGameState(msg_t *msg)
{
    int written = 0;
    for (const Destructible &record : s_destructibles) {
        if (written == DESTRUCTIBLE_GAMESTATE_MAX)
            break;
        if (record.entNum == DESTRUCTIBLE_FREE_ENTNUM || !record.ddef || !record.pieceArray ||
            !Destructible_IsDamaged(record))
            continue;
        MSG_WriteShort(msg, record.entNum);
        MSG_WriteByte(msg, record.pieceCount);
        for (int piece = 0; piece < record.pieceCount; ++piece)
            MSG_WriteShort(msg, record.pieceArray[piece].health);
        ++written;
    }
    MSG_WriteShort(msg, DESTRUCTIBLE_FREE_ENTNUM);
}
