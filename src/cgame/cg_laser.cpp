#include "cgame/cg_laser.h"

#include <cfloat>
#include <cmath>

#include "EffectsCore/fx_beam.h"
#include "EffectsCore/fx_sprite.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_media.h"
#include "cgame/cg_pose.h"
#include "cgame/cg_bullet_aim.h"
#include "cgame/cg_view_queries.h"
#include "cgame/cg_trace.h"
#include "qcommon/com_dobj.h"
#include "clientscript/scr_stringlist.h"
#include "qcommon/com_print.h"
#include "qcommon/common.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"

namespace {

constexpr int kContentMask = 0x280f823;
constexpr int kBodySurfaceFlags = 0x200c000;
constexpr int kFirstNonPlayer = 18;
constexpr int kLaserMaterial = 4;
constexpr int kLaserViewModelMaterial = 5;
constexpr int kLaserLightMaterial = 6;

struct LaserTrace {
    bool valid;
    int entnum;
    int lastFrame;
    TraceResults trace;
};

LaserTrace s_traces[CG_LASER_TRACE_SLOTS];
int s_traceCount;
int s_tracesRun;

const dvar_t *laserForceOn;
const dvar_t *laserRange;
const dvar_t *laserRangePlayer;
const dvar_t *laserLightRangePlayer;
const dvar_t *laserRadius;
const dvar_t *laserFadeADS;
const dvar_t *laserLightBodyTweak;
const dvar_t *laserLightRadius;
const dvar_t *laserLightBeginOffset;
const dvar_t *laserLightEndOffset;
const dvar_t *laserEndOffset;
const dvar_t *laserFlarePct;
const dvar_t *laserDebug;

uint8_t ColorByte(float value)
{
    if (!(value > 0.0f))
        return 0;
    return value >= 255.0f ? 255 : static_cast<uint8_t>(value);
}

float Flare(const vec3_t viewOrigin, const vec3_t end)
{
    return CG_DvarFloatOr(laserFlarePct, 0.25f) * Vec3Distance(viewOrigin, end) * 0.01f + 1.0f;
}

void QueueBeam(bool viewModel, const vec3_t start, const vec3_t end, float fraction, float fade, float radius,
               float flare)
{
    FxBeam beam{};
    beam.type = 2;
    beam.surfFlag = viewModel ? 1 : 0;
    beam.region = viewModel ? 15 : 0;
    Vec3Copy(start, beam.begin);
    Vec3Copy(end, beam.end);
    const uint8_t c = ColorByte(fade * 255.0f);
    for (int i = 0; i < 4; ++i)
        beam.colors[0][i] = c;
    beam.colors[1][0] = beam.colors[1][1] = beam.colors[1][2] = c;
    beam.colors[1][3] = ColorByte((1.0f - fraction) * fade * 255.0f * fade);
    beam.radius = radius;
    beam.material = cgMedia.worldMaterials[viewModel ? kLaserViewModelMaterial : kLaserMaterial];
    beam.segmentCount = 1;
    beam.param0.value = radius * flare;
    FX_Beam_Add(&beam);
}

// The slot of the entity's trace, taking a free or the least recently used one; true when it
// must be traced now.
LaserTrace *TraceSlot(int entnum, int frame, bool *traceNow)
{
    LaserTrace *slot = nullptr;
    for (int i = 0; i < s_traceCount; ++i) {
        if (s_traces[i].entnum == entnum) {
            slot = &s_traces[i];
            break;
        }
    }
    if (!slot) {
        if (s_traceCount < CG_LASER_TRACE_SLOTS) {
            slot = &s_traces[s_traceCount++];
        } else {
            slot = &s_traces[0];
            for (int i = 1; i < CG_LASER_TRACE_SLOTS; ++i) {
                if (s_traces[i].lastFrame < slot->lastFrame)
                    slot = &s_traces[i];
            }
        }
        slot->valid = false;
        slot->entnum = entnum;
    }
    slot->lastFrame = frame;
    *traceNow = !slot->valid || ((entnum + frame) & 3) == 3;
    return slot;
}

void Trace(TraceResults *results, int entnum, const vec3_t start, const vec3_t end)
{
    ++s_tracesRun;
    if (entnum >= kFirstNonPlayer) {
        const vec3_t zero = {};
        CG_TraceCapsule(results, start, zero, zero, end, entnum, kContentMask);
    } else {
        CG_TracePoint(nullptr, start, end, results, entnum, kContentMask, false, false, false);
    }
}

void DrawBeam(int localClientNum, int entnum, const vec3_t start, const vec3_t forward, const vec3_t viewOrigin,
              int owner, bool withLight, bool worldStyle, float fade)
{
    (void)localClientNum;
    ASSERT(owner == LASER_OWNER_NON_PLAYER || owner == LASER_OWNER_PLAYER);
    const bool player = owner == LASER_OWNER_PLAYER;
    const float range = player ? CG_DvarFloatOr(laserRangePlayer, 2000.0f) : CG_DvarFloatOr(laserRange, 1500.0f);
    vec3_t end;
    Vec3Mad(start, range, forward, end);
    bool traceNow = false;
    LaserTrace *slot = TraceSlot(entnum, com_frameNumber, &traceNow);
    if (traceNow) {
        Trace(&slot->trace, entnum, start, end);
        slot->valid = true;
    }
    const TraceResults &trace = slot->trace;
    if (trace.startsolid)
        return;
    const float length = trace.fraction * range;
    vec3_t beamEnd;
    Vec3Mad(start, length - CG_DvarFloatOr(laserEndOffset, -2.0f), forward, beamEnd);
    const bool viewModelStyle = player && !worldStyle;
    const float flare = Flare(viewOrigin, beamEnd);
    const float radius = CG_DvarFloatOr(laserRadius, 0.35f);
    QueueBeam(viewModelStyle, start, beamEnd, trace.fraction, fade, radius, flare);

    const dvar_t *laserLight = CG_FindDvar("cg_laserLight");
    if (!withLight || !laserLight || !Dvar_GetBool(laserLight))
        return;
    float lightLength = length;
    int sflags = trace.sflags;
    const float lightRange = CG_DvarFloatOr(laserLightRangePlayer, 2000.0f);
    if (trace.fraction == 1.0f && CG_DvarFloatOr(laserRangePlayer, 2000.0f) < lightRange) {
        TraceResults far{};
        vec3_t farEnd;
        Vec3Mad(start, lightRange, forward, farEnd);
        Trace(&far, entnum, start, farEnd);
        lightLength = lightRange * far.fraction;
        sflags = far.sflags;
    }
    float begin = CG_DvarFloatOr(laserLightBeginOffset, 10.0f);
    lightLength -= CG_DvarFloatOr(laserLightEndOffset, -1.0f);
    if (sflags & kBodySurfaceFlags)
        lightLength += CG_DvarFloatOr(laserLightBodyTweak, 15.0f);
    if (lightLength - begin < 4.0f) {
        const float mid = (lightLength + begin) * 0.5f;
        begin = mid - 2.0f;
        lightLength = mid + 2.0f;
    }
    FxPostLight light{};
    Vec3Mad(start, begin, forward, light.begin);
    Vec3Mad(start, lightLength, forward, light.end);
    light.radius = CG_DvarFloatOr(laserLightRadius, 0.45f) * flare;
    const uint8_t c = ColorByte(fade * 255.0f);
    for (int i = 0; i < 4; ++i)
        light.color[i] = c;
    light.material = cgMedia.worldMaterials[kLaserLightMaterial];
    FX_AddPostLight(&light);
}

struct LaserList {
    uint16_t entityNums[CG_MAX_QUEUED_LASERS];
    int count;
};

LaserList s_queuedLasers;

} // namespace

void CG_RegisterLaserDvars()
{
    laserForceOn = Dvar_RegisterBool("laserForceOn", false, 0x80,
                                     "Force laser sights on in all possible places (for debug purposes).");
    laserRange = Dvar_RegisterFloat("laserRange", 1500.0f, 1.0f, FLT_MAX, 0x1080, "The maximum range of a laser beam");
    laserRangePlayer = Dvar_RegisterFloat("laserRangePlayer", 2000.0f, 1.0f, FLT_MAX, 0x1080,
                                          "The maximum range of the player's laser beam");
    laserLightRangePlayer =
        Dvar_RegisterFloat("laserLightRangePlayer", 2000.0f, 1.0f, FLT_MAX, 0x1080,
                           "The maximum range of the player's laser light (is less than laserRangePlayer then not used)");
    laserRadius = Dvar_RegisterFloat("laserRadius", 0.35f, 0.001f, FLT_MAX, 0x1080, "The size (radius) of a laser beam");
    laserFadeADS = Dvar_RegisterBool("laserFadeADS", true, 0x1,
                                     "Whether to draw the light emitted from a laser (not the laser itself)");
    Dvar_RegisterBool("laserLightWithoutNightvision", false, 0x1,
                      "Whether to draw the light emitted from a laser (not the laser itself) when nightvision is "
                      "off. Player always gets light.");
    laserLightBodyTweak =
        Dvar_RegisterFloat("laserLightBodyTweak", 15.0f, -FLT_MAX, FLT_MAX, 0x80,
                           "Amount to add to length of beam for light when laser hits a body (for hitboxes).");
    laserLightRadius = Dvar_RegisterFloat("laserLightRadius", 0.45f, 0.001f, FLT_MAX, 0x1080,
                                          "The radius of the light at the far end of a laser beam");
    laserLightBeginOffset =
        Dvar_RegisterFloat("laserLightBeginOffset", 10.0f, -FLT_MAX, FLT_MAX, 0x1080,
                           "How far from the true beginning of the beam the light at the beginning is.");
    laserLightEndOffset = Dvar_RegisterFloat("laserLightEndOffset", -1.0f, -FLT_MAX, FLT_MAX, 0x1080,
                                             "How far from the true end of the beam the light at the end is.");
    laserEndOffset = Dvar_RegisterFloat("laserEndOffset", -2.0f, -FLT_MAX, FLT_MAX, 0x1080,
                                        "How far from the point of collision the end of the beam is.");
    laserFlarePct = Dvar_RegisterFloat("laserFlarePct", 0.25f, 0.0f, FLT_MAX, 0x1080,
                                       "Percentage laser widens over distance from viewer.");
    laserDebug = Dvar_RegisterBool("laserDebug", false, 0x80, "Enables the display of various debug info.");
    Dvar_RegisterFloat("laserRange_alt", 5000.0f, 1.0f, FLT_MAX, 0x1080, "The maximum range of a laser beam");
    Dvar_RegisterFloat("laserRadius_alt", 30.0f, 0.001f, FLT_MAX, 0x1080, "The size (radius) of a laser beam");
    Dvar_RegisterFloat("laserLightRadius_alt", 100.0f, 0.001f, FLT_MAX, 0x1080,
                       "The radius of the light at the far end of a laser beam");
    Dvar_RegisterFloat("laserFlarePct_alt", 0.0f, 0.0f, FLT_MAX, 0x1080,
                       "Percentage laser widens over distance from viewer.");
    Dvar_RegisterFloat("laserAlpha", 0.75f, 0.0f, 1.0f, 0x1000, "Laser Beam Alpha.");
}

bool CG_LaserForceOn()
{
    return Dvar_GetBoolOr(laserForceOn, false);
}

void CG_ClearLaserTraceCache()
{
    s_traceCount = 0;
    for (LaserTrace &slot : s_traces)
        slot = LaserTrace{};
}

void CG_LaserDraw(int localClientNum, Weapon weapon, const centity_t *cent, DObj *obj, const ClientEntityPose *pose,
                  const vec3_t viewOrigin, int laserOwner, bool withLight)
{
    (void)weapon;
    ASSERT(cent);
    const PixNamedEventScope profile("CG_LaserDraw");
    if (CG_IsEmpActive(localClientNum) || !obj || !pose)
        return;
    vec3_t axis[3];
    vec3_t origin;
    const unsigned int laserTag = SL_FindString("tag_laser");
    const unsigned int flashTag = SL_FindString("tag_flash");
    if (!(laserTag && CG_DObjGetWorldTagMatrix(pose, obj, laserTag, axis, origin)) &&
        !(flashTag && CG_DObjGetWorldTagMatrix(pose, obj, flashTag, axis, origin))) {
        if (Dvar_GetBoolOr(laserDebug, false))
            Com_Printf(CON_CHANNEL_CLIENT, "Can't draw laser from ent #%i.  No \"TAG_FLASH\" or \"TAG_LASER\".\n",
                       cent->nextState.number);
        return;
    }
    float fade = 1.0f;
    if (Dvar_GetBoolOr(laserFadeADS, true)) {
        const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
        fade = 1.0f - (cgameGlob ? cgameGlob->predictedPlayerState.fWeaponPosFrac : 0.0f);
    }
    // No attachment carries a laser offset, so the player's laser keeps the view-model style.
    DrawBeam(localClientNum, cent->nextState.number, origin, axis[0], viewOrigin, laserOwner, withLight, false, fade);
}

void CG_ResetIndicatorLists()
{
    s_queuedLasers.count = 0;
}

void CG_QueueLaser(int entityNum)
{
    if (s_queuedLasers.count < CG_MAX_QUEUED_LASERS && entityNum >= 0 && entityNum < CG_MAX_ENTITIES)
        s_queuedLasers.entityNums[s_queuedLasers.count++] = static_cast<uint16_t>(entityNum);
}

int CG_GetQueuedLasers(const uint16_t **entityNums)
{
    *entityNums = s_queuedLasers.entityNums;
    return s_queuedLasers.count;
}

void CG_DrawQueuedLasers(int localClientNum)
{
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    ASSERT(cgameGlob);
    for (int i = 0; i < s_queuedLasers.count; ++i) {
        const int entityNum = s_queuedLasers.entityNums[i];
        if (entityNum == localClientNum)
            continue;
        centity_t *cent = CG_GetEntity(localClientNum, entityNum);
        CG_LaserDraw(localClientNum, Weapon{0}, cent, Com_GetClientDObj(entityNum, localClientNum), &cent->pose,
                     cgameGlob->refdef.vieworg, LASER_OWNER_NON_PLAYER, true);
    }
}

void CG_LaserDrawBeam(const vec3_t viewOrigin, const vec3_t start, const vec3_t end, float fraction, float fade,
                      float radius)
{
    QueueBeam(false, start, end, fraction, fade, radius, Flare(viewOrigin, end));
}

int CG_GetLaserTraceCount()
{
    return s_tracesRun;
}

bool CG_LaserTraceCached(int entnum)
{
    for (int i = 0; i < s_traceCount; ++i) {
        if (s_traces[i].entnum == entnum)
            return true;
    }
    return false;
}
