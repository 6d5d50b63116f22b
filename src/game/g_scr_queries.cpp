/*
 * Answers script queries about animations, the game log and demo recording, and changes some
 * settings of missiles, gravity and AI bounds. Animation arguments arrive as one packed number,
 * which ReadAnim splits into tree and entry; IsPrimitive then decides whether the entry may be
 * passed on to the animation code. MoveDelta and ReadStartArgs build on the two and supply neutral
 * values for anything but a leaf, so the movement queries need no special case of their own. The
 * missile builtins check the kind of entity through Rocket or RequireMissile before they use its
 * missile data.
 */
#include "game/g_scr_queries.h"

#include <cmath>
#include <cstring>

#include "bgame/bg_dvars.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_zero_gravity.h"
#include "clientscript/scr_animtree.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "demo/demo.h"
#include "demo/demo_record.h"
#include "demo/demo_stream.h"
#include "game/actor.h"
#include "game/g_local.h"
#include "game/g_log.h"
#include "game/g_missile.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_callbacks.h"
#include "game/g_scr_const.h"
#include "game/g_spawn.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "universal/com_matrix.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "universal/q_shared.h"
#include "xanim/xanim.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;
constexpr float kDegreesPerRadian = 57.295776f;

// A decoded animation argument. Decoding checks nothing, so the tree may be null and the index out
// of range until IsPrimitive has accepted the pair.
struct AnimArg {
    const XAnim_s *anims;
    unsigned int index;
};

AnimArg ReadAnim(unsigned int arg)
{
    const unsigned int value = Scr_GetAnim(kInst, arg);
    // The upper 16 bits hold the tree index and the lower 16 the entry: 0x00030012 is entry 18 of
    // tree 3. GScr_FindAnimByName packs its result the same way, so the two must change together.
    return {Scr_GetAnims(kInst, value >> 16), value & 0xFFFF};
}

bool IsPrimitive(const AnimArg &anim)
{
    // The order of the tests matters: XAnimIsLeaf is asked only about an entry that lies inside an
    // existing tree.
    return anim.anims && anim.index < anim.anims->size && XAnimIsLeaf(anim.anims, anim.index);
}

float TimeArg(unsigned int arg, const char *error)
{
    const float time = Scr_GetFloat(kInst, arg);
    // Both limits are valid times: 0 is the start of the animation and 1 its end.
    if (time < 0.0f || time > 1.0f)
        Scr_ParamError(kInst, arg, error);
    return time;
}

// The relative movement of the animation argument between the optional start and end times:
// the yaw rotation's z and w, and the translation.
void MoveDelta(float rot[2], vec3_t pos)
{
    const unsigned int count = Scr_GetNumParam(kInst);
    // Without the optional times the delta covers the whole animation, from 0 to 1.
    const float end = count > 2 ? TimeArg(2, "end time must be between 0 and 1") : 1.0f;
    const float start = count > 1 ? TimeArg(1, "start time must be between 0 and 1") : 0.0f;
    const AnimArg anim = ReadAnim(0);
    // No rotation (z 0, w 1) and no translation: the answer for an argument that is not a leaf
    // animation.
    rot[0] = 0.0f;
    rot[1] = 1.0f;
    pos[0] = pos[1] = pos[2] = 0.0f;
    if (IsPrimitive(anim))
        XAnimGetRelDelta(anim.anims, anim.index, rot, pos, start, end);
    // A rotation of zero length has no direction, and GScr_GetAngleDelta divides by its squared
    // length, so it is replaced by no rotation.
    if (rot[0] == 0.0f && rot[1] == 0.0f)
        rot[1] = 1.0f;
}

game_entity_t *Rocket(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    // Compares string ids and not text; the class name is an id from the script string list.
    if (ent->classname != scr_const.rocket)
        Scr_Errorf(kInst, "Entity %i is not a rocket\n", ent->s.number);
    return ent;
}

// The script animation trees from index 1 up, while there are any.
template <class Fn> void ForEachAnimTree(Fn &&fn)
{
    // A callback ends the walk early by returning true, as the search by name does at its match;
    // returning false goes on to the next tree.
    for (unsigned int index = 1; const XAnim_s *anims = Scr_GetAnims(kInst, index); ++index)
        if (fn(index, anims))
            return;
}

// "" for a blend node and for an entry without an animation.
const char *EntryName(const XAnim_s *anims, unsigned int entry)
{
    const XAnimEntry &e = anims->entries[entry];
    // numAnims is tested first, so u.parts is looked at only in an entry that has no children.
    if (e.numAnims || !e.u.parts)
        return "";
    const char *name = XAnimGetAnimName(anims, entry);
    return name ? name : "";
}

void RequireMissile(const game_entity_t *ent)
{
    // Goes by the entity type, where Rocket goes by the class name. The class name serves only the
    // error text here and may be missing.
    if (ent->s.eType != ET_MISSILE)
        Scr_Errorf(kInst, "entity type '%s' is not a missile",
                   ent->classname ? SL_ConvertToString(ent->classname) : "");
}

// The place and turn arguments with the animation argument's movement delta at its start: the
// axis of the angles, the delta's rotation as an axis and its translation (none for anything but
// a leaf animation).
struct StartArgs {
    vec3_t origin;
    vec3_t axis[3];
    vec3_t deltaAxis[3];
    // Still in the animation's own frame; GScr_GetStartOrigin turns it by axis before use.
    vec3_t translation;
};

void ReadStartArgs(StartArgs *args)
{
    vec3_t angles;
    Scr_GetVector(kInst, 0, args->origin);
    Scr_GetVector(kInst, 1, angles);
    AnglesToAxis(angles, args->axis);
    const AnimArg anim = ReadAnim(2);
    // The identity rotation and zero translation remain when the argument is no leaf, and the
    // start is then simply the given place and angles.
    vec4_t quat = {0.0f, 0.0f, 0.0f, 1.0f};
    float pos[3] = {0.0f, 0.0f, 0.0f};
    if (IsPrimitive(anim))
        XAnimGetDeltaAtTime(anim.anims, anim.index, quat, pos, 0.0f);
    QuatToAxis(quat, args->deltaAxis);
    Vec3Copy(pos, args->translation);
}

} // namespace

void GScr_GetAtrLoaded()
{
    Scr_MakeArray(kInst);
    ForEachAnimTree([](unsigned int, const XAnim_s *anims) {
        // A tree of size 1 has only entry 0, which the search by name does not visit either, so it
        // is left out along with unnamed trees.
        if (anims->size > 1 && anims->debugName && *anims->debugName) {
            Scr_AddString(kInst, anims->debugName);
            Scr_AddArray(kInst);
        }
        return false;
    });
}

void GScr_FindAnimByName()
{
    const char *treeName = Scr_GetString(kInst, 0);
    if (!*treeName)
        return;
    const char *animName = Scr_GetString(kInst, 1);
    // An empty animation name must not reach the search: EntryName gives "" for blend nodes, and
    // the first of them would match.
    if (!*animName)
        return;
    unsigned int treeIndex = 0;
    const XAnim_s *tree = nullptr;
    ForEachAnimTree([&](unsigned int index, const XAnim_s *anims) {
        // The comparison is exact, including case, and a tree without a name is passed over.
        if (!anims->debugName || std::strcmp(anims->debugName, treeName) != 0)
            return false;
        treeIndex = index;
        tree = anims;
        return true;
    });
    if (!tree)
        Scr_Errorf(kInst, "Couldn't find animtree %s\n", treeName);
    for (unsigned int entry = 1; entry < tree->size; ++entry) {
        if (!std::strcmp(EntryName(tree, entry), animName)) {
            // Tree 2 and entry 5 give 0x00020005, the form ReadAnim takes apart again.
            Scr_AddAnim(kInst, (treeIndex << 16) | entry);
            return;
        }
    }
    Scr_Errorf(kInst, "Couldn't find anim %s in animtree %s\n", animName, treeName);
}

void GScr_GetAnimLength()
{
    const AnimArg anim = ReadAnim(0);
    // Here a blend node is an error, while the notetrack and movement queries answer it with
    // false, an empty array or no movement.
    if (!IsPrimitive(anim))
        Scr_ParamError(kInst, 0, "non-primitive animation has no concept of length");
    Scr_AddFloat(kInst, XAnimGetLength(anim.anims, anim.index));
}

void GScr_AnimHasNotetrack()
{
    const AnimArg anim = ReadAnim(0);
    const unsigned int name = Scr_GetConstString(kInst, 1);
    Scr_AddBool(kInst, IsPrimitive(anim) && XAnimNotetrackExists(anim.anims, anim.index, name));
}

void GScr_GetNotetrackTimes()
{
    const AnimArg anim = ReadAnim(0);
    const unsigned int name = Scr_GetConstString(kInst, 1);
    // Made before the test, so the script gets an empty array when the argument is no leaf
    // animation.
    Scr_MakeArray(kInst);
    if (IsPrimitive(anim))
        XAnimAddNotetrackTimesToScript(anim.anims, anim.index, name);
}

void GScr_GetMoveDelta()
{
    float rot[2];
    vec3_t pos;
    MoveDelta(rot, pos);
    Scr_AddVector(kInst, pos);
}

void GScr_GetAngleDelta()
{
    float rot[2];
    vec3_t pos;
    MoveDelta(rot, pos);
    // The squared length of the rotation. Dividing by it lets the formula work on values that are
    // not normalized: z 1 and w 1 give r = 2, then atan2(1, 0), which is 90 degrees.
    const float r = rot[0] * rot[0] + rot[1] * rot[1];
    Scr_AddFloat(kInst, std::atan2(2.0f * rot[0] * rot[1] / r, 1.0f - 2.0f * rot[0] * rot[0] / r) * kDegreesPerRadian);
}

void GScr_LogPrint()
{
    char text[GAME_LOG_LINE_SIZE] = "";
    int total = 0;
    const unsigned int count = Scr_GetNumParam(kInst);
    for (unsigned int i = 0; i < count; ++i) {
        const char *part = Scr_GetString(kInst, i);
        total += static_cast<int>(std::strlen(part));
        // The total already includes the part not yet appended, and reaching the size counts as
        // full because the terminating zero needs a byte. A part that does not fit is dropped
        // whole, along with those after it.
        if (total >= GAME_LOG_LINE_SIZE)
            break;
        std::strcat(text, part);
    }
    G_LogPrintf("%s", text);
}

void GScr_GetStartTime()
{
    Scr_AddInt(kInst, level.startTime);
}

// The id the content server gave the match's film; 0 until it has one.
void GScr_GetDemoFileId()
{
    // Handed over as decimal text, which keeps every digit of the 64-bit number.
    Scr_AddString(kInst, va("%lld", static_cast<long long>(Demo_GetStreamFileId())));
}

void GScr_AddDemoBookmark()
{
    // Without a running recording the arguments are not even read.
    if (!Demo_ShouldRecord() || !Demo_IsRecording())
        return;
    int v[9];
    for (int i = 0; i < 9; ++i)
        v[i] = Scr_GetInt(kInst, i);
    const bool tenth = Scr_GetNumParam(kInst) > 9 && Scr_GetType(kInst, 9) != VAR_UNDEFINED;
    // The optional tenth argument is lowered by 22 and cut to a signed byte: 30 gives 8. Leaving
    // it out or passing undefined has the same effect as passing 22.
    const int last = tenth ? static_cast<int8_t>(Scr_GetInt(kInst, 9) - 22) : 0;
    Demo_AddDefaultBookmark(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], last);
}

void GScr_RecordUsedSpawnPoint()
{
    GScr_GetEntity(0);
    Scr_GetInt(kInst, 1);
    vec3_t origin;
    Scr_GetVector(kInst, 2, origin);
}

void GScr_SetGravity()
{
    // In other modes the call does nothing and does not read its argument.
    if (Com_SessionMode_IsZombiesGame())
        Dvar_SetFloat(bg_gravity, Scr_GetFloat(kInst, 0));
}

void GScr_ZeroGravityVolumeOn()
{
    if (Com_SessionMode_IsZombiesGame())
        CG_SetZeroGravityVolumesOn(Scr_GetString(kInst, 0), true);
}

void GScr_ZeroGravityVolumeOff()
{
    if (Com_SessionMode_IsZombiesGame())
        CG_SetZeroGravityVolumesOn(Scr_GetString(kInst, 0), false);
}

void ScrCmd_SetPhysParams(scr_entref_t entref)
{
    if (!Com_SessionMode_IsZombiesGame())
        Scr_Error(kInst, "Invalid call to SetPhysParams()\n", false);
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    actor_t *actor = ent->actor;
    if (!actor)
        Scr_Error(kInst, "setphysparams must be called on an AI only.", false);
    const float radius = Scr_GetFloat(kInst, 0);
    const float bottom = Scr_GetFloat(kInst, 1);
    const float top = Scr_GetFloat(kInst, 2);
    // The radius is the half width on both horizontal axes. Radius 15, bottom 0 and top 72 give a
    // box from (-15, -15, 0) to (15, 15, 72).
    const vec3_t mins = {-radius, -radius, bottom};
    const vec3_t maxs = {radius, radius, top};
    // The actor's collision takes the box as it is: a negative radius or a bottom above the top
    // would turn it inside out.
    GScr_CheckBox("setphysparams", 0, mins, maxs);
    // The box is held twice, in the entity and in the actor's physics, and both copies are written
    // so that they agree.
    Vec3Copy(mins, ent->r.mins);
    Vec3Copy(maxs, ent->r.maxs);
    Vec3Copy(mins, actor->Physics.vMins);
    Vec3Copy(maxs, actor->Physics.vMaxs);
}

void GScr_UpdateSpawnPoints()
{
    // The script callback is optional, and 0 means none is set. The thread handle is freed at once
    // because nothing here needs it afterwards.
    if (g_scr_data.updateSpawnPoints)
        Scr_FreeThread(kInst, Scr_ExecThread(kInst, g_scr_data.updateSpawnPoints, 0));
}

void ScrCmd_SetMissileCoasting(scr_entref_t entref)
{
    game_entity_t *ent = GScr_GetEntityForMethod(entref);
    RequireMissile(ent);
    if (Scr_GetInt(kInst, 0))
        ent->missile.status |= MISSILE_STATUS_COASTING;
    else
        ent->missile.status &= ~MISSILE_STATUS_COASTING;
}

void ScrCmd_MissileSetTarget(scr_entref_t entref)
{
    game_entity_t *target = GScr_GetEntityIfDefined(kInst, 0);
    game_entity_t *ent = Rocket(entref);
    ent->missileTargetEnt.setEnt(target);
    vec3_t offset;
    // A missing offset becomes zero, so each call also replaces the offset that belonged to an
    // earlier target.
    Scr_GetOptionalVector(kInst, 1, 0.0f, offset);
    for (int i = 0; i < 3; ++i)
        ent->missile.targetOffset[i] = offset[i];
}

void ScrCmd_MissileDroneSetVisible(scr_entref_t entref)
{
    const int visible = Scr_GetInt(kInst, 0);
    game_entity_t *ent = Rocket(entref);
    // Being a rocket is not enough; the guidance type in the weapon definition must be the drone
    // one as well.
    if (BG_GetWeaponDef(ent->s.weapon)->guidedMissileType != MISSILE_GUIDANCE_DRONE)
        Scr_Errorf(kInst, "Entity %i is not of guidance type Drone\n", ent->s.number);
    if (visible)
        ent->s.lerp.eFlags |= EF_MINIMAP_VISIBLE;
    else
        ent->s.lerp.eFlags &= ~EF_MINIMAP_VISIBLE;
}

void GScr_GetMissileOwner()
{
    const game_entity_t *missile = GScr_GetEntity(0);
    RequireMissile(missile);
    // Without an owner no value is pushed, and the script sees undefined.
    if (missile->r.ownerNum.isDefined())
        GScr_AddEntity(missile->r.ownerNum.ent());
}

void GScr_GetStartOrigin()
{
    StartArgs args;
    ReadStartArgs(&args);
    vec3_t offset;
    // The translation is turned into world directions before it is added to the place. At a yaw of
    // 90 degrees (10, 0, 0) becomes (0, 10, 0).
    AxisTransformVector(args.axis, args.translation, offset);
    vec3_t start;
    Vec3Add(args.origin, offset, start);
    Scr_AddVector(kInst, start);
}

void GScr_GetStartAngles()
{
    StartArgs args;
    ReadStartArgs(&args);
    vec3_t start[3];
    // The animation's rotation is applied first and the given angles after it. Swapping the
    // operands would give a different result whenever the two turn about different axes.
    AxisMultiply(args.deltaAxis, args.axis, start);
    vec3_t angles;
    AxisToAngles(start, angles);
    Scr_AddVector(kInst, angles);
}
