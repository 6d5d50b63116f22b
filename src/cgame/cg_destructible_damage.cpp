/*
 * Works out how much health hits and blasts take from destructible pieces, then has
 * CG_DestructibleSetPieceHealth show the result. CG_DestructibleHandleDamage takes a single hit
 * and CG_DestructibleHandleRadiusDamage a blast; both give up the pristine model first.
 * CG_DestructibleDamagePiece does the work for one piece and calls itself for its children. It
 * leaves the hidden bones alone, so the two entry methods refresh them once at the end if a stage
 * changed.
 */
#include "cgame/cg_destructible_damage.h"

#include <algorithm>
#include <cmath>

#include "cgame/cg_destructible.h"
#include "cgame/cg_destructible_break.h"
#include "cgame/cg_entity_record.h"
#include "cgame/cscr_entities.h"
#include "game/g_destructible.h"
#include "game/g_destructible_damage.h"
#include "game/g_destructible_def.h"
#include "game/g_means_of_death.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/com_filters.h"
#include "xanim/xmodel.h"

namespace {

constexpr int kMaxDamageDepth = 20;
const dvar_t *tu6_cg_destructible_radius_damage_enabled;
// The client's own random sequence, apart from the server's.
uint32_t s_clientRandom = 0x2545f491u;

Destructible *UsableRecord(const centity_t *cent)
{
    // A non-null result has both its definition and its piece array, so the methods below do not
    // test them again.
    Destructible *record = cent ? cent->destructible : nullptr;
    return record && record->ddef && record->pieceArray ? record : nullptr;
}

// Where a piece stands for a blast: the centre of its current bone's bounds, else the entity.
void PiecePosition(int localClientNum, const centity_t *cent, const Destructible *record, int piece, vec3_t out)
{
    // The entity's position is written first, so the early return below still leaves a usable
    // result.
    Vec3Copy(cent->nextState.lerp.pos.trBase, out);
    const unsigned int bone = Destructible_GetPieceBone(record, piece);
    const XModel *model = record->ddef->model;
    const int boneIndex = bone && model ? Destructible_FindBone(model, bone) : -1;
    vec3_t axis[3];
    vec3_t origin;
    if (boneIndex < 0 || !CG_DObjGetWorldTagMatrix(localClientNum, cent->nextState.number, bone, axis, origin))
        return;
    Vec3Copy(origin, out);
    if (model->boneBounds) {
        // The offset is in the bone's own frame, so it is turned by the bone's axes before being
        // added to the world origin.
        const float *offset = model->boneBounds[boneIndex].offset;
        for (int i = 0; i < 3; ++i)
            out[i] += offset[0] * axis[0][i] + offset[1] * axis[1][i] + offset[2] * axis[2][i];
    }
}

// The client scripts hear of the stage broken out of, when the piece or one of its children
// changed.
void CG_DestructibleBrokenNotify(int localClientNum, const centity_t *cent, const DestructibleDef *def, int piece,
                                 int oldStage)
{
    if (oldStage == DESTRUCTIBLE_DESTROYED_STAGE)
        return;
    const char *breakNotify = def->pieces[piece].stages[oldStage].breakNotify;
    if (breakNotify && *breakNotify)
        CScr_DestructibleBrokenNotify(localClientNum, cent->nextState.number, breakNotify);
}

// The base piece's stage sets the entity's loop sound, which other pieces cannot have.
void CG_DestructibleStageChanged(centity_t *cent, const DestructibleDef *def, int piece, int health)
{
    const DestructibleStage *stage = Destructible_CurrentStage(def, piece, health);
    if (piece != 0) {
        Destructible_WarnLoopSoundOffBase(def, piece, stage);
        return;
    }
    CG_DestructibleSetLoopSound(cent, stage, 250);
}

} // namespace

int CG_DestructibleRandom()
{
    // Unsigned overflow wraps, which this generator relies on. Bits 16 to 30 are returned, giving
    // 0 to 32767.
    s_clientRandom = s_clientRandom * 1103515245u + 12345u;
    return static_cast<int>((s_clientRandom >> 16) & 0x7fff);
}

float CG_DestructibleCrandom()
{
    // 0 maps to -1, 16384 to 0 and 32767 to about 0.99994, so 1 is never reached.
    return static_cast<float>(CG_DestructibleRandom()) / 16384.0f - 1.0f;
}

void CG_RegisterDestructibleDvars()
{
    tu6_cg_destructible_radius_damage_enabled = Dvar_RegisterBool(
        "tu6_cg_destructible_radius_damage_enabled", false, DVAR_NOFLAG,
        "If true, allow the client destructible system to modify server authoritative piece health when dealing "
        "radius damage.");
}

// True when this piece or one below it changed stage; the caller then has to refresh the hidden
// bones.
bool CG_DestructibleDamagePiece(int localClientNum, centity_t *cent, int piece, int damage, const vec3_t point,
                                const vec3_t dir, int mod, bool propagate, int depth)
{
    Destructible *record = UsableRecord(cent);
    if (!record || piece < 0 || piece >= record->pieceCount)
        return false;
    const DestructibleDef *def = record->ddef;
    // Depths 0 to 20 are let through, which ends the recursion even if parentPiece links form a
    // loop.
    if (depth > kMaxDamageDepth) {
        Com_PrintWarning(CON_CHANNEL_PHYS, "Warning: Destructible (%s): The recusrion in DamagePiece is too deep.",
                         def->name);
        return false;
    }
    Destructible_RecordDamage(piece, damage);
    const int oldHealth = record->pieceArray[piece].health;
    const int oldStage = Destructible_GetStage(def, piece, oldHealth);
    // The destroyed stage has no entry in stages, so it must not be used as an index.
    const int oldFlags = oldStage == DESTRUCTIBLE_DESTROYED_STAGE ? 0 : def->pieces[piece].stages[oldStage].flags;
    if (mod == MOD_MELEE && (oldFlags & ~DESTRUCTIBLE_STAGE_MELEE_DAMAGE))
        return false;
    // The floor of -1 keeps a large hit from pushing the health far below zero: 30 less 100 is
    // stored as -1.
    int health = std::max(oldHealth - damage, -1);
    if (!Destructible_ClipToExplosiveOnlyStage(def, piece, oldStage, &health, mod))
        return false;
    if (mod == MOD_EXPLOSIVE || mod == MOD_BURNED)
        CG_DestructibleBurn(localClientNum, cent, record, piece, true);
    // A server's destructible keeps the server's health: only the hit is shown.
    const int handedOn = def->clientOnly ? damage : 0;
    // handedOn feeds the damage sound and the children, while health was worked out from damage
    // itself. Only the piece hit directly, at depth 0, has the impulse applied to its doll here.
    bool changed = CG_DestructibleSetPieceHealth(cent, dir, point, piece, health, handedOn, mod, false, depth == 0);
    // This has to run before the children are damaged, as changed then also covers them and would
    // report a stage change this piece did not have.
    if (changed)
        CG_DestructibleStageChanged(cent, def, piece, health);
    if (propagate && oldStage != DESTRUCTIBLE_DESTROYED_STAGE) {
        for (int child = 0; child < record->pieceCount; ++child) {
            if (def->pieces[child].parentPiece != piece)
                continue;
            // The factor is a fraction and the result is cut to a whole number: 25 * 0.5 gives 12.
            const int childDamage = static_cast<int>(static_cast<float>(handedOn) * def->pieces[child].parentDamagePercent);
            changed |= CG_DestructibleDamagePiece(localClientNum, cent, child, childDamage, point, dir, mod, true,
                                                  depth + 1);
        }
    }
    if (changed)
        CG_DestructibleBrokenNotify(localClientNum, cent, def, piece, oldStage);
    return changed;
}

void CG_DestructibleHandleDamage(centity_t *cent, const vec3_t dir, const vec3_t point, int damage, int mod,
                                 int modelIndex, unsigned int hitBone)
{
    PixNamedEventScope profile("CG_DestructibleDamage2");
    Destructible *record = UsableRecord(cent);
    if (!record)
        return;
    CG_DestructibleReplacePristine(cent, record);
    int piece = 0;
    Destructible_FindPieceByBone(record, modelIndex, hitBone, &piece);
    if (piece < 0 || piece >= record->pieceCount)
        return;
    const DestructibleDef *def = record->ddef;
    if (!def->clientOnly) {
        // The current health is passed back in, so the stage stays the same and nothing breaks;
        // the hit can still sound, shake the piece and push its doll.
        CG_DestructibleSetPieceHealth(cent, dir, point, piece, record->pieceArray[piece].health, damage, mod, false,
                                      true);
        return;
    }
    Destructible_ResetDamageRecord(cent->nextState.number);
    bool changed = false;
    if (mod == MOD_BURNED) {
        // The minimum of 1 avoids a modulo by zero. A damage of 5 costs each piece 1 to 5 at
        // random, and a damage of 0 still costs 1.
        const int share = std::max(damage, 1);
        for (int p = 0; p < record->pieceCount; ++p)
            changed |= CG_DestructibleDamagePiece(0, cent, p, CG_DestructibleRandom() % share + 1, point, dir, mod,
                                                  true, 0);
    } else {
        const int scaled = static_cast<int>(static_cast<float>(damage) * def->pieces[piece].bulletDamageScale);
        changed = CG_DestructibleDamagePiece(0, cent, piece, scaled, point, dir, mod, true, 0);
    }
    if (changed)
        CG_DestructibleRefreshHiddenBones(cent);
}

void CG_DestructibleHandleRadiusDamage(centity_t *cent, const vec3_t origin, float maxDamage, float minDamage,
                                       float radius, int mod)
{
    Destructible *record = UsableRecord(cent);
    if (!record || radius <= 0.0f)
        return;
    const DestructibleDef *def = record->ddef;
    const bool authoritative =
        def->clientOnly || (tu6_cg_destructible_radius_damage_enabled &&
                            Dvar_GetBool(tu6_cg_destructible_radius_damage_enabled));
    // Zero damage does not end the blast: pieces in range still go through
    // CG_DestructibleDamagePiece, so their dolls are pushed.
    if (!authoritative) {
        maxDamage = 0.0f;
        minDamage = 0.0f;
    }
    CG_DestructibleReplacePristine(cent, record);
    Destructible_ResetDamageRecord(cent->nextState.number);
    bool changed = false;
    for (int piece = 0; piece < record->pieceCount; ++piece) {
        vec3_t position;
        PiecePosition(0, cent, record, piece, position);
        for (int i = 0; i < 3; ++i)
            position[i] += CG_DestructibleCrandom() * 7.0f;
        const float distSq = Vec3DistanceSq(position, origin);
        if (distSq >= radius * radius)
            continue;
        const float dist = std::sqrt(distSq);
        // Damage falls off linearly with distance: with radius 200, maximum 100 and minimum 20, a
        // piece 50 units away takes 20 + 0.75 * 80 = 80 before its own scale.
        const float damage = (minDamage + (1.0f - dist / radius) * (maxDamage - minDamage)) *
                             def->pieces[piece].explosiveDamageScale;
        // Straight up is kept when the piece is almost at the blast's centre, where dividing by
        // the distance would fail.
        vec3_t dir = {0.0f, 0.0f, 1.0f};
        if (dist > 0.001f) {
            Vec3Sub(position, origin, dir);
            Vec3Scale(dir, 1.0f / dist, dir);
        }
        // Children in range are hit twice, by the blast itself and by the share their parent
        // passes down.
        changed |= CG_DestructibleDamagePiece(0, cent, piece, static_cast<int>(damage), position, dir, mod, true, 0);
    }
    if (changed)
        CG_DestructibleRefreshHiddenBones(cent);
}
