/*
 * Builds the renderer's dvars from one shared row list and offers small helpers over their values.
 * The list is expanded here twice: first into the handle globals, then inside R_RegisterDvars into
 * a table that is walked from top to bottom, registering a dvar or running a step for each row. A
 * step can therefore use only handles whose rows stand before it. Separately, g_pendingDvarWrite
 * carries one family of values from outside the frame, and the R_ApplyPending functions copy it
 * into dvars when its kind matches theirs.
 */
#include "gfx_d3d/r_dvars.h"

#include <cfloat>
#include <cstring>

#include "gfx_d3d/r_warn.h"
#include "qcommon/dvar_table.h"
#include "gfx_d3d/rb_sun.h"
#include "universal/q_shared.h"
#include "win32/win_threads.h"

// These globals start out null, so a handle must not be read before its row has been registered.
#define R_DVAR_HANDLE(name) const dvar_t *name;
#include "gfx_d3d/r_dvar_list.h"

// Registration fills only the first r_smp_worker_threads entries; the ones after that stay null.
const dvar_t *r_smp_worker_thread[R_MAX_WORKER_THREAD_DVARS];
// One slot serves all four families, so it holds one family's values at a time. Static zeroing
// makes it start as R_PENDING_DVAR_NONE.
GfxPendingDvarWrite g_pendingDvarWrite;

// Each of these lists must end in nullptr, because EnumDomain counts names until it meets one. A
// name's position is the dvar's integer value, so inserting a name shifts the meaning of every
// later value and of defaults given as numbers.
static const char *s_mipModeNames[] = {"Unchanged", "Force Trilinear", "Force Bilinear", "Force Mipmaps Off", nullptr};
// The order of these lists is the order of the back end's override constant rows.
static const char *s_probeSelectionNames[] = {"off", "surfaces", "ents", nullptr};
static const char *s_debugShaderNames[] = {"none",          "normal",      "basisTangent", "basisBinormal",
                                           "basisNormal",   "lmapDir",     nullptr};
static const char *s_debugPerformanceNames[] = {"none", "overdraw", "shader complexity", nullptr};
static const char *s_lightMapSecondaryNames[] = {
    "Black",        "Unchanged",    "Intensity 1",  "Intensity 2",  "Intensity 3",  "Intensity 4",  "Intensity 5",
    "Intensity 6",  "Intensity 7",  "Intensity 8",  "Intensity 9",  "Intensity 10", nullptr};
static const char *s_showPenetrationNames[] = {"off", "flash penetrable materials", "flash non-penetrable materials",
                                               nullptr};
static const char *s_colorMapNames[] = {"Black", "Unchanged", "White", "Gray Linear", "Gray sRGB", nullptr};
static const char *s_alphaMapNames[] = {"Unchanged", "255", "192", "128", nullptr};
static const char *s_specularMapNames[] = {"Non metal", "Unchanged", "Metal", nullptr};
static const char *s_glossMapNames[] = {"0", "Unchanged", "255", "204", "153", "102", "51", nullptr};
static const char *s_occlusionMapNames[] = {"0", "Unchanged", "255", "128", nullptr};
static const char *s_normalMapNames[] = {"Flat", "Unchanged", nullptr};
static const char *s_drawInfoNames[] = {"Off", "Stages", "Types", "Tris", "Prims", nullptr};
static const char *s_showTessNames[] = {"off", "tech", "techset", "material", "vertexshader", "pixelshader", nullptr};
static const char *s_showCollisionNames[] = {"None",    "All",     "Player", "Bullet",   "Missile",
                                             "Vehicle", "Monster", "Item",   "CanShoot", "AINoSight",
                                             nullptr};
static const char *s_showCollisionGroupNames[] = {"All", "Brush", "Terrain", nullptr};
static const char *s_showCollisionPolyTypeNames[] = {"All", "Wireframe", "Interior", nullptr};
static const char *s_forceLodNames[] = {"high", "medium", "low", "lowest", "none", nullptr};
static const char *s_shadowOverlayNames[] = {"off", "sun", "spot", nullptr};
// When the super flares draw from their own list (0: with the other effects).
static const char *s_superflareDrawListNames[] = {"off(with fx)", "pre viewmodel", "post viewmodel", "post blur",
                                                  nullptr};
static const char *s_aspectRatioNames[] = {"auto", "standard", "wide 16:10", "wide 16:9", nullptr};

static const char *s_workerThreadNames[R_MAX_WORKER_THREAD_DVARS] = {
    "r_smp_worker_thread0", "r_smp_worker_thread1", "r_smp_worker_thread2", "r_smp_worker_thread3",
    "r_smp_worker_thread4", "r_smp_worker_thread5", "r_smp_worker_thread6", "r_smp_worker_thread7",
};

// One row of the sequence: a dvar of the engine's row form, or a step run at that place.
struct RendererDvarRow {
    // Ignored when step is set; R_DVAR_STEP leaves its name and handle address null.
    EngineDvarRow dvar;
    void (*step)();
};

// Scalar float rows use this too, passing their default as x and zeros for the rest.
static DvarValue VecValue(float x, float y, float z, float w)
{
    DvarValue value;
    // Clears the bytes the chosen member does not cover, so a row carries no stray stack contents.
    std::memset(&value, 0, sizeof(value));
    value.vector[0] = x;
    value.vector[1] = y;
    value.vector[2] = z;
    value.vector[3] = w;
    return value;
}

static DvarValue IntValue(int integer)
{
    DvarValue value;
    std::memset(&value, 0, sizeof(value));
    value.integer = integer;
    return value;
}

static DvarValue BoolValue(bool enabled)
{
    DvarValue value;
    std::memset(&value, 0, sizeof(value));
    value.enabled = enabled;
    return value;
}

static DvarValue StringValue(const char *string)
{
    DvarValue value;
    std::memset(&value, 0, sizeof(value));
    value.string = string;
    return value;
}

// Bool, string and colour rows pass 0, 0 here as a filler, having no range argument of their own.
static DvarLimits IntDomain(int min, int max)
{
    DvarLimits domain;
    std::memset(&domain, 0, sizeof(domain));
    domain.integer.min = min;
    domain.integer.max = max;
    return domain;
}

// Vector rows have a single min and max, shared by all their components.
static DvarLimits FloatDomain(float min, float max)
{
    DvarLimits domain;
    std::memset(&domain, 0, sizeof(domain));
    domain.value.min = min;
    domain.value.max = max;
    return domain;
}

// Keeps the caller's pointer instead of copying the names, so the list has to outlive the domain;
// the lists above are static. For s_normalMapNames the count is 2, the closing nullptr left out.
static DvarLimits EnumDomain(const char **strings)
{
    DvarLimits domain;
    std::memset(&domain, 0, sizeof(domain));
    int count = 0;
    while (strings[count])
        ++count;
    domain.enumeration.stringCount = count;
    domain.enumeration.strings = strings;
    return domain;
}

static DvarValue ColorValue(float r, float g, float b, float a)
{
    DvarValue value;
    std::memset(&value, 0, sizeof(value));
    const float components[4] = {r, g, b, a};
    // Adding 0.5 before the cast rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 1.0
    // gives 255.5, cut to 255. Components must lie in 0 to 1, since a larger result does not fit
    // the byte.
    for (int i = 0; i < 4; ++i)
        value.color[i] = static_cast<uint8_t>(components[i] * 255.0f + 0.5f);
    return value;
}

// One bool a worker thread: the ones the machine has are switchable, the rest stay off.
static void R_RegisterWorkerThreadDvars()
{
    const int workerCount = Sys_GetWorkerCount();
    // Reads another dvar, so r_smp_worker_threads has to be registered before this runs.
    int count = Dvar_GetInt(r_smp_worker_threads);
    // The name and handle arrays both have R_MAX_WORKER_THREAD_DVARS entries, so a larger count
    // would index past them.
    if (count > R_MAX_WORKER_THREAD_DVARS)
        count = R_MAX_WORKER_THREAD_DVARS;
    // With 3 workers and a count of 5, threads 0 to 2 register as true and threads 3 and 4 as
    // false with the other flags.
    for (int i = 0; i < count; ++i) {
        if (i < workerCount)
            r_smp_worker_thread[i] = Dvar_RegisterBool(s_workerThreadNames[i], true, 0x4000, "Enable worker thread");
        else
            r_smp_worker_thread[i] = Dvar_RegisterBool(s_workerThreadNames[i], false, 0x40,
                                                       "Worker thread always disabled; not enough hardware threads");
    }
}

// Sets current values on top of the registered defaults, so as a step it belongs after the rows of
// these three dvars.
static void R_SetPoisonDefaults()
{
    Dvar_SetFloat(r_poisonFX_pulse, 2.0f);
    Dvar_SetFloat(r_poisonFX_dvisionX, 20.0f);
    Dvar_SetFloat(r_poisonFX_blurMin, 1.5f);
}

// The first frame applies the feather to its code constant.
static void R_MarkOutdoorFeatherModified()
{
    Dvar_SetModified(r_outdoorFeather);
}

// Engine dvars the renderer reads: already registered, so these only look them up.
// The engine registers these first; the renderer registers them only where it starts alone,
// and never again over the engine's (another default would be a second definition).
static void R_LookUpEngineDvars()
{
    if (!Dvar_FindByName("developer"))
        Dvar_RegisterInt("developer", 0, 0, 2, 0, "Enable development options");
    if (!Dvar_FindByName("sv_cheats"))
        Dvar_RegisterBool("sv_cheats", true, 0x48, "Allow cheat commands and dvars on this server");
}

static void R_DisableSeethruDecals()
{
    Dvar_SetBool(r_seethru_decal_enable, false);
}

void R_RegisterDvars()
{
    // Defaults that come from the machine.
    const int s_workerCount = Sys_GetWorkerCount();
    // These locals are in scope where the list expands below, so a row's default can be an
    // expression over them.
    const bool s_stereoOn = false;
    const int s_stereoMode = 0;

// In each row macro one argument yields both the dvar's name and the address of its handle:
// r_znear becomes "r_znear" and &r_znear. The two cannot drift apart, but renaming a global also
// renames the dvar users type. The closing nullptr marks the row as having no step.
#define R_DVAR_BOOL(name, def, flags, desc) {{#name, DVAR_TYPE_BOOL, BoolValue(def), IntDomain(0, 0), flags, desc, &name}, nullptr},
#define R_DVAR_INT(name, def, min, max, flags, desc) {{#name, DVAR_TYPE_INT, IntValue(def), IntDomain(min, max), flags, desc, &name}, nullptr},
#define R_DVAR_FLOAT(name, def, min, max, flags, desc) {{#name, DVAR_TYPE_FLOAT, VecValue(def, 0, 0, 0), FloatDomain(min, max), flags, desc, &name}, nullptr},
#define R_DVAR_VEC2(name, x, y, min, max, flags, desc) {{#name, DVAR_TYPE_FLOAT_2, VecValue(x, y, 0, 0), FloatDomain(min, max), flags, desc, &name}, nullptr},
#define R_DVAR_VEC3(name, x, y, z, min, max, flags, desc) {{#name, DVAR_TYPE_FLOAT_3, VecValue(x, y, z, 0), FloatDomain(min, max), flags, desc, &name}, nullptr},
#define R_DVAR_VEC4(name, x, y, z, w, min, max, flags, desc) {{#name, DVAR_TYPE_FLOAT_4, VecValue(x, y, z, w), FloatDomain(min, max), flags, desc, &name}, nullptr},
#define R_DVAR_ENUM(name, list, def, flags, desc) {{#name, DVAR_TYPE_ENUM, IntValue(def), EnumDomain(list), flags, desc, &name}, nullptr},
#define R_DVAR_STRING(name, def, flags, desc) {{#name, DVAR_TYPE_STRING, StringValue(def), IntDomain(0, 0), flags, desc, &name}, nullptr},
#define R_DVAR_COLOR(name, r, g, b, a, flags, desc) {{#name, DVAR_TYPE_COLOR, ColorValue(r, g, b, a), IntDomain(0, 0), flags, desc, &name}, nullptr},
#define R_DVAR_LRGB(name, r, g, b, min, max, flags, desc) {{#name, DVAR_TYPE_LINEAR_COLOR_RGB, VecValue(r, g, b, 0), FloatDomain(min, max), flags, desc, &name}, nullptr},
#define R_DVAR_XYZ(name, x, y, z, min, max, flags, desc) {{#name, DVAR_TYPE_COLOR_XYZ, VecValue(x, y, z, 0), FloatDomain(min, max), flags, desc, &name}, nullptr},
// The non-null fn is what the loop below tests; the dvar half of the row is only filler.
#define R_DVAR_STEP(fn) {{nullptr, DVAR_TYPE_INVALID, IntValue(0), IntDomain(0, 0), 0, nullptr, nullptr}, fn},
    // The same header gives extern declarations in r_dvars.h, definitions near the top here and
    // table rows at this point, depending on the macros defined. It must stay includable more than
    // once, so an include guard in it would leave this table empty.
    const RendererDvarRow rows[] = {
#include "gfx_d3d/r_dvar_list.h"
    };

    R_RegisterSunDvars();
    // List order is execution order. Moving a step above a row it depends on would hand it a null
    // handle.
    for (const RendererDvarRow &row : rows) {
        if (row.step)
            row.step();
        else
            Dvar_RegisterRow(row.dvar);
    }
}

// Reading the flag consumes it: the first caller after a change gets true and later callers get
// false until the dvar is modified again. Two systems that both need to notice a change cannot
// each poll the same dvar through this.
bool R_CheckDvarModified(const dvar_t *dvar)
{
    if (!Dvar_GetModified(dvar))
        return false;
    Dvar_ClearModified(dvar);
    return true;
}

// Only the returned value is clamped; the dvar keeps what was set. A setting of 0.25 reads as 1
// and 8 reads as 4.
float R_GetZNear()
{
    const float value = Dvar_GetFloat(r_znear);
    if (value > 4.0f)
        return 4.0f;
    return value < 1.0f ? 1.0f : value;
}

float R_GetZNearDepthHack()
{
    const float value = Dvar_GetFloat(r_znear_depthhack);
    return value < 0.1f ? 0.1f : value;
}

// ---- pending write-back -------------------------------------------------------------------------

static bool TakePendingKind(int kind)
{
    // A slot of another kind is left as it is for the function that owns it, so the order in which
    // the appliers are called does not matter.
    if (g_pendingDvarWrite.kind != kind)
        return false;
    // Only the kind is cleared. The callers read the values after this returns, so they must
    // survive here.
    g_pendingDvarWrite.kind = R_PENDING_DVAR_NONE;
    return true;
}

// Row i of the slot goes to dvars[i], which makes the order of the caller's array the layout the
// sender has to follow. The count may not exceed R_PENDING_DVAR_VALUES.
static void SetVec4Dvars(const dvar_t *const *dvars, int count)
{
    for (int i = 0; i < count; ++i)
        Dvar_SetVec4FromVector(dvars[i], g_pendingDvarWrite.values[i]);
}

void R_ApplyPendingFogDvars()
{
    if (!TakePendingKind(R_PENDING_DVAR_FOG))
        return;
    // Row 0 holds the distances and heights, row 1 the fog colour with its opacity fourth, row 2
    // the same for the sun colour, and row 3 the sun's pitch, yaw, inner and outer values.
    const float(*v)[4] = g_pendingDvarWrite.values;
    Dvar_SetFloat(r_fogBaseDist, v[0][0]);
    Dvar_SetFloat(r_fogHalfDist, v[0][1]);
    Dvar_SetFloat(r_fogBaseHeight, v[0][2]);
    Dvar_SetFloat(r_fogHalfHeight, v[0][3]);
    Dvar_SetVec3(r_fogColor, v[1][0], v[1][1], v[1][2]);
    Dvar_SetFloat(r_fogOpacity, v[1][3]);
    Dvar_SetVec3(r_fogSunColor, v[2][0], v[2][1], v[2][2]);
    Dvar_SetFloat(r_fogSunOpacity, v[2][3]);
    Dvar_SetFloat(r_fogSunPitch, v[3][0]);
    Dvar_SetFloat(r_fogSunYaw, v[3][1]);
    Dvar_SetFloat(r_fogSunInner, v[3][2]);
    Dvar_SetFloat(r_fogSunOuter, v[3][3]);
}

void R_ApplyPendingExposureDvars()
{
    if (!TakePendingKind(R_PENDING_DVAR_EXPOSURE))
        return;
    // This family fits in the first row. Its first float acts as a switch, any nonzero value
    // turning the tweak on, and its last two are the first two components of the sun direction,
    // whose third is set to 0.
    const float *v = g_pendingDvarWrite.values[0];
    Dvar_SetBool(r_exposureTweak, v[0] != 0.0f);
    Dvar_SetFloat(r_exposureValue, v[1]);
    Dvar_SetVec3(r_lightTweakSunDirection, v[2], v[3], 0.0f);
}

void R_ApplyPendingColorLevelDvars()
{
    if (!TakePendingKind(R_PENDING_DVAR_COLOR_LEVELS))
        return;
    // vc_LIB takes row 0 and vc_YL row 8; reordering this array would send values to the wrong
    // dvars.
    const dvar_t *const dvars[] = {vc_LIB, vc_LIG, vc_LIW, vc_LOB, vc_LOW, vc_RGBH, vc_RGBL, vc_YH, vc_YL};
    SetVec4Dvars(dvars, 9);
}

void R_ApplyPendingColorRangeDvars()
{
    if (!TakePendingKind(R_PENDING_DVAR_COLOR_RANGES))
        return;
    // These fourteen use every row of the slot, vc_FBM taking row 13, so another dvar here needs a
    // larger R_PENDING_DVAR_VALUES.
    const dvar_t *const dvars[] = {vc_RS,  vc_RE,  vc_SMR, vc_SMG, vc_SMB, vc_MMR, vc_MMG,
                                   vc_MMB, vc_HMR, vc_HMG, vc_HMB, vc_FGM, vc_FSM, vc_FBM};
    SetVec4Dvars(dvars, 14);
}
