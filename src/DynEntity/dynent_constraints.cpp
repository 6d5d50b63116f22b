/*
 * Turns the constraint and rope entities of the map's text into the constraint array in cm. Blocks
 * that constraints may name are first gathered into s_targets, and the constraint blocks are
 * parsed into spawn records and constraints that share an index. Each named entity is then linked
 * to the ends that refer to it, which rewrites an end's anchor from world space into that entity's
 * space. Resolving the ends fills in dynent indices and links script models, and the rope set-up
 * measures lengths and allocates the ropes. The gathered targets must survive until that last
 * step, because world positions are worked out from them.
 */
#include "DynEntity/dynent_constraints.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "clientscript/scr_stringlist.h"
#include "gfx_d3d/r_xsurface.h"
#include "physics/phys_rope.h"
#include "qcommon/cm_local.h"
#include "qcommon/com_error.h"
#include "universal/assertive.h"
#include "universal/com_hunk.h"
#include "universal/com_matrix.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"

namespace {

enum : int {
    ROPE_MATERIAL_TYPE = 8,
};

// The map's entities that constraints may name, kept while the map loads.
std::vector<DynEntTargetRecord> s_targets[DYNENT_TARGET_LIST_COUNT];

// Components missing from the text keep what out held. The callers start from zeroed records, so
// "10 20" gives (10, 20, 0).
void DynEnt_ReadVec3(const char *value, vec3_t out)
{
    sscanf(value, "%f %f %f", &out[0], &out[1], &out[2]);
}

float DynEnt_ReadFloat(const char *value)
{
    return static_cast<float>(atof(value));
}

// Case is ignored, and an empty name matches nothing. Without that first test, an entity lacking a
// targetname would match every constraint whose target key is absent.
bool DynEnt_NamesMatch(const char *a, const char *b)
{
    return a[0] && !I_stricmp(a, b);
}

// An empty name becomes 0, the value that DynEnt_EndWorldPosition takes as no name. Names are
// lowercased, so spellings that differ only in case give the same string id and can be compared as
// integers.
uint16_t DynEnt_ScriptName(const char *name)
{
    return static_cast<uint16_t>(name[0] ? SL_GetLowercaseString(name, 0) : 0);
}

// The target lists a classname belongs to, as bits by list.
int DynEnt_TargetListsOf(const char *classname)
{
    if (!I_stricmp(classname, "rope"))
        return 1 << DYNENT_TARGETS_ROPE;
    if (!I_stricmp(classname, "info_null"))
        return 1 << DYNENT_TARGETS_INFO_NULL;
    if (!I_stricmp(classname, "script_model") || !I_stricmp(classname, "script_brushmodel"))
        return 1 << DYNENT_TARGETS_SCRIPT_MODEL;
    if (!I_stricmp(classname, "dyn_model") || !I_stricmp(classname, "dyn_brushmodel"))
        return 1 << DYNENT_TARGETS_DYNENT;
    return 0;
}

bool DynEnt_IsConstraintEntity(const char *classname)
{
    return !I_stricmp(classname, "dyn_pointconstraint") || !I_stricmp(classname, "dyn_hingeconstraint") ||
           !I_stricmp(classname, "dyn_lightconstraint") || !I_stricmp(classname, "rope");
}

// Collects pairs without knowing yet whether the block is wanted, since classname may come after
// the other keys. The bits in lists decide that once the block ends; a classname outside the
// target lists adds none.
void DynEnt_ReadTargetPair(const char *key, const char *value, DynEntTargetRecord *record, int *lists)
{
    if (!I_stricmp(key, "classname"))
        *lists |= DynEnt_TargetListsOf(value);
    else if (!I_stricmp(key, "origin"))
        DynEnt_ReadVec3(value, record->origin);
    else if (!I_stricmp(key, "angles"))
        DynEnt_ReadVec3(value, record->angles);
    else if (!I_stricmp(key, "targetname"))
        I_strlcpy(record->targetname, value, sizeof(record->targetname));
    else if (!I_stricmp(key, "target"))
        I_strlcpy(record->target, value, sizeof(record->target));
    else if (!I_stricmp(key, "target2"))
        I_strlcpy(record->target2, value, sizeof(record->target2));
}

void DynEnt_ReadConstraintPair(const char *key, const char *value, DynEntConstraintSpawn *record)
{
    if (!I_stricmp(key, "classname")) {
        // A classname of any other kind leaves the field empty, and DynEnt_ParseConstraints skips
        // the block on that.
        if (DynEnt_IsConstraintEntity(value))
            I_strlcpy(record->classname, value, sizeof(record->classname));
    } else if (!I_stricmp(key, "origin")) {
        DynEnt_ReadVec3(value, record->origin);
    } else if (!I_stricmp(key, "angles")) {
        DynEnt_ReadVec3(value, record->angles);
    } else if (!I_stricmp(key, "health")) {
        record->health = atoi(value);
    } else if (!I_stricmp(key, "targetname")) {
        I_strlcpy(record->targetname, value, sizeof(record->targetname));
    } else if (!I_stricmp(key, "target")) {
        I_strlcpy(record->target, value, sizeof(record->target));
    } else if (!I_stricmp(key, "target2")) {
        I_strlcpy(record->target2, value, sizeof(record->target2));
    } else if (!I_stricmp(key, "min_angle")) {
        record->minAngle = DynEnt_ReadFloat(value);
    } else if (!I_stricmp(key, "max_angle")) {
        record->maxAngle = DynEnt_ReadFloat(value);
    } else if (!I_stricmp(key, "length")) {
        record->length = DynEnt_ReadFloat(value);
    } else if (!I_stricmp(key, "length_scale")) {
        record->lengthScale = DynEnt_ReadFloat(value);
    } else if (!I_stricmp(key, "distance")) {
        // Shares the field of "length", so whichever of the two keys comes later in the block
        // wins.
        record->length = DynEnt_ReadFloat(value);
    } else if (!I_stricmp(key, "width")) {
        record->width = DynEnt_ReadFloat(value);
    } else if (!I_stricmp(key, "force_scale")) {
        record->forceScale = DynEnt_ReadFloat(value);
    } else if (!I_stricmp(key, "damp")) {
        record->damp = DynEnt_ReadFloat(value);
    } else if (!I_stricmp(key, "material")) {
        // Cut to the record's 64 characters like every other value.
        const std::string material = std::string("mc/") + value;
        I_strlcpy(record->material, material.c_str(), sizeof(record->material));
    } else if (!I_stricmp(key, "spawnflags")) {
        record->spawnflags = atoi(value);
    } else if (!I_stricmp(key, "timeout")) {
        record->timeout = DynEnt_ReadFloat(value);
    }
}

// A world point in the frame of an entity placed at origin with the axis, and back.
void DynEnt_WorldToLocal(const vec3_t point, const vec3_t origin, const vec3_t axis[3], vec3_t out)
{
    vec3_t delta;
    // The origin is taken off before turning, the reverse of DynEnt_LocalToWorld. For an entity at
    // (100, 0, 0) with a yaw of 90, the world point (100, 10, 0) gives the delta (0, 10, 0) and
    // the local point (10, 0, 0).
    Vec3Sub(point, origin, delta);
    AxisTransformVec3(axis, delta, out);
}

// Inverse of DynEnt_WorldToLocal for the same placement: turns first, then adds the origin. The
// axis is rebuilt from the record's angles on each call.
void DynEnt_LocalToWorld(const vec3_t point, const DynEntTargetRecord *record, vec3_t out)
{
    vec3_t axis[3];
    AnglesToAxis(record->angles, axis);
    AxisTransformVector(axis, point, out);
    Vec3Add(out, record->origin, out);
}

// Attaches one end to a named entity: 1 is the end held in pos, any other value the one in pos2.
// The anchor must already be in the entity's space. A later call for the same end replaces the
// earlier one, and the target indices are left for DynEnt_ResolveConstraintEnds.
void DynEnt_SetEnd(DynEntityConstraint *constraint, int end, int32_t kind, uint16_t name, const vec3_t local)
{
    if (end == 1) {
        constraint->targetKind1 = kind;
        constraint->targetEnt1 = name;
        Vec3Copy(local, constraint->pos);
    } else {
        constraint->targetKind2 = kind;
        constraint->targetEnt2 = name;
        Vec3Copy(local, constraint->pos2);
    }
}

// The slots a dynent fills with the constraints that name it; none for a script model.
struct ConstraintSlots {
    // Null when the caller keeps no list; Full is then never true and Record only counts.
    int16_t *slots;
    // Number of Record calls, which can exceed the slots stored: a constraint matched at both ends
    // while one slot is left counts twice but is written once.
    int used;

    bool Full() const { return slots && used >= DYNENT_CONSTRAINT_SLOTS; }
    void Record(int index)
    {
        // Slots fill from the front and the rest are not touched, so they keep the caller's
        // initial value. DynEnt_ResolveConstraintEnds skips those that read
        // DYNENT_CONSTRAINT_EMPTY.
        if (slots && used < DYNENT_CONSTRAINT_SLOTS)
            slots[used] = static_cast<int16_t>(index);
        ++used;
    }
};

// The world position of one end: its anchor, moved by the entity it names when it names one.
void DynEnt_EndWorldPosition(int32_t kind, uint16_t name, const vec3_t anchor, vec3_t out)
{
    Vec3Copy(anchor, out);
    const int list = kind == DYNENT_CONSTRAINT_END_DYNENT   ? DYNENT_TARGETS_DYNENT
                     : kind == DYNENT_CONSTRAINT_END_SCRIPT ? DYNENT_TARGETS_SCRIPT_MODEL
                                                            : -1;
    // A world end has its anchor in world space already, so the plain copy is the answer.
    if (list < 0)
        return;
    // Names are compared as text: the records make no script strings of their own.
    const char *text = name ? SL_ConvertToString(name) : "";
    // Each match starts again from the untouched anchor, so with duplicate targetnames the last
    // record decides and the moves don't add up. With no match, out stays the anchor.
    for (const DynEntTargetRecord &record : s_targets[list]) {
        if (DynEnt_NamesMatch(record.targetname, text))
            DynEnt_LocalToWorld(anchor, &record, out);
    }
}

} // namespace

void DynEnt_GatherTargets(const char *entityText)
{
    // Drops what an earlier call gathered, so lists of two maps never mix. This also invalidates
    // pointers obtained from DynEnt_GetTargets.
    DynEnt_ReleaseTargets();
    DynEntTargetRecord record = {};
    int lists = 0;
    auto onPair = [&](const char *key, const char *value) { DynEnt_ReadTargetPair(key, value, &record, &lists); };
    while (CM_ParseEntityBlock(&entityText, onPair)) {
        if (lists) {
            for (int list = 0; list < DYNENT_TARGET_LIST_COUNT; ++list) {
                if (lists & (1 << list))
                    s_targets[list].push_back(record);
            }
        }
        // The pair reader writes only the keys it meets, so without this reset a block would
        // inherit names, origin and list bits from the one before.
        record = DynEntTargetRecord{};
        lists = 0;
    }
}

void DynEnt_ReleaseTargets()
{
    // Swapping with an empty temporary gives the memory back, whereas clear() would keep the
    // capacity.
    for (std::vector<DynEntTargetRecord> &list : s_targets)
        std::vector<DynEntTargetRecord>().swap(list);
}

int DynEnt_GetTargetCount(int list)
{
    return static_cast<int>(s_targets[list].size());
}

// The pointer may be null for an empty list, so it goes with DynEnt_GetTargetCount. It holds until
// the next gather or release.
const DynEntTargetRecord *DynEnt_GetTargets(int list)
{
    return s_targets[list].data();
}

// Needs the targets gathered beforehand, because ropes look up info_null origins while being
// parsed. Both arrays need room for count entries, and entry i of one describes entry i of the
// other; DynEnt_LinkConstraints depends on that pairing.
void DynEnt_ParseConstraints(const char *entityText, DynEntConstraintSpawn *spawnRecords,
                             DynEntityConstraint *constraints, int count)
{
    int made = 0;
    DynEntConstraintSpawn record = {};
    auto onPair = [&](const char *key, const char *value) { DynEnt_ReadConstraintPair(key, value, &record); };
    for (;;) {
        // Tested before a block is read, so reaching DYNENT_MAX_CONSTRAINTS records raises the
        // error even if no further constraint follows.
        if (made >= DYNENT_MAX_CONSTRAINTS)
            Com_Error(ERR_DROP, "Max number of contraints exceeded (%d)\n", DYNENT_MAX_CONSTRAINTS);
        if (!CM_ParseEntityBlock(&entityText, onPair))
            break;
        if (record.classname[0]) {
            // The count pass took every block with a constraint classname.
            ASSERT(made < count);
            spawnRecords[made] = record;
            DynEnt_ParseConstraint(&constraints[made], &spawnRecords[made]);
            ++made;
        }
        record = DynEntConstraintSpawn{};
    }
    ASSERT(made == count);
}

// Starts with both ends fixed to the world at the record's origin; linking may move them onto
// entities later. Several fields change meaning with the type, and those a type doesn't use, such
// as material or maxAngle, are left as the caller passed them.
void DynEnt_ParseConstraint(DynEntityConstraint *constraint, const DynEntConstraintSpawn *record)
{
    constraint->targetKind1 = DYNENT_CONSTRAINT_END_WORLD;
    constraint->targetKind2 = DYNENT_CONSTRAINT_END_WORLD;
    constraint->targetIndex1 = -1;
    constraint->targetIndex2 = -1;
    constraint->handle = nullptr;
    constraint->ropeIndex = -1;
    constraint->type = CONSTRAINT_NONE;
    if (!I_stricmp(record->classname, "dyn_hingeconstraint")) {
        constraint->type = CONSTRAINT_HINGE;
        constraint->minAngle = record->minAngle;
        constraint->maxAngle = record->maxAngle;
    } else if (!I_stricmp(record->classname, "dyn_pointconstraint")) {
        constraint->type = CONSTRAINT_POINT;
    } else if (!I_stricmp(record->classname, "rope")) {
        constraint->type = CONSTRAINT_ROPE;
        // A rope has no angle limits, so minAngle carries its width.
        constraint->minAngle = record->width;
        // An empty material value still gets the prefix when read, so a bare "mc/" counts as no
        // material, just like a missing key.
        if (record->material[0] && strcmp(record->material, "mc/"))
            constraint->material = Material_Register(record->material, ROPE_MATERIAL_TYPE, true, -1);
        if (record->spawnflags & 1)
            constraint->flags |= 1;
    } else if (!I_stricmp(record->classname, "dyn_lightconstraint")) {
        constraint->type = CONSTRAINT_LIGHT;
        // For a light, target2 is read as a number and replaces the -1 set above; text that
        // doesn't start with a number gives 0.
        constraint->targetIndex2 = atoi(record->target2);
        for (int32_t &entity : constraint->centityNum)
            entity = -1;
    }
    ASSERT(constraint->type != CONSTRAINT_NONE);
    constraint->targetname = DynEnt_ScriptName(record->targetname);
    constraint->damp = record->damp;
    constraint->minHealth = record->health;
    // Zero on a rope means that no length was given, and DynEnt_SetupRopes then measures one.
    constraint->distance = record->length;
    constraint->power = record->forceScale;
    constraint->spinScale = record->lengthScale;
    Vec3Copy(record->origin, constraint->pos);
    Vec3Copy(record->origin, constraint->pos2);
    Vec3Copy(record->angles, constraint->dir);
    // Map text: a time past what milliseconds in an int hold is held at that bound.
    const float timeoutMsec = record->timeout * 1000.0f;
    // NaN needs its own case because clamp passes it through and converting it to int is
    // undefined. The bound is the largest float below 2^31; INT32_MAX itself would round up to
    // 2^31 and overflow the cast. A timeout of 2.5 becomes 2500.
    constraint->timeout = std::isnan(timeoutMsec) ? 0
                                                  : static_cast<int32_t>(std::clamp(timeoutMsec, -2147483520.0f,
                                                                                    2147483520.0f));
    if (constraint->type != CONSTRAINT_ROPE)
        return;
    const DynEntTargetRecord *nulls = DynEnt_GetTargets(DYNENT_TARGETS_INFO_NULL);
    for (int i = 0; i < DynEnt_GetTargetCount(DYNENT_TARGETS_INFO_NULL); ++i) {
        // Moves a rope's ends from its own origin to the info_nulls it names, still in world
        // space. A null whose name fits both targets sets only the first end, and among nulls of
        // the same name the last one wins.
        if (DynEnt_NamesMatch(nulls[i].targetname, record->target))
            Vec3Copy(nulls[i].origin, constraint->pos);
        else if (DynEnt_NamesMatch(nulls[i].targetname, record->target2))
            Vec3Copy(nulls[i].origin, constraint->pos2);
    }
}

// Attaches one named entity to the constraints that refer to it, directly or through an info_null,
// and stores their indices in slots when given. The records must pair with cm.constraints by
// index. Returns true only when slots were supplied and at least one end was taken, so a call with
// null slots returns false even if it linked something.
bool DynEnt_LinkConstraints(const char *targetname, const vec3_t origin, const vec3_t angles, int32_t kind,
                            const DynEntConstraintSpawn *records, int count, int16_t *slots)
{
    if (!targetname[0])
        return false;
    vec3_t axis[3];
    AnglesToAxis(angles, axis);
    // The entity's name becomes a script string only once a constraint takes it as an end.
    uint16_t name = 0;
    auto endName = [&]() {
        if (!name)
            name = DynEnt_ScriptName(targetname);
        return name;
    };
    const DynEntTargetRecord *nulls = DynEnt_GetTargets(DYNENT_TARGETS_INFO_NULL);
    const int nullCount = DynEnt_GetTargetCount(DYNENT_TARGETS_INFO_NULL);
    ConstraintSlots taken = {slots, 0};
    // Once the slots are full the search stops, and constraints further on don't attach to this
    // entity.
    for (int i = 0; i < count && !taken.Full(); ++i) {
        const DynEntConstraintSpawn *record = &records[i];
        DynEntityConstraint *constraint = &cm.constraints[i];
        vec3_t local;
        DynEnt_WorldToLocal(record->origin, origin, axis, local);
        // The two tests are independent, so a constraint naming the entity at both ends attaches
        // both and records its index twice. The anchor of a direct match is the constraint's own
        // origin.
        if (DynEnt_NamesMatch(record->target2, targetname)) {
            DynEnt_SetEnd(constraint, 2, kind, endName(), local);
            taken.Record(i);
        }
        if (DynEnt_NamesMatch(record->target, targetname)) {
            DynEnt_SetEnd(constraint, 1, kind, endName(), local);
            taken.Record(i);
        }
        // Follows the indirect route: a rope with target "n1", an info_null called "n1" and that
        // null's target "crate" fix end 1 to the crate at the null's position. Coming after the
        // direct tests, it replaces the anchor they set for the same end.
        for (int n = 0; n < nullCount && !taken.Full(); ++n) {
            if (!DynEnt_NamesMatch(nulls[n].target, targetname))
                continue;
            DynEnt_WorldToLocal(nulls[n].origin, origin, axis, local);
            if (DynEnt_NamesMatch(nulls[n].targetname, record->target2)) {
                DynEnt_SetEnd(constraint, 2, kind, endName(), local);
                taken.Record(i);
            }
            if (DynEnt_NamesMatch(nulls[n].targetname, record->target)) {
                DynEnt_SetEnd(constraint, 1, kind, endName(), local);
                taken.Record(i);
            }
        }
    }
    return slots && taken.used > 0;
}

void DynEnt_GetConstraintWorldPositions(const DynEntityConstraint *constraint, vec3_t pos1, vec3_t pos2)
{
    DynEnt_EndWorldPosition(constraint->targetKind1, constraint->targetEnt1, constraint->pos, pos1);
    DynEnt_EndWorldPosition(constraint->targetKind2, constraint->targetEnt2, constraint->pos2, pos2);
}

// Expects the dynents to have been through DynEnt_LinkConstraints already, since their slots are
// what it reads. Turns the names stored there into absolute ids, then links the script models.
void DynEnt_ResolveConstraintEnds(const DynEntConstraintSpawn *records, int count)
{
    for (int drawType = 0; drawType < DYNENT_DRAW_COUNT; ++drawType) {
        for (int id = 0; id < cm.dynEntCount[DynEntGetClientCollType(drawType)]; ++id) {
            const DynEntityDef *def = DynEnt_GetEntityDef(id, drawType);
            for (int16_t slot : def->physConstraints) {
                if (slot == DYNENT_CONSTRAINT_EMPTY)
                    continue;
                DynEntityConstraint *constraint = &cm.constraints[slot];
                const int absId = DynEnt_GetAbsIdFromIdAndDrawType(id, drawType);
                // A slot says which constraint names the entity but not at which end, so both are
                // compared. The kind test keeps world and script ends out, whatever name they
                // hold.
                if (constraint->targetKind1 == DYNENT_CONSTRAINT_END_DYNENT && constraint->targetEnt1 == def->targetname)
                    constraint->targetIndex1 = absId;
                if (constraint->targetKind2 == DYNENT_CONSTRAINT_END_DYNENT && constraint->targetEnt2 == def->targetname)
                    constraint->targetIndex2 = absId;
            }
        }
    }
    const DynEntTargetRecord *scripts = DynEnt_GetTargets(DYNENT_TARGETS_SCRIPT_MODEL);
    // Script models have no slots to fill, so null is passed and the result, false in that case,
    // is ignored.
    for (int i = 0; i < DynEnt_GetTargetCount(DYNENT_TARGETS_SCRIPT_MODEL); ++i)
        DynEnt_LinkConstraints(scripts[i].targetname, scripts[i].origin, scripts[i].angles,
                               DYNENT_CONSTRAINT_END_SCRIPT, records, count, nullptr);
}

// Must follow the linking of ends, since measuring a rope needs the entities its anchors are
// relative to, and must come before the targets are released.
void DynEnt_SetupRopes()
{
    constexpr float kCoincidentSq = 0.01f;
    constexpr float kDefaultLength = 100.0f;
    int ropes = 0;
    for (uint32_t i = 0; i < cm.numConstraints; ++i) {
        DynEntityConstraint *constraint = &cm.constraints[i];
        if (constraint->type != CONSTRAINT_ROPE)
            continue;
        if (constraint->distance == 0.0f) {
            vec3_t pos1;
            vec3_t pos2;
            DynEnt_GetConstraintWorldPositions(constraint, pos1, pos2);
            const float distSq = Vec3DistanceSq(pos1, pos2);
            // Ends at (0, 0, 0) and (30, 40, 0) give 50. The threshold is squared, so ends within
            // 0.1 units count as coincident and get the default length instead of one near zero.
            constraint->distance = distSq > kCoincidentSq ? std::sqrt(distSq) : kDefaultLength;
        }
        // A zero scale means the key was absent and leaves the length alone. It applies to given
        // and measured lengths alike: 50 with a scale of 1.5 becomes 75.
        if (constraint->spinScale != 0.0f)
            constraint->distance *= constraint->spinScale;
        ++ropes;
    }
    // The pool has spare ropes beyond those in the map, and these count towards the limit too.
    const int slots = ropes + DYNENT_EXTRA_ROPES;
    if (slots > DYNENT_MAX_ROPES)
        Com_Error(ERR_DROP, "Max ropes count exceeded! %d.\n", DYNENT_MAX_ROPES);
    cm.ropeCount = static_cast<uint32_t>(slots);
    const int bytes = slots * static_cast<int>(sizeof(Rope));
    cm.ropes = static_cast<Rope *>(Hunk_Alloc(bytes, "ropes", TRACK_HUNK));
    // Clears the whole pool, spare ropes included; the constraints' ropeIndex values are not
    // assigned here.
    memset(cm.ropes, 0, static_cast<size_t>(bytes));
}

// Takes a script string id, compared with the lowercased targetname. The first rope of that name
// answers, and -1 means either no such rope or one whose ropeIndex still has its value from
// parsing.
int G_RopeIndexForName(unsigned int name)
{
    for (uint32_t i = 0; i < cm.numConstraints; ++i) {
        const DynEntityConstraint *constraint = &cm.constraints[i];
        if (constraint->type == CONSTRAINT_ROPE && constraint->targetname == name)
            return constraint->ropeIndex;
    }
    return -1;
}
