// Ragdoll definitions: the two slots the configuration commands fill, their binding to script
// strings, the console variables, the start-up and the client game's start and stop.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "clientscript/scr_stringlist.h"
#include "qcommon/cmd.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "ragdoll/ragdoll.h"
#include "ragdoll/ragdoll_dvars.h"
#include "universal/assertive.h"
#include "universal/memtrack.h"
#include "win32/win_threads.h"

// Builds ragdoll definitions from console commands and makes them usable by turning bone names
// into script string ids. Each command picks a slot by index, fills the entry just past the
// current count and raises that count only when every check has passed, so a rejected line leaves
// nothing counted. Ragdoll_BindDef does the name lookup on demand and remembers success in the
// definition's bound flag. Ragdoll_Init must run before Ragdoll_ClientInit, which clears those
// flags so that each client start looks the names up again.
#define RAGDOLL_DEG_TO_RAD 0.017453292f
#define RAGDOLL_PI 3.1415927f
#define RAGDOLL_MIN_MASS 1e-6f
#define RAGDOLL_MAX_RADIUS 1000.0f

enum : int {
    RAGDOLL_LERP_TIME_MIN = 100,
    RAGDOLL_LERP_TIME_MAX = 6000,
    RAGDOLL_TRACK_MISC = 12,
};

// Zeroed at program start, by ragdoll_clear and by Ragdoll_Shutdown; the commands rely on unused
// entries starting at zero.
static RagdollDef s_ragdollDefs[RAGDOLL_MAX_DEFS];
// Set at the end of Ragdoll_Init and required by Ragdoll_ClientInit; s_ragdollClientReady covers
// the shorter span from client start to client stop.
static bool s_ragdollFirstInit;
static bool s_ragdollClientReady;

// These pointers are null until Ragdoll_RegisterDvars has run, so nothing may read a variable
// through them before Ragdoll_Init.
const dvar_t *ragdoll_debug;
const dvar_t *ragdoll_fps;
const dvar_t *ragdoll_max_life;
const dvar_t *ragdoll_explode_force;
const dvar_t *ragdoll_explode_upbias;
const dvar_t *ragdoll_bullet_force;
const dvar_t *ragdoll_bullet_upbias;
const dvar_t *ragdoll_baselerp_time;
const dvar_t *ragdoll_jointlerp_time;
const dvar_t *ragdoll_rotvel_scale;
const dvar_t *ragdoll_jitter_scale;
const dvar_t *ragdoll_self_collision_scale;
const dvar_t *ragdoll_reactivation_cutoff;

// ---------------------------------------------------------------------------------------------
// Console variables

struct RagdollDvarRow {
    const char *name;
    // Chooses the registration call, and with it the type to which value, min and max are
    // converted.
    bool isFloat;
    double value, min, max; // doubles hold the int range exactly
    uint32_t flags;
    const char *description;
    // Where the registered variable's pointer is stored, one of the globals above.
    const dvar_t **out;
};

// Float rows carry f suffixes so that 0.8f widened to double and cast back is the same float
// again. A new variable needs its global, its extern declaration and a row here.
static const RagdollDvarRow s_ragdollDvars[] = {
    {"ragdoll_debug", false, 0, 0, 2147483647.0, 0x80, "Draw ragdoll debug info (bitflags)", &ragdoll_debug},
    {"ragdoll_fps", false, 20, 0, 100, 0x80, "Ragdoll update frames per second", &ragdoll_fps},
    {"ragdoll_max_life", false, 9000, 0, 2147483647.0, 0x1000, "Max lifetime of a ragdoll system in msec", &ragdoll_max_life},
    {"ragdoll_explode_force", true, 18, 0, 60000, 0x80, "Explosive force applied to ragdolls", &ragdoll_explode_force},
    {"ragdoll_explode_upbias", true, 0.8f, 0, 2, 0x80, "Upwards bias applied to ragdoll explosion effects", &ragdoll_explode_upbias},
    {"ragdoll_bullet_force", true, 0.5f, 0, 10000, 0x80, "Bullet force applied to ragdolls", &ragdoll_bullet_force},
    {"ragdoll_bullet_upbias", true, 0.5f, 0, 10000, 0x80, "Upward bias applied to ragdoll bullet effects", &ragdoll_bullet_upbias},
    {"ragdoll_baselerp_time", false, 1000, 100, 6000, 0x80, "Default time ragdoll baselerp bones take to reach the base pose", &ragdoll_baselerp_time},
    {"ragdoll_jointlerp_time", false, 3000, 100, 6000, 0x80, "Default time taken to lerp down ragdoll joint friction", &ragdoll_jointlerp_time},
    {"ragdoll_rotvel_scale", true, 1, 0, 2000, 0x80, "Ragdoll rotational velocity estimate scale", &ragdoll_rotvel_scale},
    {"ragdoll_jitter_scale", true, 1, 0, 10, 0x80, "Scale up or down the effect of physics jitter on ragdolls", &ragdoll_jitter_scale},
    {"ragdoll_self_collision_scale", true, 1.2f, 0.1f, 10, 0x80, "Scale the size of the collision capsules used to prevent ragdoll limbs from interpenetrating", &ragdoll_self_collision_scale},
    {"ragdoll_reactivation_cutoff", true, 1200, 0, 30000, 0x1000, "Ragdoll reactivation distance cutoff", &ragdoll_reactivation_cutoff},
};

void Ragdoll_RegisterDvars()
{
    for (const RagdollDvarRow &row : s_ragdollDvars) {
        *row.out = row.isFloat ? Dvar_RegisterFloat(row.name, static_cast<float>(row.value), static_cast<float>(row.min),
                                                    static_cast<float>(row.max), row.flags, row.description)
                               : Dvar_RegisterInt(row.name, static_cast<int>(row.value), static_cast<int>(row.min),
                                                  static_cast<int>(row.max), row.flags, row.description);
    }
}

// ---------------------------------------------------------------------------------------------
// Argument parsers: a missing argument is one at or beyond the command's word count.

static bool Ragdoll_ArgMissing(int arg, const char *missingFormat)
{
    if (arg < Cmd_Argc())
        return false;
    // The format comes from the caller and must hold exactly one %d, for the argument's position.
    Com_Printf(CON_CHANNEL_CLIENT, missingFormat, arg);
    return true;
}

// Reads one axis letter with an optional minus sign, ignoring case. A missing argument zeroes the
// axis, while an unknown word leaves it as it was; both return false.
static bool Ragdoll_ParseAxis(int arg, float *axis)
{
    if (Ragdoll_ArgMissing(arg, "Ragdoll: Missing axis arg %d\n")) {
        axis[0] = axis[1] = axis[2] = 0.0f;
        return false;
    }
    const char *word = Cmd_Argv(arg);
    float sign = 1.0f;
    if (word[0] == '-') {
        sign = -1.0f;
        ++word;
    }
    static const char *const names[] = {"x", "y", "z", "n"};
    for (int i = 0; i < 4; ++i) {
        if (I_stricmp(word, names[i]))
            continue;
        // For "-y" the index is 1 and the sign -1, so the axis becomes (0, -1, 0). "n" has index
        // 3, which matches no component and gives the zero vector.
        for (int c = 0; c < 3; ++c)
            axis[c] = (c == i ? 1.0f : 0.0f) * sign;
        return true;
    }
    Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Unknown bone axis %s\n", word);
    return false;
}

// Prefixes in the order they are tested: "brushmodel" must come before "brush".
static const char *const s_geomTypeNames[] = {"n", "box", "brushmodel", "brush", "cyl", "cap"};

static bool Ragdoll_ParseGeomType(int arg, int32_t *geomType)
{
    if (Ragdoll_ArgMissing(arg, "Ragdoll: Missing geom type arg %d\n"))
        return false;
    const char *word = Cmd_Argv(arg);
    for (int i = 0; i < static_cast<int>(sizeof(s_geomTypeNames) / sizeof(s_geomTypeNames[0])); ++i) {
        // Only the name's own length is compared, so longer words match too: "cylinder" gives 4
        // and "capsule" 5. The position in the table is the stored type, so reordering the names
        // changes their meaning.
        if (!I_strnicmp(word, s_geomTypeNames[i], static_cast<int>(strlen(s_geomTypeNames[i])))) {
            *geomType = i;
            return true;
        }
    }
    Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Unknown bone geom type %s\n", word);
    return false;
}

static bool Ragdoll_ParseJointType(int arg, int32_t *type)
{
    if (Ragdoll_ArgMissing(arg, "Ragdoll: Missing joint type arg %d\n"))
        return false;
    const char *word = Cmd_Argv(arg);
    static const char *const names[] = {"none", "hinge", "swivel"};
    for (int i = 0; i < 3; ++i) {
        // Here the whole word must match, unlike the geometry types, and its position is again the
        // stored value: "hinge" gives 1.
        if (!I_stricmp(word, names[i])) {
            *type = i;
            return true;
        }
    }
    Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Unknown joint type %s\n", word);
    return false;
}

// Text that is not a number reads as 0, but atof also accepts "nan" and "inf", which is why the
// commands test their values before counting an entry.
static float Ragdoll_ArgFloat(int arg)
{
    return static_cast<float>(atof(Cmd_Argv(arg)));
}

static int Ragdoll_ArgInt(int arg)
{
    return atoi(Cmd_Argv(arg));
}

static void Ragdoll_CopyName(char *dest, const char *src)
{
    // strncpy writes no terminator when the source fills the space, so the last byte is set by
    // hand; longer names are cut.
    strncpy(dest, src, RAGDOLL_NAME_LEN - 1);
    dest[RAGDOLL_NAME_LEN - 1] = '\0';
}

// Converts to radians and clamps to half a turn either way: 90 gives about 1.57, while 270 would
// be 4.71 and becomes 3.14. Infinities are clamped as well, but NaN fails both comparisons and
// passes through, so the caller must reject it.
static float Ragdoll_DegreesToLimit(float degrees)
{
    const float radians = degrees * RAGDOLL_DEG_TO_RAD;
    return radians < -RAGDOLL_PI ? -RAGDOLL_PI : radians > RAGDOLL_PI ? RAGDOLL_PI : radians;
}

// The definition the command names; null (nothing printed) with too few words or an index other
// than 0 or 1.
static RagdollDef *Ragdoll_CommandDef(int minWords)
{
    // minWords includes the command's own name, so 2 means the name and the definition index.
    if (Cmd_Argc() < minWords)
        return nullptr;
    const int index = Ragdoll_ArgInt(1);
    return index == 0 || index == 1 ? &s_ragdollDefs[index] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The seven commands

static void Ragdoll_Clear_f()
{
    RagdollDef *def = Ragdoll_CommandDef(2);
    if (!def)
        return;
    // Also clears the counts and the bound flag, so Ragdoll_BindDef refuses this definition until
    // bones are added again.
    memset(def, 0, sizeof(*def));
    Ragdoll_RestartBodies();
}

// Besides a mass, the capsule's values must be numbers the physics can take: the text comes from
// a configuration file. The physics takes no negative mass or friction.
static bool Ragdoll_ValidateBone(const RagdollBoneDef *bone)
{
    if (!std::isfinite(bone->mass) || !std::isfinite(bone->friction) || !std::isfinite(bone->radius) ||
        bone->radius < 0.0f || bone->radius > RAGDOLL_MAX_RADIUS || bone->friction < 0.0f)
        return false;
    // The mass has already been scaled by 0.001, so the least value accepted in the command is
    // about 0.001.
    return bone->mass >= RAGDOLL_MIN_MASS;
}

// Takes the definition index and ten values, words 2 to 11. Bones are numbered in the order they
// are added, and parents, joints and self collision pairs refer to them by that number.
static void Ragdoll_Bone_f()
{
    RagdollDef *def = Ragdoll_CommandDef(12);
    if (!def)
        return;
    if (def->numBones >= RAGDOLL_MAX_BONES) {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Too many ragdoll bones, max %d\n", RAGDOLL_MAX_BONES);
        return;
    }
    RagdollBoneDef *bone = &def->bones[def->numBones];
    // The ids stay 0 until Ragdoll_BindDef looks up the text copied below.
    bone->animBoneNames[0] = bone->animBoneNames[1] = 0;
    Ragdoll_CopyName(bone->animBoneNameText[0], Cmd_Argv(2));
    Ragdoll_CopyName(bone->animBoneNameText[1], Cmd_Argv(3));
    bone->radius = Ragdoll_ArgFloat(4);
    bone->param5 = Ragdoll_ArgFloat(5);
    bone->mass = Ragdoll_ArgFloat(6) * 0.001f;
    bone->friction = Ragdoll_ArgFloat(7);
    bone->parent = Ragdoll_ArgInt(8);
    // With three bones defined, the fourth may name -1, 0, 1 or 2. Parents thus precede their
    // children, and the first bone can only have -1.
    if (bone->parent != -1 && !(bone->parent >= 0 && bone->parent < def->numBones)) {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Child bones must come after parent bones: %d\n", bone->parent);
        return;
    }
    bone->flip = Ragdoll_ArgInt(9) != 0;
    if (!Ragdoll_ParseGeomType(10, &bone->geomType))
        return;
    bone->param11 = Ragdoll_ArgFloat(11);
    if (!Ragdoll_ValidateBone(bone)) {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Bone %d validation failed\n", def->numBones);
        return;
    }
    // Counted only now that the entry is complete; after any earlier return the next ragdoll_bone
    // overwrites the same slot.
    ++def->numBones;
    Ragdoll_RestartBodies();
}

static bool Ragdoll_LerpTableFull(const RagdollDef *def)
{
    if (def->numBaseLerpBones < RAGDOLL_MAX_LERP_BONES)
        return false;
    Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Too many base pose lerping bones, max %d\n", RAGDOLL_MAX_LERP_BONES);
    return true;
}

// Words 3 and 4, the time and the parent, are optional. The bone is stored by name text and its id
// is looked up at binding.
static void Ragdoll_BaseLerpBone_f()
{
    RagdollDef *def = Ragdoll_CommandDef(3);
    if (!def || Ragdoll_LerpTableFull(def))
        return;
    RagdollLerpBoneDef *entry = &def->baseLerpBones[def->numBaseLerpBones];
    Ragdoll_CopyName(entry->nameText, Cmd_Argv(2));
    entry->name = 0;
    if (Cmd_Argc() > 3) {
        const int lerpTime = Ragdoll_ArgInt(3);
        // Clamps to 100 to 6000: 50 becomes 100, 2500 stays and 9000 becomes 6000.
        entry->lerpTime = lerpTime > RAGDOLL_LERP_TIME_MAX - 1 ? RAGDOLL_LERP_TIME_MAX
                          : lerpTime <= RAGDOLL_LERP_TIME_MIN  ? RAGDOLL_LERP_TIME_MIN
                                                               : lerpTime;
    } else {
        // Needs no clamp, since the variable is registered with the same range of 100 to 6000.
        entry->lerpTime = Dvar_GetInt(ragdoll_baselerp_time);
    }
    // Parent 0 also stands for "not given": Ragdoll_BindLerpBone then searches for the bone by
    // name.
    entry->parentIndex = Cmd_Argc() > 4 ? Ragdoll_ArgInt(4) : 0;
    ++def->numBaseLerpBones;
}

static void Ragdoll_PinBone_f()
{
    RagdollDef *def = Ragdoll_CommandDef(3);
    if (!def || Ragdoll_LerpTableFull(def))
        return;
    RagdollLerpBoneDef *entry = &def->baseLerpBones[def->numBaseLerpBones];
    const char *name = Cmd_Argv(2);
    // The name must already be a script string when the command runs; otherwise the entry is
    // refused.
    const unsigned int id = SL_FindString(name);
    if (!id) {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Couldn't find pinned bone named %s\n", name);
        return;
    }
    entry->name = id;
    entry->parentIndex = Ragdoll_ArgInt(3);
    if (!(entry->parentIndex >= 0 && entry->parentIndex < def->numBones)) {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Pinned bone has invalid parent index %d\n", entry->parentIndex);
        return;
    }
    // Time 0 sets a pinned bone apart, as ragdoll_baselerp_bone never stores less than 100.
    entry->lerpTime = 0;
    ++def->numBaseLerpBones;
}

static bool Ragdoll_JointsFull(const RagdollDef *def)
{
    if (def->numJoints < RAGDOLL_MAX_JOINTS)
        return false;
    Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Too many ragdoll joints, max %d\n", RAGDOLL_MAX_JOINTS);
    return true;
}

static void Ragdoll_Joint_f()
{
    RagdollDef *def = Ragdoll_CommandDef(4);
    if (!def || Ragdoll_JointsFull(def))
        return;
    RagdollJointDef *joint = &def->joints[def->numJoints];
    // The number is narrowed to a byte before the checks, so they test the value that is stored.
    joint->bone = static_cast<uint8_t>(Ragdoll_ArgInt(2));
    if (joint->bone >= def->numBones) {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Joint referenced nonexistent bone\n");
        return;
    }
    // Bone 0 always has parent -1, because no bone precedes it, and a joint needs a parent to
    // attach to.
    if (joint->bone == 0) {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Joint referenced bone with no parent (0)\n");
        return;
    }
    if (!Ragdoll_ParseJointType(3, &joint->type))
        return;
    // numLimits is not set for the new joint: it is still 0 from the zeroed definition, since
    // ragdoll_limit only touches joints already counted.
    ++def->numJoints;
    Ragdoll_RestartBodies();
}

static void Ragdoll_Limit_f()
{
    RagdollDef *def = Ragdoll_CommandDef(7);
    if (!def || Ragdoll_JointsFull(def))
        return;
    // Joints are numbered from 0 in the order of their ragdoll_joint commands, so a limit must
    // come after its joint.
    const int jointIndex = Ragdoll_ArgInt(2);
    if (!(jointIndex >= 0 && jointIndex < def->numJoints)) {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Angular limit added to nonexistent joint %d\n", jointIndex);
        return;
    }
    RagdollJointDef *joint = &def->joints[jointIndex];
    if (joint->numLimits >= RAGDOLL_MAX_LIMITS) {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Too many limit axes for joint %d, max %d\n", jointIndex,
                   RAGDOLL_MAX_LIMITS);
        return;
    }
    const int limit = joint->numLimits;
    // The axis is written straight into the next free limit; if a later check fails, numLimits
    // stays the same and the next command writes over it.
    if (!Ragdoll_ParseAxis(3, joint->axes[limit]))
        return;
    // The joint's damping and angles go to the physics as they stand: the text must give numbers,
    // and no negative damping.
    const float friction = Ragdoll_ArgFloat(4);
    const float minDegrees = Ragdoll_ArgFloat(5);
    const float maxDegrees = Ragdoll_ArgFloat(6);
    // Infinite angles are let through because Ragdoll_DegreesToLimit turns them into half a turn.
    if (!std::isfinite(friction) || friction < 0.0f || std::isnan(minDegrees) || std::isnan(maxDegrees)) {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Bad angular limit values for joint %d\n", jointIndex);
        return;
    }
    joint->friction[limit] = friction;
    joint->minAngle[limit] = Ragdoll_DegreesToLimit(minDegrees);
    joint->maxAngle[limit] = Ragdoll_DegreesToLimit(maxDegrees);
    ++joint->numLimits;
    Ragdoll_RestartBodies();
}

static void Ragdoll_SelfPair_f()
{
    RagdollDef *def = Ragdoll_CommandDef(4);
    if (!def)
        return;
    if (def->numSelfPairs >= RAGDOLL_MAX_SELF_PAIRS) {
        Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Too many ragdoll self collision pairs, max %d\n",
                   RAGDOLL_MAX_SELF_PAIRS);
        return;
    }
    // Both bones must exist already. A pair whose second bone is rejected leaves its first byte
    // behind, but uncounted.
    uint8_t *pair = def->selfPairs[def->numSelfPairs];
    for (int i = 0; i < 2; ++i) {
        pair[i] = static_cast<uint8_t>(Ragdoll_ArgInt(2 + i));
        if (pair[i] >= def->numBones) {
            Com_Printf(CON_CHANNEL_CLIENT, "Ragdoll: Bad self collision pair bone %d\n", pair[i]);
            return;
        }
    }
    ++def->numSelfPairs;
    Ragdoll_RestartBodies();
}

// Ties a console name to its handler. Ragdoll_AddCommands and Ragdoll_Shutdown both walk the
// table, so a new row is registered and removed without further changes.
struct RagdollCommandRow {
    const char *name;
    xcommand_t function;
};

static const RagdollCommandRow s_ragdollCommands[] = {
    {"ragdoll_clear", Ragdoll_Clear_f},
    {"ragdoll_bone", Ragdoll_Bone_f},
    {"ragdoll_baselerp_bone", Ragdoll_BaseLerpBone_f},
    {"ragdoll_pin_bone", Ragdoll_PinBone_f},
    {"ragdoll_joint", Ragdoll_Joint_f},
    {"ragdoll_limit", Ragdoll_Limit_f},
    {"ragdoll_selfpair", Ragdoll_SelfPair_f},
};
static const int RAGDOLL_COMMAND_COUNT = static_cast<int>(sizeof(s_ragdollCommands) / sizeof(s_ragdollCommands[0]));
// One record for each table row at the same index, static so that it outlives the registration
// call.
static cmd_function_t s_ragdollCommandRecords[RAGDOLL_COMMAND_COUNT];

void Ragdoll_AddCommands()
{
    for (int i = 0; i < RAGDOLL_COMMAND_COUNT; ++i)
        Cmd_AddCommand(s_ragdollCommands[i].name, s_ragdollCommands[i].function, &s_ragdollCommandRecords[i]);
}

// ---------------------------------------------------------------------------------------------
// Start-up and the client game

void Ragdoll_Init()
{
    ASSERT(Sys_IsMainThread());
    ASSERT(!s_ragdollFirstInit);
    // The order matters: ragdoll_baselerp_bone reads a variable, so the variables come first, and
    // the commands must exist before the configuration that uses them is executed.
    Ragdoll_RegisterDvars();
    Ragdoll_AddCommands();
    const int localClientNum = Com_LocalClients_GetPrimaryOrFirst();
    Cmd_ExecuteLineNoItem(localClientNum, Com_LocalClient_GetControllerIndex(localClientNum), "exec ragdoll.cfg");
    s_ragdollFirstInit = true;
}

bool Ragdoll_IsInitialised()
{
    return s_ragdollFirstInit;
}

// Bodies go first because they refer to the definitions by index. With both flags cleared,
// Ragdoll_Init may run again.
void Ragdoll_Shutdown()
{
    Ragdoll_FreeAllBodies();
    for (const RagdollCommandRow &row : s_ragdollCommands)
        Cmd_RemoveCommand(row.name);
    memset(s_ragdollDefs, 0, sizeof(s_ragdollDefs));
    s_ragdollClientReady = false;
    s_ragdollFirstInit = false;
}

void Ragdoll_ClientInit()
{
    ASSERT(Sys_IsMainThread());
    ASSERT(s_ragdollFirstInit);
    // A second call without a client shutdown in between changes nothing and keeps the bindings.
    if (s_ragdollClientReady)
        return;
    // Ids from an earlier client game may no longer match its strings, so the next Ragdoll_BindDef
    // has to look every name up again.
    for (RagdollDef &def : s_ragdollDefs)
        def.bound = false;
    s_ragdollClientReady = true;
}

void Ragdoll_ClientShutdown()
{
    // The definitions stay loaded, so the next client start needs no new configuration.
    s_ragdollClientReady = false;
}

bool Ragdoll_IsClientInitialised()
{
    return s_ragdollClientReady;
}

RagdollDef *Ragdoll_GetDef(int index)
{
    ASSERT_MSG(static_cast<unsigned>(index) < static_cast<unsigned>(RAGDOLL_MAX_DEFS),
               "ragdollDef doesn't index RAGDOLL_MAX_DEFS\n\t%i not in [0, %i)", index, RAGDOLL_MAX_DEFS);
    return &s_ragdollDefs[index];
}

// "none" names no bone (0); any other name must already be a script string.
static bool Ragdoll_BindName(const char *text, uint32_t *id)
{
    if (!I_stricmp(text, "none")) {
        *id = 0;
        return true;
    }
    *id = SL_FindString(text);
    return *id != 0;
}

// Finds the entry's id and, when no parent was given, the ragdoll bone it belongs to. It compares
// ids, so the definition's bones must be bound first.
static bool Ragdoll_BindLerpBone(RagdollDef *def, RagdollLerpBoneDef *entry)
{
    entry->name = SL_FindString(entry->nameText);
    if (!entry->name)
        return false;
    if (entry->parentIndex != 0)
        return true;
    for (int i = 0; i < def->numBones; ++i) {
        // If bone 4 has this id as its second name, parentIndex becomes 4. No match fails the
        // whole binding.
        if (def->bones[i].animBoneNames[1] == entry->name) {
            entry->parentIndex = i;
            return true;
        }
    }
    return false;
}

// Called for each new ragdoll and cheap once it has succeeded. On failure some ids may already be
// filled in, but bound stays false, so the next call starts over, for instance when the missing
// strings have since been loaded.
bool Ragdoll_BindDef(int index)
{
    RagdollDef *def = Ragdoll_GetDef(index);
    if (!def->numBones)
        return false;
    if (def->bound)
        return true;
    for (int i = 0; i < def->numBones; ++i) {
        RagdollBoneDef *bone = &def->bones[i];
        for (int n = 0; n < 2; ++n) {
            if (!Ragdoll_BindName(bone->animBoneNameText[n], &bone->animBoneNames[n]))
                return false;
        }
    }
    // Runs after the loop above because it searches the bone ids stored there.
    for (int i = 0; i < def->numBaseLerpBones; ++i) {
        if (!Ragdoll_BindLerpBone(def, &def->baseLerpBones[i]))
            return false;
    }
    def->bound = true;
    return true;
}

void Ragdoll_TrackMemory()
{
    track_static_alloc_internal(s_ragdollDefs, sizeof(s_ragdollDefs), "ragdollDefs", RAGDOLL_TRACK_MISC);
}

void TRACK_ragdoll()
{
    Ragdoll_TrackMemory();
}
