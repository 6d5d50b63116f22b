/*
 * Keeps copies of the current world's primary lights, records as bits which entities the non-sun
 * ones reach, and chooses the lights that get shadow maps in a view. R_PrimaryLightsWorldLoaded
 * must run after rgp.world changes; until then the copies count as none. In a frame,
 * R_CopyPrimaryLightsToFrame fills the front of the light list, R_AddShadowableLight appends
 * dynamic lights, and R_ChooseShadowedLights culls, scores and fades them before asking for spot
 * shadows. The cast queries then match those spot shadows against the link bits. An index below
 * the primary light count therefore means a world light, and one at or above it a dynamic light.
 */
#include "gfx_d3d/r_primarylights.h"

#include <cmath>
#include <cstring>

#include "gfx_d3d/r_bsp_load_small.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_dvars.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_services_scenepose.h"
#include "gfx_d3d/r_primary_lights.h"
#include "gfx_d3d/r_rendercmds.h"
#include "gfx_d3d/r_spotshadow.h"
#include "gfx_d3d/r_volumes.h"
#include "qcommon/com_print.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_bounds.h"
#include "universal/com_filters.h"
#include "universal/com_vector.h"

namespace {

// The fades live across frames, one history for each client view, so a light that loses its place
// can dim out instead of vanishing at once.
GfxShadowHistory s_shadowHistory[GFX_MAX_CLIENT_VIEWS];
// Indexed by primary light index, the same index the link bits and the frame's light list use.
GfxLight s_worldLights[GFX_SHADOWABLE_LIGHT_COUNT];
int s_worldLightCount;
const GfxWorld *s_worldLightsOf; // the world the copies were made for

// The copies of the current world's lights (none when another world is current).
int WorldLightCount()
{
    // Comparing the world pointer keeps lights of an earlier world from being used between a world
    // change and the next R_PrimaryLightsWorldLoaded.
    if (!rgp.world || rgp.world != s_worldLightsOf)
        return 0;
    return std::min(s_worldLightCount, static_cast<int>(rgp.world->primaryLightCount));
}

struct Candidate {
    int index;
    float score;
};

// 0 means the world has no sun. Callers start their loops at this value plus one, which skips
// light 0 and, where there is one, the sun at 1. The world must be set.
int SunIndex()
{
    const int sun = static_cast<int>(rgp.world->sunPrimaryLightIndex);
    ASSERT((rgp.world->sunPrimaryLightIndex == 1 || rgp.world->sunPrimaryLightIndex == 0));
    return sun;
}

// The number of bits in one object's row. Ten lights with the sun at 1 leave 8 (lights 2 to 9);
// without a sun they leave 9.
int NonSunLightCount()
{
    const int sun = SunIndex();
    const int count = static_cast<int>(rgp.world->primaryLightCount);
    return count > sun + 1 ? count - sun - 1 : 0;
}

// Bit 37 is bit 5 of word 1: 37 >> 5 is 1 and 37 & 31 is 5.
void SetBit(uint32_t *bits, uint32_t bit, bool value)
{
    if (value)
        bits[bit >> 5] |= 1u << (bit & 31);
    else
        bits[bit >> 5] &= ~(1u << (bit & 31));
}

bool TestBit(const uint32_t *bits, uint32_t bit)
{
    return (bits[bit >> 5] >> (bit & 31)) & 1;
}

uint32_t EntityBit(int localClientNum, int entnum, int light)
{
    const int sun = SunIndex();
    ASSERT_MSG(light > sun && light < static_cast<int>(rgp.world->primaryLightCount),
               "primaryLightIndex not in [rgp.world->sunPrimaryLightIndex + 1, rgp.world->primaryLightCount - 1]\n\t%i "
               "not in [%i, %i]",
               light, sun + 1, static_cast<int>(rgp.world->primaryLightCount) - 1);
    // Rows run by client, then entity, with one bit for each non-sun light. With 1000 entities, 10
    // lights and the sun at 1, client 1's entity 5 and light 4 give (5 + 1000) * 8 + 2 = 8042.
    // Reader and writers share this function, so a change of layout belongs here.
    return uint32_t(entnum + localClientNum * gfxCfg.entCount) * uint32_t(NonSunLightCount()) + uint32_t(light - sun - 1);
}

uint32_t DynEntBit(int dynEntId, int light)
{
    const int sun = SunIndex();
    // Callers keep the light below primaryLightCount; a larger one would land in the next object's
    // row.
    ASSERT_MSG(light > sun, "primaryLightIndex > rgp.world->sunPrimaryLightIndex\n\t%i, %i", light, sun);
    return uint32_t(dynEntId) * uint32_t(NonSunLightCount()) + uint32_t(light - sun - 1);
}

bool EntitySlotValid(int localClientNum, int entnum)
{
    // The last test bounds the combined row over clients and entities, since a valid entity number
    // with a high client number could still pass the end of the bits.
    return rgp.world && rgp.world->primaryLightEntityShadowVis && entnum >= 0 && entnum < gfxCfg.entCount &&
           localClientNum >= 0 && (entnum + localClientNum * gfxCfg.entCount) < GFX_PRIMARY_LIGHT_ENTITY_SLOTS;
}

bool DynEntSlotValid(int drawType, int dynEntId)
{
    // The unsigned cast turns a negative kind into a huge one, so one comparison covers both ends
    // before the kind is used as an index.
    return rgp.world && static_cast<unsigned>(drawType) < GFX_DYNENT_KINDS &&
           rgp.world->primaryLightDynEntShadowVis[drawType] && dynEntId >= 0 &&
           static_cast<uint32_t>(dynEntId) < rgp.world->dynEntClientCount[drawType];
}

float Reach(const GfxLight &light)
{
    // For a cone whose depth along its axis is the radius, the rim is farther from the tip: radius
    // 100 with a cosine of 0.5 reaches 200. A cosine near zero or below would blow up or flip the
    // sign, so the plain radius is used then.
    if (light.type != GFX_LIGHT_TYPE_OMNI && light.cosHalfFovOuter > 1e-6f)
        return light.radius / light.cosHalfFovOuter;
    return light.radius;
}

// Each non-sun primary light's bit of an object: set when the light reaches it.
template <typename BitOf, typename Reaches>
void SetLightBits(uint32_t *bits, BitOf bitOf, Reaches reaches)
{
    // Writes zeros as well as ones, so an object that moved can be linked again without unlinking
    // first. When the copies are not of the current world the count is 0 and the old bits stay.
    const int count = WorldLightCount();
    for (int l = SunIndex() + 1; l < count; ++l)
        SetBit(bits, bitOf(l), reaches(s_worldLights[l]));
}

void BoxCentreHalf(const float mins[3], const float maxs[3], float centre[3], float half[3])
{
    for (int k = 0; k < 3; ++k) {
        centre[k] = (mins[k] + maxs[k]) * 0.5f;
        half[k] = (maxs[k] - mins[k]) * 0.5f;
    }
}

void AddHistoryEntry(GfxShadowHistory *h, int index, float step)
{
    for (int i = 0; i < h->entryCount; ++i) {
        if (h->entries[i].lightIndex == index) {
            // Undoes the mark that R_ChooseShadowedLights put on the entry in this same pass, so
            // the next pass will not dim it.
            h->entries[i].stale = 0;
            h->entries[i].fade = std::min(h->entries[i].fade + step, 1.0f);
            return;
        }
    }
    // Entries still fading out hold their places, so with a full history a newly chosen light
    // waits until one is removed.
    if (h->entryCount < Dvar_GetInt(sm_maxLights) && h->entryCount < GFX_SHADOW_HISTORY_ENTRIES) {
        // The index is stored in one byte; the assert after it catches a light index above 255.
        h->entries[h->entryCount++] = {static_cast<uint8_t>(index), 0, step};
        ASSERT(h->entries[h->entryCount - 1].lightIndex == index);
    }
}

float LightScore(const GfxViewInfo *viewInfo, const GfxLight &light, int index)
{
    // The light picked out for the frame gets a score meant to outrank the computed ones, so it
    // takes a place whatever its distance.
    if (index == frontEndDataOut->spotShadowLightIndex)
        return 1e8f;
    float eye[3];
    // Distance is measured from a point ahead of the eye, which favours lights in front of the
    // view over those behind it.
    Vec3Mad(viewInfo->viewParms.origin, Dvar_GetFloat(sm_lightScore_eyeProjectDist), viewInfo->viewParms.axis[0], eye);
    float lightPoint[3];
    Vec3Mad(light.origin, -(Dvar_GetFloat(sm_lightScore_spotProjectFrac) * light.radius), light.dir, lightPoint);
    const float luma = 0.299f * light.color[0] + 0.587f * light.color[1] + 0.114f * light.color[2];
    // Brighter, larger and nearer lights score higher. A white light of radius 500 at distance 99
    // scores 1 * 500 / (99 + 1) = 5; the added 1 keeps the division finite at distance 0.
    return luma * light.radius / (Vec3Distance(lightPoint, eye) + 1.0f);
}

bool CastsForSpotShadows(bool dynamicIsEnough, auto &&litByPrimary)
{
    const GfxBackEndData *data = frontEndDataOut;
    if (!data || !data->spotShadowCount)
        return false;
    const int relevantPrimaryLightCount = Dvar_GetInt(sm_maxLights);
    ASSERT_MSG(relevantPrimaryLightCount + GFX_MAX_EMISSIVE_SPOT_LIGHTS >= data->spotShadowCount,
               "relevantPrimaryLightCount + GFX_MAX_EMISSIVE_SPOT_LIGHTS >= frontEndDataOut->spotShadowCount\n\t%i, %i",
               relevantPrimaryLightCount + GFX_MAX_EMISSIVE_SPOT_LIGHTS, data->spotShadowCount);
    for (int i = 0; i < data->spotShadowCount; ++i) {
        const int light = data->spotShadows[i].shadowableLightIndex;
        // Dynamic lights have no link bits, so the caller's flag decides for them; when it is
        // false the search goes on among the primary lights.
        if (!R_IsPrimaryLight(light)) {
            if (dynamicIsEnough)
                return true;
            continue;
        }
        if (light > SunIndex() && litByPrimary(light))
            return true;
    }
    return false;
}

} // namespace

const GfxShadowHistory *R_GetShadowHistory(int localClientNum)
{
    return &s_shadowHistory[localClientNum];
}

void R_ResetShadowHistory(int localClientNum)
{
    ASSERT(static_cast<unsigned>(localClientNum) < GFX_MAX_CLIENT_VIEWS);
    s_shadowHistory[localClientNum].entryCount = 0;
    // With lastTime at 0, the next choice at any other scene time runs in full and does not take
    // the view for a repeat.
    s_shadowHistory[localClientNum].lastTime = 0;
}

int R_GetPrimaryLightCount()
{
    return rgp.world ? static_cast<int>(rgp.world->primaryLightCount) : 0;
}

bool R_IsPrimaryLight(int index)
{
    return index < R_GetPrimaryLightCount();
}

bool R_IsDynamicShadowedLight(int index)
{
    return index >= R_GetPrimaryLightCount();
}

int R_AddShadowableLight(const GfxViewInfo *, const GfxLight *light)
{
    GfxBackEndData *data = frontEndDataOut;
    const int count = data->shadowableLightCount;
    if (count > GFX_SHADOWABLE_LIGHT_COUNT - 1) {
        Com_PrintError(CON_CHANNEL_GFX, "Too many total shadowable lights (%d)\n", count);
        return -1;
    }
    // Starts as visible; R_ChooseShadowedLights may clear it by distance or light volume. The
    // light is copied by value, so the caller's record need not outlive the call. The slot is
    // returned as the light's index, or -1 when the list is full.
    data->shadowableLightIsVisible[count] = 1;
    data->shadowableLights[count] = *light;
    data->shadowableLightCount = count + 1;
    return count;
}

void R_PrimaryLightsWorldLoaded()
{
    // Cleared before the early return, so unloading the world leaves no lights behind.
    s_worldLightCount = 0;
    if (!rgp.world)
        return;
    const int count = std::min(static_cast<int>(rgp.world->primaryLightCount), static_cast<int>(GFX_SHADOWABLE_LIGHT_COUNT));
    std::memset(s_worldLights, 0, sizeof(s_worldLights));
    // R_InitPrimaryLights writes a record for every primary light of the world, so it runs only
    // when they all fit the array. For a larger world the copies stay zeroed.
    if (count > 0 && static_cast<int>(rgp.world->primaryLightCount) <= GFX_SHADOWABLE_LIGHT_COUNT)
        R_InitPrimaryLights(s_worldLights);
    s_worldLightCount = count;
    s_worldLightsOf = rgp.world;
    // History entries name lights by index, which would point at unrelated lights in the new
    // world.
    for (int lc = 0; lc < GFX_MAX_CLIENT_VIEWS; ++lc)
        R_ResetShadowHistory(lc);
}

const GfxLight *R_GetWorldPrimaryLight(int index)
{
    return index >= 0 && index < WorldLightCount() ? &s_worldLights[index] : nullptr;
}

void R_CopyPrimaryLightsToFrame()
{
    GfxBackEndData *data = frontEndDataOut;
    const int count = WorldLightCount();
    std::memcpy(data->shadowableLights, s_worldLights, sizeof(GfxLight) * size_t(count));
    // Sets the count instead of adding to it, so this must come before the frame's
    // R_AddShadowableLight calls or their lights are lost. Copying to the front keeps frame
    // indices equal to primary light indices.
    data->shadowableLightCount = count;
}

void R_ChooseShadowedLights(const GfxViewInfo *viewInfo)
{
    R_ChooseShadowedLights(frontEndDataOut->shadowableLightIsVisible, viewInfo);
}

// The caller's visible flags are changed in place: the sun setting, cull distances and light
// volumes all write to them. The array needs an entry for each light in the frame's list.
void R_ChooseShadowedLights(uint8_t *visible, const GfxViewInfo *viewInfo)
{
    const PixNamedEventScope event("R_ChooseShadowedLights");
    GfxBackEndData *data = frontEndDataOut;
    GfxShadowHistory *h = &s_shadowHistory[viewInfo->localClientNum];
    const int sun = SunIndex();
    // The sun shadows only while sun shadows are on; it may be made to shadow whatever the
    // surfaces saw.
    if (sun && rgp.world->sunLight) {
        if (!Dvar_GetBool(sm_sunEnable))
            visible[sun] = 0;
        else if (Dvar_GetBool(sm_sunAlwaysCastsShadow))
            visible[sun] = 1;
    }
    const int delta = viewInfo->sceneTime - h->lastTime;
    // A view drawn again at the same scene time must not age the fades twice, so the history is
    // reused as it stands. The sun is not in the history and has its flag set here instead.
    if (delta == 0) {
        if (sun && visible[sun])
            data->shadowableLightHasShadowMap[sun] = 1;
    } else {
        ASSERT((data->shadowableLightCount >= R_GetPrimaryLightCount()));
        const float *eye = viewInfo->viewParms.origin;
        for (int i = 0; i < data->shadowableLightCount; ++i) {
            const GfxLight &light = data->shadowableLights[i];
            // Directional lights and type 6 skip the distance and volume tests below.
            if (!visible[i] || light.type == GFX_LIGHT_TYPE_DIR || light.type == 6)
                continue;
            const float cull = static_cast<float>(light.cullDist);
            if (Vec3DistanceSq(eye, light.origin) > cull * cull)
                visible[i] = 0;
            else if (light.lightVolumeIndex && !R_IsPointInLightVolume(eye, light.lightVolumeIndex - 1))
                visible[i] = 0;
        }
        h->lastTime = viewInfo->sceneTime;
        // A scene clock that went back (a film rewound) fades by the time between, not against it.
        const float fadeTime = std::max(Dvar_GetFloat(sm_spotShadowFadeTime), 0.01f);
        // The scene time is in milliseconds and the fade time in seconds: 50 ms at a fade time of
        // 0.5 gives 0.001 / 0.5 * 50 = 0.1, so ten such passes make a full fade. The floor on the
        // fade time avoids dividing by zero.
        const float step = std::min(0.001f / fadeTime * std::fabs(float(delta)), 1.0f);
        // An entry is first marked stale and dims from the following pass on unless
        // AddHistoryEntry clears the mark. Removal moves the last entry into the gap, so e stays
        // put to let that entry be handled too.
        for (int e = 0; e < h->entryCount;) {
            ASSERT((h->entries[e].fade > 0.0f));
            if (!h->entries[e].stale) {
                h->entries[e].stale = 1;
                ++e;
                continue;
            }
            h->entries[e].fade -= step;
            if (h->entries[e].fade < 0.01f) {
                h->entries[e] = h->entries[--h->entryCount];
                continue;
            }
            ++e;
        }
        const int maxLights = Dvar_GetInt(sm_maxLights);
        Candidate list[GFX_SHADOW_HISTORY_ENTRIES + 1];
        int length = 0;
        for (int i = 0; i < data->shadowableLightCount; ++i) {
            if (!visible[i] || i == 0)
                continue;
            if (i == sun) {
                data->shadowableLightHasShadowMap[sun] = 1;
                continue;
            }
            const GfxLight &light = data->shadowableLights[i];
            if (!light.canUseShadowMap || !Dvar_GetBool(sm_spotEnable))
                continue;
            const float score = LightScore(viewInfo, light, i);
            int at = 0;
            // Keeps the list sorted from high to low, with the earlier light first on a tie. With
            // four places holding 9, 7, 5, 3, a score of 6 goes in at 2, the 5 moves to 3 and the
            // 3 drops out.
            while (at < length && list[at].score >= score)
                ++at;
            if (at >= maxLights)
                continue;
            for (int k = std::min(length, maxLights - 1); k > at; --k)
                list[k] = list[k - 1];
            list[at] = {i, score};
            length = std::min(length + 1, maxLights);
        }
        // Runs after the aging loop so that chosen lights lose their stale mark, and goes best
        // first so that scarce free places go to the highest scores.
        for (int c = 0; c < length; ++c)
            AddHistoryEntry(h, list[c].index, step);
    }
    // The frame must hold no spot shadows yet, so this has to run before anything else adds them.
    ASSERT_MSG((data->spotShadowCount) == (0), "frontEndDataOut->spotShadowCount == 0\n\t%i, %i", data->spotShadowCount, 0);
    // Walks the history and not the new list, so lights on their way out still get shadows at
    // their lowered fade.
    for (int e = 0; e < h->entryCount; ++e) {
        const PixNamedEventScope entryEvent("R_AddShadowsForLight");
        const int index = h->entries[e].lightIndex;
        // An entry kept from an earlier frame may name a dynamic light that this frame's shorter
        // list no longer has.
        if (index < data->shadowableLightCount &&
            R_AddSpotShadowsForLight(viewInfo, &data->shadowableLights[index], index, h->entryCount, h->entries[e].fade))
            data->shadowableLightHasShadowMap[index] = 1;
    }
}

void R_LinkEntityPrimaryLights(int localClientNum, int entnum, const float origin[3], float radius)
{
    if (!EntitySlotValid(localClientNum, entnum))
        return;
    SetLightBits(
        rgp.world->primaryLightEntityShadowVis, [&](int l) { return EntityBit(localClientNum, entnum, l); },
        [&](const GfxLight &light) {
            const float reach = Reach(light) + radius;
            // Strict, so a sphere that just touches the reach is not lit: reach 200 and radius 30
            // light a centre 229 away but not one at 230. Written as a negated greater-than, it
            // also turns a NaN distance into not lit.
            if (!(reach * reach > Vec3DistanceSq(light.origin, origin)))
                return false;
            // A negative cosine means a cone wider than a half space; the cone test is skipped and
            // distance alone decides.
            return light.type == GFX_LIGHT_TYPE_OMNI || light.cosHalfFovExpanded < 0.0f ||
                   !CullSphereFromCone(light.origin, light.dir, light.cosHalfFovExpanded, origin, radius);
        });
}

void R_LinkBModelEntityPrimaryLights(int localClientNum, int entnum, const float mins[3], const float maxs[3])
{
    if (!EntitySlotValid(localClientNum, entnum))
        return;
    float centre[3];
    float half[3];
    BoxCentreHalf(mins, maxs, centre, half);
    SetLightBits(
        rgp.world->primaryLightEntityShadowVis, [&](int l) { return EntityBit(localClientNum, entnum, l); },
        [&](const GfxLight &light) {
            const float reach = Reach(light);
            // Measures to the nearest point of the box, so a long brush model is lit when any part
            // of it comes within reach, however far its centre is.
            if (!(R_PointBoxDistanceSq(light.origin, mins, maxs) < reach * reach))
                return false;
            return light.type == GFX_LIGHT_TYPE_OMNI || light.cosHalfFovExpanded < 0.0f ||
                   !CullBoxFromCone(light.origin, light.dir, light.cosHalfFovExpanded, centre, half);
        });
}

void R_LinkDynEntPrimaryLights(int drawType, int dynEntId, const float mins[3], const float maxs[3])
{
    if (!DynEntSlotValid(drawType, dynEntId))
        return;
    float centre[3];
    float half[3];
    BoxCentreHalf(mins, maxs, centre, half);
    // Dynamic entities have one row for all clients, in a separate bit array for each draw kind.
    SetLightBits(
        rgp.world->primaryLightDynEntShadowVis[drawType], [&](int l) { return DynEntBit(dynEntId, l); },
        [&](const GfxLight &light) {
            const bool omni = light.type == GFX_LIGHT_TYPE_OMNI;
            const float reach = omni ? light.radius : light.radius / light.cosHalfFovOuter;
            // Tests cone and reach together for a narrow enough spot; omni lights and spots with a
            // negative expanded cosine fall through to the sphere test.
            if (!omni && light.cosHalfFovExpanded >= 0.0f)
                return !CullBoxFromConicSectionOfSphere(light.origin, light.dir, light.cosHalfFovExpanded, reach,
                                                        centre, half);
            return !CullBoxFromSphere(light.origin, reach, centre, half);
        });
}

void R_UnlinkEntityPrimaryLights(int localClientNum, int entnum)
{
    if (!EntitySlotValid(localClientNum, entnum))
        return;
    // Loops over the world's own count, not WorldLightCount, so the bits are cleared even while
    // the light copies are not current.
    for (int l = SunIndex() + 1; l < static_cast<int>(rgp.world->primaryLightCount); ++l)
        SetBit(rgp.world->primaryLightEntityShadowVis, EntityBit(localClientNum, entnum, l), false);
}

void R_UnlinkDynEntPrimaryLights(int drawType, int dynEntId)
{
    if (!DynEntSlotValid(drawType, dynEntId))
        return;
    for (int l = SunIndex() + 1; l < static_cast<int>(rgp.world->primaryLightCount); ++l)
        SetBit(rgp.world->primaryLightDynEntShadowVis[drawType], DynEntBit(dynEntId, l), false);
}

bool R_IsEntityLitByPrimaryLight(int localClientNum, int entnum, int light)
{
    // Light 0 and the sun have no bit, so they answer false here before EntityBit could assert on
    // them.
    if (!EntitySlotValid(localClientNum, entnum) || light <= SunIndex() ||
        light >= static_cast<int>(rgp.world->primaryLightCount))
        return false;
    return TestBit(rgp.world->primaryLightEntityShadowVis, EntityBit(localClientNum, entnum, light));
}

bool R_IsDynEntLitByPrimaryLight(int drawType, int dynEntId, int light)
{
    if (!DynEntSlotValid(drawType, dynEntId) || light <= SunIndex() ||
        light >= static_cast<int>(rgp.world->primaryLightCount))
        return false;
    return TestBit(rgp.world->primaryLightDynEntShadowVis[drawType], DynEntBit(dynEntId, light));
}

bool R_EntityCastsSpotShadow(const GfxViewInfo *viewInfo, int entnum)
{
    // Any dynamic light with a spot shadow makes the entity a caster, without a test of whether
    // the light reaches it.
    return CastsForSpotShadows(true, [&](int light) {
        return R_IsEntityLitByPrimaryLight(viewInfo->localClientNum, entnum, light);
    });
}

bool R_DynEntCastsSpotShadow(const GfxViewInfo *, int dynEntId, int drawType)
{
    // The kind is used as an index at once, so the caller must pass a valid one with a world
    // loaded. An id out of range, negative ones included through the cast, does not cast for
    // dynamic lights, and the bit lookup refuses it for primary ones.
    const bool inWorld = static_cast<uint32_t>(dynEntId) < rgp.world->dynEntClientCount[drawType];
    return CastsForSpotShadows(inWorld, [&](int light) { return R_IsDynEntLitByPrimaryLight(drawType, dynEntId, light); });
}
