/*
 * Applies damage to the pieces of an entity's destructible and works out how much the entity
 * itself takes. A direct hit is matched to a piece by bone, an explosion weighs the pieces by
 * distance, and burning hits them all. These paths meet in DamagePiece, which lowers the health,
 * compares the stage before and after, tells script, and recurses to children and parent. If a
 * stage changed, the entry point sends one hit event and updates the entity's DObj. The dvars are
 * registered beforehand, and one damage record is shared by all entities.
 */
#include "game/g_destructible_damage.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "DynEntity/dynent_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_weapons.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "game/g_destructible.h"
#include "game/g_dobj.h"
#include "game/g_means_of_death.h"
#include "game/g_scr_callbacks.h"
#include "game/g_scr_const.h"
#include "game/g_scr_mover.h"
#include "game/g_spawn.h"
#include "game/g_utils.h"
#include "game/g_vehicle_touch.h"
#include "physics/phys_nitrous_vehicle.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "sound/snd_banks.h"
#include "universal/assertive.h"
#include "universal/com_matrix.h"
#include "xanim/xmodel.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

enum : int {
    BURN_RESTART_MS = 30000,
    LOOP_SOUND_FADE_MS = 1000,
};

constexpr float kDefaultDamageSoundThreshold = 10.0f;

// Null until Destructible_RegisterDvars has run. Destructible_RadiusDamage reads it without a null
// test, so registration has to come before the first explosion.
const dvar_t *vehicle_damage_max_shielding;
const dvar_t *vehicle_piece_damagesfx_threshold;
const dvar_t *g_destructibleDraw;

// A direct or radius hit resets this record, and the recursive DamagePiece calls of that hit then
// append to it.
DestructibleDamageRecord s_lastDamage;

// Narrower than IsExplosiveMod: a direct MOD_GRENADE or MOD_PROJECTILE hit does not count as
// splash, so an explosive-only stage still stops it.
bool IsSplashMod(int mod)
{
    return mod == MOD_GRENADE_SPLASH || mod == MOD_PROJECTILE_SPLASH || mod == MOD_EXPLOSIVE;
}

bool IsExplosiveMod(int mod)
{
    return mod == MOD_GRENADE || mod == MOD_GRENADE_SPLASH || mod == MOD_PROJECTILE ||
           mod == MOD_PROJECTILE_SPLASH || mod == MOD_EXPLOSIVE;
}

bool HasText(const char *text)
{
    return text && *text;
}

// A parentPiece of -1 stands for no parent and fails this test, so it must be asked before a
// parent index is used on an array.
bool PieceExists(const DestructibleDef *def, int piece)
{
    return piece >= 0 && piece < def->numPieces;
}

// ---------------------------------------------------------------------------------------------
// Script callbacks

void RunDestructibleEvent(game_entity_t *ent, unsigned int paramCount)
{
    // paramCount has to equal the number of values pushed beforehand. Both callbacks push the
    // event kind last.
    Scr_FreeThread(kInst, GScr_ExecEntThread(ent, g_scr_data.destructibleEvent, paramCount));
}

void BrokenCallback(game_entity_t *ent, const char *breakNotify, game_entity_t *attacker, Weapon weapon)
{
    // Tested before anything is pushed, so no parameters are left over when there is no handler to
    // take them.
    if (!g_scr_data.destructibleEvent)
        return;
    // Attacker, break notify and event kind make three. The name of a known weapon is pushed ahead
    // of them and makes four.
    unsigned int count = 3;
    if (BG_IsKnownWeapon(weapon)) {
        char name[64];
        BG_GetWeaponName(weapon, name, sizeof(name));
        Scr_AddString(kInst, name);
        ++count;
    }
    GScr_AddEntityOrUndefined(attacker);
    Scr_AddString(kInst, breakNotify);
    Scr_AddConstString(kInst, scr_const.broken);
    RunDestructibleEvent(ent, count);
}

void BreakAfterCallback(game_entity_t *ent, int piece, const DestructibleStage &stage, int damageToEnd)
{
    if (!g_scr_data.destructibleEvent)
        return;
    Scr_AddInt(kInst, damageToEnd);
    Scr_AddFloat(kInst, stage.maxTime);
    Scr_AddInt(kInst, piece);
    Scr_AddConstString(kInst, scr_const.breakafter);
    RunDestructibleEvent(ent, 4);
}

// ---------------------------------------------------------------------------------------------
// DamagePiece steps

struct PieceHit {
    game_entity_t *ent;
    Destructible *record;
    const DestructibleDef *def;
    int index;
    const DestructiblePiece *piece;
    int oldHealth;
    int newHealth;
    int oldStage;
    int newStage;
};

// The destroyed stage has no entry in the piece's stages, so it gives null and callers test the
// result before reading flags or times.
const DestructibleStage *StageRecord(const PieceHit &hit, int stage)
{
    return stage == DESTRUCTIBLE_DESTROYED_STAGE ? nullptr : &hit.piece->stages[stage];
}

// Floors the health at -1 before the stage is looked up: health 10 after 50 damage is -40 and is
// kept as -1. Setting both here keeps newHealth and newStage in agreement.
void SetNewHealth(PieceHit &hit, int health)
{
    hit.newHealth = std::max(health, -1);
    hit.newStage = Destructible_GetStage(hit.def, hit.index, hit.newHealth);
}

// False means the whole hit is dropped. Otherwise the health may have been held at an
// explosive-only stage, and then the new stage is worked out again from it.
bool ApplyExplosiveOnlyStages(PieceHit &hit, int mod)
{
    int health = hit.newHealth;
    if (!Destructible_ClipToExplosiveOnlyStage(hit.def, hit.index, hit.oldStage, &health, mod))
        return false;
    if (health != hit.newHealth)
        SetNewHealth(hit, health);
    return true;
}

// A physics piece stays on while its parent piece holds.
bool HeldByPhysicsParent(const PieceHit &hit)
{
    const DestructibleStage *old = StageRecord(hit, hit.oldStage);
    // Matters just when the stage would change. DamagePiece then drops the hit before storing the
    // health, so the piece keeps its old health for as long as the parent has at least 1.
    if (hit.newStage == hit.oldStage || !old || !old->physPreset || !(old->flags & DESTRUCTIBLE_STAGE_PHYSICS_PARENT))
        return false;
    const int parent = hit.piece->parentPiece;
    return PieceExists(hit.def, parent) && hit.record->pieceArray[parent].health >= 1;
}

float DamageSoundThreshold()
{
    return vehicle_piece_damagesfx_threshold ? Dvar_GetFloat(vehicle_piece_damagesfx_threshold)
                                             : kDefaultDamageSoundThreshold;
}

void PlayDamageSound(const PieceHit &hit, int damage)
{
    // Reached when the hit left the stage unchanged. Client-only destructibles, pieces without a
    // sound and damage under the threshold stay silent.
    if (hit.newStage == DESTRUCTIBLE_DESTROYED_STAGE || hit.def->clientOnly || !HasText(hit.piece->damageSound) ||
        static_cast<float>(damage) < DamageSoundThreshold())
        return;
    mat4x3_t transform;
    Destructible_GetPieceTransform(hit.index, hit.def, hit.ent, transform);
    G_PlaySoundAtPosition(transform[3], static_cast<int>(SND_GetAliasId(hit.piece->damageSound)));
}

// Every stage passed on the way down that has a break notify tells script (and a nitrous
// vehicle, whose treads react to theirs).
void NotifyBrokenStages(const PieceHit &hit, game_entity_t *attacker, Weapon weapon)
{
    // Covers the stages being left, not the one entered: going from stage 0 to stage 2 notifies
    // for 0 and 1, while destruction notifies for the rest of them. A stage without a bone or a
    // notify text is passed over.
    for (int s = hit.oldStage; s < DESTRUCTIBLE_STAGES; ++s) {
        const DestructibleStage &stage = hit.piece->stages[s];
        if (!stage.showBone || !(s < hit.newStage || hit.newStage == DESTRUCTIBLE_DESTROYED_STAGE) ||
            !HasText(stage.breakNotify))
            continue;
        BrokenCallback(hit.ent, stage.breakNotify, attacker, weapon);
        if (NitrousVehicle *vehicle = NitrousVehicle_ForEntity(hit.ent->s.number))
            vehicle->tread_destroyed(stage.breakNotify);
    }
}

void BaseStageChanged(const PieceHit &hit, game_entity_t *attacker)
{
    game_entity_t *ent = hit.ent;
    // Cleared first so the old stage's sound does not carry over into the new one.
    ent->s.loopSoundId = 0;
    ent->s.loopSoundFade = 0;
    Destructible_SetBaseLoopSound(ent, StageRecord(hit, hit.newStage));
    // A base piece that changed stage but still has health is not dead, so the death notify waits
    // for a change that leaves it at 0 or below.
    if (hit.newHealth >= 1)
        return;
    GScr_AddEntityOrUndefined(attacker);
    GScr_Notify(ent, scr_const.destructible_base_piece_death, 1);
}

void StageChanged(const PieceHit &hit, game_entity_t *attacker, Weapon weapon)
{
    NotifyBrokenStages(hit, attacker, weapon);
    const DestructibleStage *now = StageRecord(hit, hit.newStage);
    if (now && now->maxTime > 0.0f) {
        // The damage that would take the health just under the stage's threshold. With piece
        // health 200 and breakHealth 0.25 the threshold is 50; at health 90 the result is 90 - 50
        // + 1 = 41, and 41 damage leaves 49.
        const int threshold = static_cast<int>(static_cast<float>(hit.piece->health) * now->breakHealth);
        BreakAfterCallback(hit.ent, hit.index, *now, hit.newHealth - threshold + 1);
    }
    // The entity has a single loop sound, which follows the base piece. A stage of another piece
    // is handed to the warning check instead.
    if (hit.index != 0)
        Destructible_WarnLoopSoundOffBase(hit.def, hit.index, now);
    else
        BaseStageChanged(hit, attacker);
}

float PushScale(int mod)
{
    if (IsExplosiveMod(mod))
        return DynEnt_ExplodeForce();
    if (mod == MOD_BURNED)
        return 0.1f;
    return DynEnt_BulletForce();
}

// A script mover whose model has physics is knocked loose by hits on its base piece.
void PushScriptMover(const PieceHit &hit, const vec3_t point, const vec3_t dir, int mod)
{
    game_entity_t *ent = hit.ent;
    if (hit.index != 0 || ent->s.eType != ET_SCRIPTMOVER || hit.newStage == DESTRUCTIBLE_DESTROYED_STAGE ||
        !hit.def->model || !hit.def->model->physPreset)
        return;
    vec3_t impulse;
    // The length of dir carries into the impulse. HitDirection normalizes it for some damage kinds
    // and leaves it as given for the others.
    Vec3Scale(dir, PushScale(mod), impulse);
    G_SetPhysicsTrajectories(&ent->s.lerp.pos, &ent->s.lerp.apos, point, impulse);
}

void MarkBurning(const PieceHit &hit)
{
    Destructible *record = hit.record;
    // The entity's burn start moves when the last one is over 30 seconds old: started at 10000, a
    // burn at 40000 keeps it and one at 40001 restarts it. The piece's own burnTime below is
    // refreshed by each burn.
    if (level.time - record->burnStartTime > BURN_RESTART_MS)
        record->burnStartTime = level.time;
    record->pieceArray[hit.index].burnTime = level.time;
}

bool PropagateDown(const PieceHit &hit, int damage, const vec3_t point, const vec3_t dir, int mod,
                   int excludedPiece, game_entity_t *attacker, int depth, Weapon weapon)
{
    bool changed = false;
    for (int child = 0; child < hit.def->numPieces; ++child) {
        const DestructiblePiece &piece = hit.def->pieces[child];
        // The child that sent this damage up does not take it back.
        if (piece.parentPiece != hit.index || child == excludedPiece)
            continue;
        // The share is truncated: 40 damage at 0.25 gives the child 10, but 3 damage gives 0.75,
        // which becomes 0 and ends the descent there.
        const int childDamage = static_cast<int>(static_cast<float>(damage) * piece.parentDamagePercent);
        if (childDamage)
            changed |= DamagePiece(hit.ent, child, childDamage, point, dir, mod, true, excludedPiece, attacker,
                                   depth + 1, weapon);
    }
    return changed;
}

// ---------------------------------------------------------------------------------------------
// Events

game_entity_t *SpawnHitEvent(game_entity_t *ent, int event, const vec3_t point, const vec3_t dir, int mod)
{
    ASSERT(!std::isnan(point[0]) && !std::isnan(point[1]) && !std::isnan(point[2]));
    game_entity_t *tempEnt = G_SpawnTempEntity(point, event);
    if (!tempEnt)
        return nullptr;
    tempEnt->s.otherEntityNum = static_cast<int16_t>(ent->s.number);
    Vec3Copy(point, tempEnt->s.lerp.pos.trBase);
    Vec3Copy(dir, tempEnt->s.lerp.pos.trDelta);
    Vec3Clear(tempEnt->s.lerp.apos.trBase);
    Vec3Clear(tempEnt->s.lerp.apos.trDelta);
    tempEnt->s.un1 = static_cast<uint8_t>(mod);
    // Read from the live record at this moment, so the event has to be spawned after the damage
    // has been applied. The three words travel in the event's otherwise free lerp data.
    uint32_t stageBits[3];
    Destructible_GetStageBits(ent->destructible, stageBits);
    for (int i = 0; i < 3; ++i)
        tempEnt->s.lerp.u.anonymous.data[i] = static_cast<int32_t>(stageBits[i]);
    return tempEnt;
}

// ---------------------------------------------------------------------------------------------
// Hits

bool IsDamageable(const game_entity_t *ent)
{
    const Destructible *record = ent->destructible;
    // Client-only destructibles are left out here, so both server entry points return 0 for them.
    return record && record->ddef && record->pieceArray && !record->ddef->clientOnly;
}

// Splash and burning are not among the listed kinds and would get the bullet scale. Radius damage
// does not come through here; RadiusDamagePiece applies explosiveDamageScale itself.
float PieceDamageScale(const DestructiblePiece &piece, int mod)
{
    if (mod == MOD_GRENADE || mod == MOD_PROJECTILE || mod == MOD_EXPLOSIVE)
        return piece.explosiveDamageScale;
    if (mod == MOD_MELEE)
        return piece.meleeDamageScale;
    if (mod == MOD_IMPACT)
        return piece.impactDamageScale;
    return piece.bulletDamageScale;
}

void HitDirection(const vec3_t dir, int mod, vec3_t out)
{
    if (dir)
        Vec3Copy(dir, out);
    else
        Vec3Clear(out);
    // A missing or nearly zero direction becomes straight up. This also keeps Vec3Normalize below
    // from working on a zero vector.
    if (Vec3LengthSq(out) < 0.001f) {
        Vec3Set(out, 0.0f, 0.0f, 1.0f);
        return;
    }
    if (mod == MOD_GRENADE || mod == MOD_PROJECTILE || mod == MOD_IMPACT)
        Vec3Normalize(out);
}

// Burning eats at every piece by a random share of the damage; the entity takes all of it.
int BurnPieces(game_entity_t *target, game_entity_t *attacker, const vec3_t point, const vec3_t dir, int damage,
               Weapon weapon)
{
    // At least 1, because it is the divisor of the remainder below. With damage 5 a non-negative
    // random number gives a piece 1 to 5.
    const int share = std::max(damage, 1);
    bool changed = false;
    // Propagation down is off since the loop already reaches the children. A stage that passes
    // damage to its parent still does so.
    for (int piece = 0; piece < target->destructible->pieceCount; ++piece)
        changed |= DamagePiece(target, piece, G_Random() % share + 1, point, dir, MOD_BURNED, false,
                               DESTRUCTIBLE_NO_EXCLUDED_PIECE, attacker, 0, weapon);
    if (changed) {
        Destructible_BulletHitEvent(target, point, dir, MOD_BURNED);
        G_UpdateEntityDObj(target);
    }
    return damage;
}

// ---------------------------------------------------------------------------------------------
// Radius damage

struct TreadHit {
    // The other fields hold real values just when this is set. The hit is kept back until the
    // shielding of all pieces is known.
    bool inRange = false;
    int piece = -1;
    float damage = 0.0f;
    vec3_t position = {};
    vec3_t dir = {};
};

struct RadiusBlast {
    game_entity_t *ent;
    const float *origin;
    float maxDamage;
    float minDamage;
    float radius;
    int mod;
    game_entity_t *attacker;
    Weapon weapon;
};

struct RadiusTally {
    // The largest damage a single piece would transfer to the entity, not a sum over pieces.
    float core = 0.0f;
    // The largest damage an intact piece other than the base kept from the entity.
    float shielded = 0.0f;
    bool changed = false;
    bool intactPieceAtOrigin = false;
    // Starts true, so a base piece outside the radius or without a position counts as far away.
    bool baseFarFromOrigin = true;
    TreadHit left;
    TreadHit right;
};

bool IsFxTag(unsigned int bone)
{
    return bone == scr_const.tag_fx_front || bone == scr_const.tag_fx_right || bone == scr_const.tag_fx_left;
}

// The explosion's origin clamped into the vehicle's collision-map box: an explosion inside it
// lies on the base piece.
void ClampIntoVehicle(const game_entity_t *ent, const vec3_t origin, vec3_t out)
{
    vec3_t clamped;
    if (VEH_ClampPointToCollmapBounds(ent, origin, clamped))
        Vec3Copy(clamped, out);
    else
        Vec3Copy(origin, out);
}

// Where a piece stands for the blast; false when its bone's tag cannot be found.
bool PiecePosition(const RadiusBlast &blast, int piece, unsigned int bone, vec3_t out)
{
    game_entity_t *ent = blast.ent;
    const XModel *model = ent->destructible->ddef->model;
    // A piece without a bone, a definition without a model and a bone the model lacks all give -1
    // and fall through to the entity's position.
    const int boneIndex = bone && model ? Destructible_FindBone(model, bone) : -1;
    if (boneIndex >= 0) {
        mat4x3_t tag;
        if (!G_DObjGetWorldTagMatrix(ent, bone, tag)) {
            Com_PrintError(CON_CHANNEL_PHYS,
                           "ERROR: expected bone not found for destructible while calculating radius damage\n");
            return false;
        }
        const vec3_t centre = {0.0f, 0.0f, 0.0f};
        // The bone's bounds centre is in bone space, so the tag matrix moves it into the world.
        // Without bounds the tag's own origin is used.
        Mat4x3TransformPoint(model->boneBounds ? model->boneBounds[boneIndex].offset : centre, tag, out);
        return true;
    }
    if (!bone && piece == 0 && ent->vehicle) {
        ClampIntoVehicle(ent, blast.origin, out);
        return true;
    }
    Vec3Copy(ent->r.currentOrigin, out);
    return true;
}

void RadiusDamagePiece(const RadiusBlast &blast, int piece, RadiusTally &tally)
{
    const Destructible *record = blast.ent->destructible;
    const DestructiblePiece &info = record->ddef->pieces[piece];
    const unsigned int bone = Destructible_GetPieceBone(record, piece);
    // Child pieces on these effect tags take no part in the blast, neither as damage nor as
    // shielding.
    if (info.parentPiece >= 0 && IsFxTag(bone))
        return;
    vec3_t position;
    if (!PiecePosition(blast, piece, bone, position))
        return;
    const float distSq = Vec3DistanceSq(position, blast.origin);
    // Also returns for a zero radius, which keeps the division by radius below from dividing by
    // zero.
    if (distSq >= blast.radius * blast.radius)
        return;
    const float dist = std::sqrt(distSq);
    // Linear falloff from maxDamage at the origin to minDamage at the edge. With 200, 50 and
    // radius 100, a piece 25 away takes 50 + 0.75 * 150 = 162.5 before its scale.
    const float damage =
        (blast.minDamage + (1.0f - dist / blast.radius) * (blast.maxDamage - blast.minDamage)) *
        info.explosiveDamageScale;
    vec3_t dir = {0.0f, 0.0f, 1.0f};
    if (dist > 0.001f) {
        Vec3Sub(position, blast.origin, dir);
        Vec3Scale(dir, 1.0f / dist, dir);
    }
    if (info.entityDamageTransfer > 0.0f)
        tally.core = std::max(tally.core, info.entityDamageTransfer * damage);
    // Read before DamagePiece below, so a piece that this blast destroys still shields against it.
    const bool intact = record->pieceArray[piece].health > 0;
    if (piece == 0)
        tally.baseFarFromOrigin = dist > 1.0f;
    // Treads are stored instead of damaged, because what they take depends on the shielding of
    // pieces the loop may not have reached yet. They have already counted towards core above.
    if (info.pieceLabel && (info.pieceLabel == scr_const.left_tread || info.pieceLabel == scr_const.right_tread)) {
        TreadHit &tread = info.pieceLabel == scr_const.left_tread ? tally.left : tally.right;
        tread.inRange = true;
        tread.piece = piece;
        tread.damage = damage;
        Vec3Copy(position, tread.position);
        Vec3Copy(dir, tread.dir);
        return;
    }
    if (piece != 0 && intact) {
        // The part of the damage that is not transferred: 100 damage with a transfer of 0.25
        // shields 75.
        tally.shielded = std::max(tally.shielded, std::max(0.0f, damage - damage * info.entityDamageTransfer));
        if (dist <= 1.0f)
            tally.intactPieceAtOrigin = true;
    }
    tally.changed |= DamagePiece(blast.ent, piece, static_cast<int>(damage), position, dir, blast.mod, true, -1,
                                 blast.attacker, 0, blast.weapon);
}

// The treads take what the intact pieces did not shield; gives the damage passed on.
float DamageTread(const RadiusBlast &blast, const TreadHit &tread, float shielded, RadiusTally &tally)
{
    if (!tread.inRange)
        return 0.0f;
    const int damage = static_cast<int>(std::max(0.0f, tread.damage - shielded));
    tally.changed |= DamagePiece(blast.ent, tread.piece, damage, tread.position, tread.dir, blast.mod, true,
                                 DESTRUCTIBLE_NO_EXCLUDED_PIECE, blast.attacker, 0, blast.weapon);
    return static_cast<float>(damage);
}

// A vehicle's hull keeps back what its armour shielded, up to what the treads passed on.
float VehicleEntityDamage(const DestructibleDef *def, const RadiusTally &tally, float treadDamage)
{
    // The left tread's transfer share is used when both treads were in range. With neither in
    // range treadDamage is 0, so nothing is shielded.
    const TreadHit &shareOf = tally.left.inRange ? tally.left : tally.right;
    const float transfer = shareOf.inRange ? def->pieces[shareOf.piece].entityDamageTransfer : 0.0f;
    const float treads = std::max(0.0f, treadDamage - treadDamage * transfer);
    float shielded = tally.intactPieceAtOrigin || tally.baseFarFromOrigin ? tally.shielded : 0.0f;
    shielded = std::min(shielded, treads);
    // With core 100, shielding 25 and 40 tread damage at a transfer of 0.5, the treads keep 20,
    // the shielding is cut to 20 and the hull takes 80.
    return std::max(0.0f, tally.core - shielded);
}

} // namespace

bool Destructible_ClipToExplosiveOnlyStage(const DestructibleDef *def, int piece, int oldStage, int *health, int mod)
{
    if (IsSplashMod(mod) || oldStage == DESTRUCTIBLE_DESTROYED_STAGE)
        return true;
    const DestructiblePiece &info = def->pieces[piece];
    if (info.stages[oldStage].flags & DESTRUCTIBLE_STAGE_EXPLOSIVE_DAMAGE_ONLY)
        return false;
    // The destroyed stage has no flags to read, so the search ends at the last real stage.
    const int last = std::min(Destructible_GetStage(def, piece, *health), DESTRUCTIBLE_STAGES - 1);
    // The first flagged stage on the way down stops the hit, even if the damage would have passed
    // several. With health 100 and breakHealth 0.5 on that stage, a hit down to 20 leaves 51.
    for (int s = oldStage + 1; s <= last; ++s) {
        if (!(info.stages[s].flags & DESTRUCTIBLE_STAGE_EXPLOSIVE_DAMAGE_ONLY))
            continue;
        *health = static_cast<int16_t>(static_cast<int>(static_cast<float>(info.health) * info.stages[s].breakHealth)) + 1;
        break;
    }
    return true;
}

void Destructible_RegisterDvars()
{
    vehicle_damage_max_shielding = Dvar_RegisterFloat("vehicle_damage_max_shielding", 0.25f, 0.0f, 1.0f,
                                                      DVAR_NOFLAG, "Percent of core damage that armor can shield.");
    // Damage scales by zone and by kind; no server code reads them.
    for (const char *name : {"vehicle_damage_zone_front", "vehicle_damage_zone_side", "vehicle_damage_zone_rear",
                             "vehicle_damage_zone_under", "vehicle_damage_bullet", "vehicle_damage_grenade",
                             "vehicle_damage_projectile", "vehicle_damage_bouncing_betty",
                             "vehicle_damage_satchel_charge", "vehicle_damage_sticky_grenade"})
        Dvar_RegisterFloat(name, 1.0f, 0.0f, FLT_MAX, 0x80, "");
    vehicle_piece_damagesfx_threshold =
        Dvar_RegisterFloat("vehicle_piece_damagesfx_threshold", kDefaultDamageSoundThreshold, 0.0f, FLT_MAX, 0x80,
                           "Minimum amount of damage for which a destructible piece damageSound SFX will be played.");
    for (const char *name :
         {"vehicle_destructible_damage_grenade", "vehicle_destructible_damage_bouncing_betty",
          "vehicle_destructible_damage_satchel_charge", "vehicle_destructible_damage_sticky_grenade",
          "vehicle_destructible_damage_grenade_radius", "vehicle_destructible_damage_bouncing_betty_radius",
          "vehicle_destructible_damage_satchel_charge_radius", "vehicle_destructible_damage_sticky_grenade_radius",
          "vehicle_destructible_damage_projectile_radius"})
        Dvar_RegisterFloat(name, 1.0f, 0.0f, FLT_MAX, 0x80, "");
    // Read by the client game's overlay of the last damage record.
    g_destructibleDraw = Dvar_RegisterBool("g_destructibleDraw", false, DVAR_NOFLAG, "Render destructible debug info");
}

// Works in a fixed order: compute the new health and stage, let the rules drop or limit the hit,
// store the health, report the change, then recurse. A dropped hit returns false with the health
// untouched and reaches neither children nor parent.
bool DamagePiece(game_entity_t *ent, int pieceIndex, int damage, const vec3_t point, const vec3_t dir, int mod,
                 bool propagate, int excludedPiece, game_entity_t *attacker, int depth, Weapon weapon)
{
    Destructible *record = ent->destructible;
    const DestructibleDef *def = record->ddef;
    // Damage can go up and down again through parent links, so the depth bounds the recursion
    // whatever the piece data links together.
    if (depth > DESTRUCTIBLE_MAX_DAMAGE_DEPTH) {
        Com_PrintWarning(CON_CHANNEL_PHYS, "Warning: Destructible (%s): The recursion in DamagePiece is too deep.",
                         def->name);
        return false;
    }
    // Recorded before the rules below, so the record also holds hits that were dropped, with the
    // incoming damage.
    Destructible_RecordDamage(pieceIndex, damage);
    PieceHit hit = {ent, record, def, pieceIndex, &def->pieces[pieceIndex], record->pieceArray[pieceIndex].health,
                    0, 0, 0};
    hit.oldStage = Destructible_GetStage(def, pieceIndex, hit.oldHealth);
    // Limited to 16 bits like the stored health. From a health of -1, the largest damage gives
    // -32768, which still fits.
    const int16_t clamped = static_cast<int16_t>(std::clamp(damage, -32768, 32767));
    SetNewHealth(hit, static_cast<int16_t>(hit.oldHealth - clamped));
    const DestructibleStage *old = StageRecord(hit, hit.oldStage);
    if (mod == MOD_MELEE && !(old && (old->flags & DESTRUCTIBLE_STAGE_MELEE_DAMAGE)))
        return false;
    // The explosive-only limit goes first because it can change newStage, which the physics parent
    // test compares.
    if (!ApplyExplosiveOnlyStages(hit, mod) || HeldByPhysicsParent(hit))
        return false;
    // The stage before the hit decides whether the parent is damaged, even if this hit ends that
    // stage.
    const bool damageGoesUp = old && (old->flags & DESTRUCTIBLE_STAGE_PARENT_DAMAGE);
    // Stored before the script callbacks and the recursion, so a nested hit on this piece starts
    // from the new health.
    record->pieceArray[pieceIndex].health = static_cast<int16_t>(hit.newHealth);
    const bool stageChanged = hit.newStage != hit.oldStage;
    if (stageChanged)
        StageChanged(hit, attacker, weapon);
    else
        PlayDamageSound(hit, damage);
    PushScriptMover(hit, point, dir, mod);
    if (mod == MOD_BURNED)
        MarkBurning(hit);
    // Health of exactly 0 does not set the flag; the base must have gone below it.
    if (pieceIndex == 0 && hit.newHealth < 0)
        ent->s.lerp.eFlags2 |= EF2_BASE_PIECE_DESTROYED;
    bool changed = stageChanged;
    if (propagate)
        changed |= PropagateDown(hit, damage, point, dir, mod, excludedPiece, attacker, depth, weapon);
    const int parent = hit.piece->parentPiece;
    // The parent gets the full damage, not a share. This piece is named as excluded so that the
    // parent's pass down reaches its siblings without coming back here.
    if (damageGoesUp && PieceExists(def, parent))
        changed |= DamagePiece(ent, parent, damage, point, dir, mod, true, pieceIndex, attacker, depth + 1, weapon);
    return changed;
}

int Destructible_Damage(game_entity_t *target, game_entity_t *attacker, const vec3_t dir, const vec3_t point,
                        int damage, int mod, int modelIndex, unsigned int hitBone, Weapon weapon)
{
    if (!IsDamageable(target))
        return 0;
    Destructible_ResetDamageRecord(target->s.number);
    vec3_t hitPoint;
    Vec3Copy(point ? point : target->r.currentOrigin, hitPoint);
    vec3_t hitDir;
    HitDirection(dir, mod, hitDir);
    if (mod == MOD_BURNED)
        return BurnPieces(target, attacker, hitPoint, hitDir, damage, weapon);
    Destructible *record = target->destructible;
    int piece = 0;
    // A bone that belongs to no piece harms neither the pieces nor the entity.
    if (!Destructible_FindPieceByBone(record, modelIndex, hitBone, &piece))
        return 0;
    const DestructiblePiece &info = record->ddef->pieces[piece];
    const int scaled = static_cast<int>(static_cast<float>(damage) * PieceDamageScale(info, mod));
    // Settled before the piece takes the hit, so it is returned even if the piece drops it. Damage
    // 40 at scale 0.5 is 20, and a transfer of 0.25 gives the entity 5; melee gives it nothing.
    const int entityDamage = mod != MOD_MELEE && info.entityDamageTransfer > 0.0f
                                 ? static_cast<int>(static_cast<float>(scaled) * info.entityDamageTransfer)
                                 : 0;
    if (DamagePiece(target, piece, scaled, hitPoint, hitDir, mod, true, DESTRUCTIBLE_NO_EXCLUDED_PIECE, attacker, 0,
                    weapon)) {
        Destructible_BulletHitEvent(target, hitPoint, hitDir, mod);
        G_UpdateEntityDObj(target);
    }
    return entityDamage;
}

float Destructible_RadiusDamage(game_entity_t *ent, const vec3_t origin, float maxDamage, float minDamage,
                                float radius, int mod, game_entity_t *attacker, Weapon weapon)
{
    if (!IsDamageable(ent))
        return 0.0f;
    Destructible_ResetDamageRecord(ent->s.number);
    const RadiusBlast blast = {ent, origin, maxDamage, minDamage, radius, mod, attacker, weapon};
    const DestructibleDef *def = ent->destructible->ddef;
    RadiusTally tally;
    for (int piece = 0; piece < ent->destructible->pieceCount; ++piece)
        RadiusDamagePiece(blast, piece, tally);
    // Shielding is capped by the base piece's defined health and by a share of core. With 75
    // shielded, core 100, the default 0.25 and base health 500, 25 remains.
    tally.shielded = std::min(tally.shielded, std::min(static_cast<float>(def->pieces[0].health),
                                                       Dvar_GetFloat(vehicle_damage_max_shielding) * tally.core));
    const float leftDamage = DamageTread(blast, tally.left, tally.shielded, tally);
    const float rightDamage = DamageTread(blast, tally.right, tally.shielded, tally);
    if (tally.changed) {
        Destructible_ExplosionHitEvent(ent, origin, radius, mod);
        G_UpdateEntityDObj(ent);
    }
    // Shielding lowers the entity's damage for vehicles alone; other entities take core in full.
    if (!ent->vehicle)
        return tally.core;
    return VehicleEntityDamage(def, tally, std::max(leftDamage, rightDamage));
}

void Destructible_BulletHitEvent(game_entity_t *ent, const vec3_t point, const vec3_t dir, int mod)
{
    SpawnHitEvent(ent, EV_DESTRUCTIBLE_BULLET_HIT, point, dir, mod);
}

void Destructible_ExplosionHitEvent(game_entity_t *ent, const vec3_t point, float, int mod)
{
    // An explosion has no single hit direction, so a zero one is sent. The radius is not part of
    // the event.
    const vec3_t none = {0.0f, 0.0f, 0.0f};
    SpawnHitEvent(ent, EV_DESTRUCTIBLE_EXPLOSION_HIT, point, none, mod);
}

void Destructible_ResetDamageRecord(int entNum)
{
    s_lastDamage.entNum = entNum;
    for (auto &slot : s_lastDamage.slots) {
        slot.piece = -1;
        slot.damage = -1;
    }
}

void Destructible_RecordDamage(int piece, int damage)
{
    // A piece of -1 marks a free slot. Once the slots are full, further damage is left out of the
    // record.
    for (auto &slot : s_lastDamage.slots) {
        if (slot.piece != -1)
            continue;
        slot.piece = static_cast<int16_t>(piece);
        slot.damage = static_cast<int16_t>(std::clamp(damage, -32768, 32767));
        return;
    }
}

const DestructibleDamageRecord &Destructible_LastDamage()
{
    return s_lastDamage;
}
