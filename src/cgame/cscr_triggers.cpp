/*
 * Tests entities against trigger volumes in the client game and reports the contact to the client
 * scripts. In the touch pass an entity is sorted into a class, given a local box and checked
 * against the triggers gathered around it; istouching builds its box the same way for a pair named
 * by script. Both end in CG_TriggerTouchesBox, which picks the cylinder, oriented-box or brush
 * test from the trigger's flags. The script callbacks here check their handle and the script
 * system before anything is pushed, then start a thread and free its id at once. The tag lookup at
 * the end keeps its result in a cache owned by the caller.
 */
#include "cgame/cscr_triggers.h"

#include <cmath>

#include "cgame/cg_entity_bounds.h"
#include "cgame/cg_main.h"
#include "cgame/cg_scripts.h"
#include "cgame/cg_trigger_notifies.h"
#include "cgame/cscr_appearance.h"
#include "cgame/cscr_entities.h"
#include "cgame/cscr_methods.h"
#include "clientscript/scr_animtree.h"
#include "clientscript/scr_debuginfo.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "qcommon/cm_local.h"
#include "qcommon/cm_tracequery.h"
#include "qcommon/com_print.h"
#include "universal/com_bounds.h"
#include "universal/com_vector.h"
#include "xanim/dobj.h"
#include "xanim/xmodel.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_CLIENT;
// Room for the entity numbers of one gather. It is filled by whatever the area query finds, before
// the class and shape checks, so entities that are no trigger take up places too.
constexpr int kMaxTouched = 32;
constexpr float kGatherMargin = 20.0f;
// All bits set, so neither the gather nor the brush trace leaves anything out by its contents.
constexpr int kAllContents = -1;
// Players and actors stand on their origin: 30 units wide and 70 high, whatever their model or
// stance.
const vec3_t kCharacterMins = {-15.0f, -15.0f, 0.0f};
const vec3_t kCharacterMaxs = {15.0f, 15.0f, 70.0f};

// Both parts are needed: a shape bit without the client trigger flag does not count. A brush
// trigger has no shape bit and is recognised by IsBrushEntity instead.
bool IsShapedTrigger(const centity_t *cent)
{
    const uint32_t shapes = static_cast<uint32_t>(CG_CENT_FLAG_CYLINDER_TRIGGER) | CENT_FLAG_TRIGGER_BOX;
    return (cent->flags & CENT_FLAG_CLIENT_TRIGGER) && (cent->flags & shapes);
}

bool IsBrushEntity(const centity_t *cent)
{
    return static_cast<uint32_t>(cent->nextState.solid) == CG_SOLID_BMODEL;
}

// The classes an entity touches triggers as; 0 for none (team-3 actors included).
uint32_t TouchClass(const centity_t *cent)
{
    switch (cent->nextState.eType) {
    case ET_PLAYER:
        return CSCR_TRIGGER_CLASS_PLAYER;
    case ET_HELICOPTER:
    case ET_VEHICLE:
        return CSCR_TRIGGER_CLASS_VEHICLE;
    case ET_ACTOR:
        // Only the two low bits of the team choose the class, so a team value of 6 counts as 2.
        switch (cent->nextState.lerp.u.actor.team & 3) {
        case 2:
            return CSCR_TRIGGER_CLASS_ACTOR_TEAM2;
        case 1:
            return CSCR_TRIGGER_CLASS_ACTOR_TEAM1;
        case 0:
            return CSCR_TRIGGER_CLASS_ACTOR_TEAM0;
        default:
            return 0;
        }
    default:
        return 0;
    }
}

// The toucher's local box: the fixed box of players and actors, else its animated model's;
// false for an entity without one.
bool ToucherBox(int localClientNum, const centity_t *cent, bool collisionBounds, vec3_t mins, vec3_t maxs)
{
    const int eType = cent->nextState.eType;
    // Comes before the other sources so that players and actors get the fixed box even when
    // collision bounds are asked for.
    if (eType == ET_PLAYER || eType == ET_ACTOR) {
        Vec3Copy(kCharacterMins, mins);
        Vec3Copy(kCharacterMaxs, maxs);
        return true;
    }
    // istouching asks for collision bounds, the touch pass does not. An entity with a solid value
    // of 0 falls through to its model's box.
    if (collisionBounds && cent->nextState.solid) {
        CG_GetEntityLocalBounds(cent, mins, maxs, nullptr, nullptr);
        return true;
    }
    const DObj *obj = CG_GetEntityDObj(localClientNum, cent->nextState.number);
    if (!obj)
        return false;
    vec3_t absMins, absMaxs;
    CG_CalcEntityDObjBounds(cent, obj, 1.0f, absMins, absMaxs);
    // The model's bounds come in world space, while TestBox adds the origin again. With the origin
    // at x 100, a world minimum of 90 becomes -10 here.
    Vec3Sub(absMins, cent->pose.origin, mins);
    Vec3Sub(absMaxs, cent->pose.origin, maxs);
    return true;
}

// The test box of a toucher at its origin, its height grown to its width.
void TestBox(const centity_t *cent, const vec3_t localMins, const vec3_t localMaxs, vec3_t mins, vec3_t maxs)
{
    // The height must be at least the width because OrientedBoxTouches cuts half the width off
    // both ends; a flatter box would leave its segment upside down.
    Vec3Add(cent->pose.origin, localMins, mins);
    Vec3Add(cent->pose.origin, localMaxs, maxs);
    Bounds_ExpandHeightToWidth(mins, maxs);
}

// Compares heights first, then the distance between the centres seen from above. The trigger's
// maxs hold the radius in x and the height in z.
bool CylinderTouches(const vec3_t mins, const vec3_t maxs, const centity_t *trigger)
{
    const ClientEntityPoseGeneral &shape = trigger->pose.u.general;
    // A cylinder stands on its origin; one that does not is map data this test cannot use.
    if (shape.mins[2] != 0.0f) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "cylinder trigger %d does not start at its origin (mins z %g)\n",
                   trigger->nextState.number, shape.mins[2]);
        return false;
    }
    const float *origin = trigger->pose.origin;
    // Strict on both sides: a box that merely rests on the cylinder's top or meets its bottom face
    // does not touch.
    if (!(mins[2] < origin[2] + shape.maxs[2] && maxs[2] > origin[2]))
        return false;
    const float dx = (mins[0] + maxs[0]) * 0.5f - origin[0];
    const float dy = (mins[1] + maxs[1]) * 0.5f - origin[1];
    // The box counts as a circle of half its x width. A radius of 64 and a box 30 wide give a
    // reach of 79; a centre 60 and 50 units off has a squared distance of 6100, below 6241, and
    // touches.
    const float reach = shape.maxs[0] + (maxs[0] - mins[0]) * 0.5f;
    return dx * dx + dy * dy < reach * reach;
}

// Shrinks the box to a segment, grows the trigger by the same amount, and looks for an axis that
// separates the two in the trigger's own space. One separating axis is enough to say no; a touch
// needs all of them to fail.
bool OrientedBoxTouches(const vec3_t mins, const vec3_t maxs, const centity_t *trigger)
{
    // Half the x width is the thickness taken off the box. For a character at the origin it is 15,
    // and the segment runs from (0, 0, 15) to (0, 0, 55).
    const float e = (maxs[0] - mins[0]) * 0.5f;
    vec3_t axis[3];
    AnglesToAxis(trigger->pose.angles, axis);
    vec3_t ends[2];
    for (int i = 0; i < 3; ++i) {
        ends[0][i] = mins[i] + e;
        ends[1][i] = maxs[i] - e;
    }
    vec3_t local[2];
    for (int p = 0; p < 2; ++p) {
        vec3_t d;
        // Offsets from the trigger's origin, projected on its axes, turn the world points into
        // trigger space, where the trigger is an axis-aligned box.
        Vec3Sub(ends[p], trigger->pose.origin, d);
        for (int i = 0; i < 3; ++i)
            local[p][i] = Vec3Dot(d, axis[i]);
    }
    const ClientEntityPoseGeneral &shape = trigger->pose.u.general;
    for (int i = 0; i < 3; ++i) {
        const float lo = std::fmin(local[0][i], local[1][i]);
        const float hi = std::fmax(local[0][i], local[1][i]);
        // The trigger's three face directions. Meeting exactly at the grown face still counts as
        // touching.
        if (hi < shape.mins[i] - e || lo > shape.maxs[i] + e)
            return false;
    }
    // The cross axes of the segment's direction with the trigger's axes.
    vec3_t dir, centre, half;
    Vec3Sub(local[1], local[0], dir);
    for (int i = 0; i < 3; ++i) {
        centre[i] = (shape.mins[i] + shape.maxs[i]) * 0.5f;
        // The half sizes include the thickness, so the cross axes below test the same grown box as
        // the face axes above.
        half[i] = (shape.maxs[i] - shape.mins[i]) * 0.5f + e;
    }
    for (int k = 0; k < 3; ++k) {
        vec3_t unit = {0.0f, 0.0f, 0.0f};
        unit[k] = 1.0f;
        vec3_t axis;
        Vec3Cross(dir, unit, axis);
        // A segment parallel to this trigger axis, or one of no length, gives a zero cross product
        // that can separate nothing. An upright segment in an unrotated trigger skips the z axis
        // this way.
        if (Vec3Dot(axis, axis) < 1e-12f)
            continue;
        // The axis is not normalised: the reach, the centre and the segment's projection all scale
        // with its length, so the comparison holds.
        const float reach = std::fabs(axis[0]) * half[0] + std::fabs(axis[1]) * half[1] + std::fabs(axis[2]) * half[2];
        const float at = Vec3Dot(centre, axis);
        // Both ends project to one point on a cross axis of the segment.
        const float segment = Vec3Dot(local[0], axis);
        if (segment < at - reach || segment > at + reach)
            return false;
    }
    return true;
}

bool BrushTouches(const vec3_t mins, const vec3_t maxs, const centity_t *trigger)
{
    // The index must name a loaded submodel before the trace uses it; 0 is the world itself and is
    // refused.
    if (!IsBrushEntity(trigger) || trigger->nextState.index == 0 || trigger->nextState.index >= cm.numSubModels)
        return false;
    // The trace wants a point and a box around it, so the world box is split into its centre and
    // equal halves.
    vec3_t centre, halfMins, halfMaxs;
    for (int i = 0; i < 3; ++i) {
        centre[i] = (mins[i] + maxs[i]) * 0.5f;
        halfMins[i] = mins[i] - centre[i];
        halfMaxs[i] = maxs[i] - centre[i];
    }
    TraceResults trace;
    // Start and end are the same point: nothing is swept, and only startsolid tells whether the
    // box overlaps the brushes, moved to the trigger's origin and angles.
    CM_TransformedBoxTrace(&trace, centre, centre, halfMins, halfMaxs, trigger->nextState.index, kAllContents,
                           trigger->pose.origin, trigger->pose.angles);
    return trace.startsolid;
}

} // namespace

// Without the client trigger flag the answer is false even for a brush entity. The cylinder flag
// wins when both shape flags are set, and a trigger with neither is tested as a brush.
bool CG_TriggerTouchesBox(int, const vec3_t mins, const vec3_t maxs, const centity_t *trigger)
{
    if (!(trigger->flags & CENT_FLAG_CLIENT_TRIGGER))
        return false;
    if (trigger->flags & CG_CENT_FLAG_CYLINDER_TRIGGER)
        return CylinderTouches(mins, maxs, trigger);
    if (trigger->flags & CENT_FLAG_TRIGGER_BOX)
        return OrientedBoxTouches(mins, maxs, trigger);
    return BrushTouches(mins, maxs, trigger);
}

void CG_DoTouchTriggers(centity_t *cent, int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || !cgameGlob->snap)
        return;
    const uint32_t touchClass = TouchClass(cent);
    vec3_t localMins, localMaxs;
    if (!touchClass || !ToucherBox(localClientNum, cent, false, localMins, localMaxs))
        return;
    vec3_t gatherMins, gatherMaxs;
    for (int i = 0; i < 3; ++i) {
        // The gather box is the local box at the origin plus the margin: a character at x 100
        // searches from 65 to 135. It only finds candidates; the exact test uses the box from
        // TestBox.
        gatherMins[i] = cent->pose.origin[i] + localMins[i] - kGatherMargin;
        gatherMaxs[i] = cent->pose.origin[i] + localMaxs[i] + kGatherMargin;
    }
    int list[kMaxTouched];
    const int count = CG_AreaEntities(gatherMins, gatherMaxs, list, kMaxTouched, kAllContents);
    vec3_t mins, maxs;
    TestBox(cent, localMins, localMaxs, mins, maxs);
    const bool scripts = Scr_IsSystemActive(kInst);
    for (int i = 0; i < count; ++i) {
        centity_t *trigger = CG_GetEntity(localClientNum, list[i]);
        // The flag and class checks are cheap and come before the shape test. The entity itself is
        // skipped, as the gather can return it.
        if (trigger == cent || !(trigger->flags & CENT_FLAG_CLIENT_TRIGGER) ||
            !(trigger->scriptLooks.triggerClassMask & touchClass) ||
            !CG_TriggerTouchesBox(localClientNum, mins, maxs, trigger))
            continue;
        if (scripts) {
            // Holds a reference to the string across both notifies; it is released after the
            // second one.
            const unsigned int touch = SL_GetString("touch", 0);
            // Each notify takes one argument, the other party, which must be pushed just before
            // it: the trigger hears of the toucher, then the toucher of the trigger.
            CScr_AddEntity(cent, localClientNum);
            CScr_NotifyEntity(localClientNum, trigger, touch, 1);
            CScr_AddEntity(trigger, localClientNum);
            CScr_NotifyEntity(localClientNum, cent, touch, 1);
            SL_RemoveRefToString(touch);
        }
        // Runs even when the script system is inactive, since only the notifies depend on it.
        CG_TouchTrigger(trigger, cent);
        if (trigger->flags & CENT_FLAG_TRIGGER_TOUCH_SCRIPT)
            CScr_RunDeleteScript(trigger);
    }
}

// Takes the local client from the entity's pose, so the thread runs for the client that entity
// belongs to. The arguments must already be on the script stack.
unsigned short CScr_ExecEntThreadOnCent(const centity_t *cent, const char *handle, unsigned int paramcount)
{
    return Scr_ExecEntThread(kInst, cent->nextState.number, CLASS_NUM_ENTITY, cent->pose.localClientNum, handle,
                             paramcount);
}

void CScr_RunDeleteScript(const centity_t *cent)
{
    const char *handle = cg_scriptHandles.callbacks[CG_SCRIPT_DELETE_MAIN];
    if (handle && Scr_IsSystemActive(kInst))
        Scr_FreeThread(kInst, CScr_ExecEntThreadOnCent(cent, handle, 0));
}

void CScr_SoundSetAmbientState(const char *first, const char *second, const centity_t *a, const centity_t *b,
                               int flag)
{
    // Checked before the first push, since returning later would leave arguments on the stack
    // without a call to use them.
    const char *handle = cg_scriptHandles.callbacks[CG_SCRIPT_SOUND_SET_AMBIENT_STATE];
    if (!handle || !Scr_IsSystemActive(kInst))
        return;
    // Pushed last argument first.
    Scr_AddInt(kInst, flag);
    for (const centity_t *cent : {b, a}) {
        // A null entity still takes its place as undefined, so the count of 5 and the position of
        // each argument hold.
        if (cent)
            CScr_AddEntity(cent, cent->pose.localClientNum);
        else
            Scr_AddUndefined(kInst);
    }
    Scr_AddString(kInst, second ? second : "");
    Scr_AddString(kInst, first ? first : "");
    Scr_FreeThread(kInst, Scr_ExecThread(kInst, handle, 5));
}

void CScr_SoundPlayUiDecodeLoop(const char *text, int value)
{
    const char *handle = cg_scriptHandles.callbacks[CG_SCRIPT_SOUND_PLAY_UI_DECODE_LOOP];
    if (!handle || !Scr_IsSystemActive(kInst))
        return;
    Scr_AddInt(kInst, value);
    Scr_AddString(kInst, text ? text : "");
    Scr_FreeThread(kInst, Scr_ExecThread(kInst, handle, 2));
}

void CScr_IsTouching(scr_entref_t entref)
{
    // The entity of the number itself: the local player's snapshot entity, not its prediction.
    centity_t *self = CScr_GetDirectSelf(entref);
    if (!self)
        return;
    centity_t *other = CScr_GetEntityArg(0, "istouching: argument is not an entity");
    if (!other)
        return;
    const bool selfShape = IsBrushEntity(self) || IsShapedTrigger(self);
    const bool otherShape = IsBrushEntity(other) || IsShapedTrigger(other);
    // One of the two has to supply a plain box, and two shapes have none to offer.
    if (selfShape && otherShape) {
        Scr_Error(kInst, "istouching cannot be called on 2 brush/cylinder/box entities", false);
        return;
    }
    // The call works either way round. When neither is a shape, self is the toucher and the
    // dispatcher finds nothing to test in the other, so the result is 0.
    const centity_t *toucher = selfShape ? other : self;
    const centity_t *shape = selfShape ? self : other;
    vec3_t localMins, localMaxs;
    if (!ToucherBox(entref.client, toucher, true, localMins, localMaxs)) {
        Scr_AddInt(kInst, 0);
        return;
    }
    for (int i = 0; i < 3; ++i) {
        // Written as a negated comparison so that a box with a NaN side is refused along with an
        // inverted one.
        if (!(localMaxs[i] >= localMins[i])) {
            Scr_Errorf(kInst, "entnum: %d, origin: %g %g %g", toucher->nextState.number, toucher->pose.origin[0],
                       toucher->pose.origin[1], toucher->pose.origin[2]);
            return;
        }
    }
    vec3_t mins, maxs;
    TestBox(toucher, localMins, localMaxs, mins, maxs);
    Scr_AddInt(kInst, CG_TriggerTouchesBox(entref.client, mins, maxs, shape) ? 1 : 0);
}

// A hit needs the same entity, client time and tag as the last success. An entity that moves later
// within that client time still gets the matrix found first.
int CScr_GetCachedTagMatrix(const centity_t *cent, unsigned int tagName, CScrTagCache *cache, bool error)
{
    const int localClientNum = cent->pose.localClientNum;
    const int entnum = cent->nextState.number;
    const int time = CG_GetClientTime(localClientNum);
    if (cache->entnum == entnum && cache->time == time && cache->tagName == tagName)
        return 1;
    const DObj *obj = CG_GetEntityDObj(localClientNum, entnum);
    if (!obj) {
        if (error)
            Scr_ObjectErrorf(kInst, "entity has no model defined (%g %g %g)", cent->pose.origin[0],
                             cent->pose.origin[1], cent->pose.origin[2]);
        return 0;
    }
    if (CG_DObjGetWorldTagMatrix(localClientNum, entnum, tagName, cache->axis, cache->origin)) {
        // The key is written only once the matrix is found, so a failed lookup is tried again on
        // the next call.
        cache->entnum = entnum;
        cache->time = time;
        cache->tagName = tagName;
        return 1;
    }
    if (error) {
        const XModel *model = DObjGetModel(obj, 0);
        Scr_Errorf(kInst, "tag '%s' does not exist in model '%s' (or any attached submodels)",
                   SL_ConvertToString(tagName), model && model->name ? model->name : "");
    }
    return 0;
}
