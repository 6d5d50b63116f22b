/*
 * Turns a live effect element into something the renderer can show: it works out the element's
 * state at the draw time, drops it if faded or outside the view, and writes a quad, particle
 * cloud, model or light. Sprites and clouds take two steps, FX_SetupAndCullElem filling an
 * FxElemDrawState and FX_DrawElemGeometry later writing it into vertices, indices or a cloud slot
 * reserved beforehand. Models and lights pass through FX_DrawElement in one call. A table indexed
 * by element type supplies the cull and draw handlers for both paths. The FxDrawState handed along
 * needs its camera, time and effect before an element is set up. Random choices are recomputed
 * from the element's seed, so separate stages agree on them without storing them.
 */
#include "EffectsCore/fx_draw_elem.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <thread>

#include "EffectsCore/fx_elem_spawn.h"
#include "EffectsCore/fx_placement.h"
#include "EffectsCore/fx_random.h"
#include "cgame_mp/cg_submit_frame_mp.h"
#include "gfx_d3d/r_dvars.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_pack.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"

namespace {

// Elements whose fades leave this little are not drawn.
constexpr float kMinDrawnFade = 4.0f / 255.0f;

// Row r of the result is row r of a, expressed through the rows of b. The output is written while
// the inputs are still being read, so out must not be a or b.
void AxisMultiply(const float a[3][3], const float b[3][3], float out[3][3])
{
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
    }
}

// The amplitude colour is the other end of the random range, not an offset: base 100, amplitude
// 200 and r 0.5 give 150. That value is taken from two neighbouring samples and blended by the
// fractions, so the sample after sampleRead must exist.
float LerpChannel(const FxElemDrawState *state, float r, int channel)
{
    const FxElemVisStateSample *s0 = state->sampleRead;
    const FxElemVisStateSample *s1 = s0 + 1;
    const auto lerp = [r, channel](const FxElemVisStateSample *s) {
        const float base = static_cast<float>(s->base.color[channel]);
        return base + (static_cast<float>(s->amplitude.color[channel]) - base) * r;
    };
    return state->sampleInvFrac * lerp(s0) + state->sampleFrac * lerp(s1);
}

// Gives 1 up to range.base, then falls in a straight line to 0 at base + amplitude. With base 100
// and amplitude 50, a distance of 125 gives 0.5. A zero amplitude means no fade, which also avoids
// the division.
float FadeAcross(const FxFloatRange &range, float dist)
{
    if (range.amplitude == 0.0f)
        return 1.0f;
    if (dist < range.base)
        return 1.0f;
    const float f = 1.0f - (dist - range.base) / range.amplitude;
    return f > 0.0f ? f : 0.0f;
}

// Going by the arithmetic, fadeInRange makes the element vanish as the distance grows and
// fadeOutRange makes it appear. The smaller of the two factors wins. With neither range in use the
// square root is skipped.
float DistanceFade(const FxElemDef *elemDef, const float origin[3], const FxCamera *camera)
{
    if (elemDef->fadeInRange.amplitude == 0.0f && elemDef->fadeOutRange.amplitude == 0.0f)
        return 1.0f;
    const float dist = std::sqrt(Vec3DistanceSq(origin, camera->origin));
    const float fadeIn = FadeAcross(elemDef->fadeInRange, dist);
    // The zero amplitude needs its own test here: FadeAcross would return 1 for it, and the
    // inversion would hide the element at every distance.
    const float fadeOut = elemDef->fadeOutRange.amplitude == 0.0f ? 1.0f : 1.0f - FadeAcross(elemDef->fadeOutRange, dist);
    return std::min(fadeIn, fadeOut);
}

// ---- Orientation by type ----

struct FxQuadAxes {
    float normal[3];
    float left[3];
    float up[3];
};

// Viewpoint-aligned quads turn towards the camera's position, so their normal depends on where the
// element is; the others share the reversed view direction. With world up, the up axis is fixed to
// z and left is the horizontal perpendicular of the normal.
void BillboardAxes(const FxDrawState *draw, const FxElemDrawState *state, FxQuadAxes *axes)
{
    const FxCamera *camera = draw->camera;
    const uint32_t flags = draw->elemDef->flags;
    const bool worldUp = flags & FX_ELEM_USE_WORLD_UP;
    if (flags & FX_ELEM_ALIGN_VIEWPOINT) {
        Vec3Sub(camera->origin, state->origin, axes->normal);
        Vec3Normalize(axes->normal);
        if (worldUp) {
            Vec3Set(axes->left, -axes->normal[1], axes->normal[0], 0.0f);
            Vec3Normalize(axes->left);
            Vec3Set(axes->up, 0.0f, 0.0f, 1.0f);
        } else {
            Vec3Cross(camera->axis[2], axes->normal, axes->left);
            Vec3Normalize(axes->left);
            Vec3Copy(camera->axis[2], axes->up);
        }
        return;
    }
    Vec3Negate(camera->axis[0], axes->normal);
    if (worldUp) {
        Vec3Set(axes->left, camera->axis[0][1], -camera->axis[0][0], 0.0f);
        Vec3Normalize(axes->left);
        Vec3Set(axes->up, 0.0f, 0.0f, 1.0f);
    } else {
        // The quad faces back at the camera, so its left is the reverse of the camera's second
        // axis. This agrees with the cross product of the viewpoint-aligned case.
        Vec3Negate(camera->axis[1], axes->left);
        Vec3Copy(camera->axis[2], axes->up);
    }
}

// Tails and lines: the unit velocity, and the quad's centre behind (tails) or ahead of (lines)
// the element.
void SegmentDirection(const FxDrawState *draw, const FxElemDrawState *state, float dir[3])
{
    FX_GetVelocityAtTime(draw->elemDef, state->randomSeed, state->msecLifeSpan, state->msecElapsed, &state->orient,
                         draw->elem->baseVel, dir);
    Vec3Normalize(dir);
}

// Gives the far end of the quad, while the element's origin is the near end. The quad reaches
// size[1] to both sides of a centre that DrawSegment moves by size[1], hence the factor of two: a
// line with size[1] 8 has its centre 8 ahead and its end 16 ahead.
void SegmentEnd(const FxDrawState *draw, const FxElemDrawState *state, const float dir[3], float end[3])
{
    const float sign = draw->elemDef->elemType == FX_ELEM_TYPE_TAIL ? -2.0f : 2.0f;
    Vec3Mad(state->origin, sign * state->size[1], dir, end);
}

// ---- Cull handlers ----

int CullPlaneCount(const FxDrawState *draw)
{
    // Elements that draw past the fog are tested against the first five planes, so a later plane
    // cannot reject them.
    return (draw->elemDef->flags & FX_ELEM_DRAW_PAST_FOG) ? 5 : draw->camera->frustumPlaneCount;
}

// Culling stays on while the dvar is not registered; it takes an existing dvar that reads false to
// switch it off.
bool CullingOff() { return fx_cull_elem_draw && !Dvar_GetBool(fx_cull_elem_draw); }

bool CullSphereAt(const FxDrawState *draw, const float centre[3], float radius)
{
    if (CullingOff())
        return false;
    return FX_CullSphere(draw->camera, CullPlaneCount(draw), centre, radius);
}

// Handlers of this kind return true when the element is to be dropped.
bool CullSprite(FxDrawState *draw, const FxElemDrawState *state)
{
    float radius = std::max(state->size[0], state->size[1]);
    if (draw->elemDef->flags & FX_ELEM_USE_BILLBOARD_PIVOT) {
        // The pivot shifts the quad's centre by a along one side and b along the other. The larger
        // plus half the smaller is never less than the length of that shift and needs no square
        // root: 4 and 3 give 5.5, where the exact length is 5.
        const float a = std::fabs(draw->elemDef->billboardPivot[0]) * state->size[0];
        const float b = std::fabs(draw->elemDef->billboardPivot[1]) * state->size[1];
        radius += 0.5f * std::min(a, b) + std::max(a, b);
    }
    return CullSphereAt(draw, state->origin, radius);
}

// Treats the quad as a line from the element to its far end, thickened by size[0]. It is dropped
// when both ends lie beyond the same plane by at least that thickness. Ends that are outside
// different planes keep it, as the middle may still cross the view.
bool CullSegment(FxDrawState *draw, const FxElemDrawState *state)
{
    if (CullingOff())
        return false;
    float dir[3];
    float end[3];
    SegmentDirection(draw, state, dir);
    SegmentEnd(draw, state, dir, end);
    const FxCamera *camera = draw->camera;
    // No more than six planes are read from the camera, whatever its count says.
    const int planes = std::min(CullPlaneCount(draw), 6);
    for (int p = 0; p < planes; ++p) {
        const float *plane = camera->frustum[p];
        if (Vec3Dot(state->origin, plane) - plane[3] <= -state->size[0] &&
            Vec3Dot(end, plane) - plane[3] <= -state->size[0])
            return true;
    }
    return false;
}

// The value depends on the seed and the sample fractions, so the cull and draw handlers get the
// same scale when they ask for it separately.
float ElemScale(const FxElemDrawState *state)
{
    const FxElemVisStateSample *s0 = state->sampleRead;
    return FX_RandomLerpSamples(state->randomSeed, FXRAND_SCALE, s0, s0 + 1, FX_VIS_FIELD_SCALE, state->sampleInvFrac,
                                state->sampleFrac);
}

bool CullCloud(FxDrawState *draw, const FxElemDrawState *state)
{
    // Clouds are drawn unless the dvar exists and is off.
    if (fx_drawClouds && !Dvar_GetBool(fx_drawClouds))
        return true;
    const float scale = ElemScale(state);
    if (scale == 0.0f)
        return true;
    // The scale is added to the larger cloud radius to widen the tested sphere, which is also why
    // the scale is worked out before the cull.
    return CullSphereAt(draw, state->origin, std::max(state->size[0], state->size[1]) + scale);
}

bool CullLight(FxDrawState *draw, const FxElemDrawState *state)
{
    // size[0] is the radius that the light handlers pass to the scene, so the tested sphere is the
    // light's reach.
    return CullSphereAt(draw, state->origin, state->size[0]);
}

// ---- Draw handlers ----

void DrawSpriteQuad(FxDrawState *draw, const FxElemDrawState *state, const FxQuadAxes &axes)
{
    FX_WriteElemQuad(draw, state, axes.normal, axes.left, axes.up);
}

void DrawBillboard(FxDrawState *draw, const FxElemDrawState *state)
{
    FxQuadAxes axes;
    BillboardAxes(draw, state, &axes);
    DrawSpriteQuad(draw, state, axes);
}

// Uses the orientation found during setup as it stands: row 0 is the normal, row 1 left and row 2
// up. Any spin of the element is added later, in FX_WriteElemQuad.
void DrawOriented(FxDrawState *draw, const FxElemDrawState *state)
{
    FX_WriteElemQuad(draw, state, state->orient.axis[0], state->orient.axis[1], state->orient.axis[2]);
}

void DrawRotated(FxDrawState *draw, const FxElemDrawState *state)
{
    float axis[3][3];
    // The axis is evaluated at the element's age, so unlike an oriented sprite this one can turn
    // in space as it gets older.
    FX_GetElemAxis(draw->elemDef, state->randomSeed, &state->orient, state->msecElapsed, axis);
    FX_WriteElemQuad(draw, state, axis[0], axis[1], axis[2]);
}

void DrawSegment(FxDrawState *draw, const FxElemDrawState *state)
{
    float dir[3];
    SegmentDirection(draw, state, dir);
    // The state is const and may be shared with other steps, so the shift of the centre is made on
    // a copy.
    FxElemDrawState moved = *state;
    const float sign = draw->elemDef->elemType == FX_ELEM_TYPE_TAIL ? -1.0f : 1.0f;
    Vec3Mad(state->origin, sign * state->size[1], dir, moved.origin);
    float toCamera[3];
    float left[3];
    float normal[3];
    Vec3Sub(draw->camera->origin, moved.origin, toCamera);
    // The quad keeps its length along dir and turns about it to face the camera. The first cross
    // product gives the width direction and the second a normal on the camera's side. The second
    // needs no normalizing, since left and dir are unit vectors at right angles.
    Vec3Cross(dir, toCamera, left);
    Vec3Normalize(left);
    Vec3Cross(left, dir, normal);
    FX_WriteElemQuad(draw, &moved, normal, left, dir);
}

// The element's axis at its age, eased once it has come to rest.
void RestingAxisQuat(const FxDrawState *draw, const FxElemDrawState *state, float quat[4])
{
    // atRestFraction counts in 255ths of the life span, so 255 puts the rest at the end of life
    // and the turn is not eased. With a life of 2550 and a fraction of 100, rest comes at 1000.
    const float rest = static_cast<float>(draw->elem->atRestFraction) * state->msecLifeSpan / 255.0f;
    const float x = state->msecElapsed - rest;
    float age = state->msecElapsed;
    // Over the 300 ms after rest the age used for turning slows to a stop, and the constant
    // continues the curve without a jump, since 300 - 300 * 300 / 600 = 150. With rest at 1000, an
    // age of 1150 is used as 1112.5, and 1300 or later as 1150.
    if (x >= 300.0f)
        age = rest + 150.0f;
    else if (x > 0.0f)
        age -= x * x / 600.0f;
    float axis[3][3];
    FX_GetElemAxis(draw->elemDef, state->randomSeed, &state->orient, age, axis);
    AxisToQuat(axis, quat);
}

// A model moved by physics turns with its body (the draw state's origin is the body's already).
void ModelQuat(const FxDrawState *draw, const FxElemDrawState *state, float quat[4])
{
    if (!FX_IsPhysicsModelElem(draw->elemDef)) {
        RestingAxisQuat(draw, state, quat);
        return;
    }
    float origin[3];
    FX_GetElemPhysicsPose(draw->elem->origin, origin, quat);
}

void DrawCloud(FxDrawState *draw, const FxElemDrawState *state)
{
    // The cloud slot at draw->cloudIndex must have been reserved and stored in the draw state
    // before this runs.
    ASSERT(draw->usePreAllocatedResource);
    const FxElemDef *elemDef = draw->elemDef;
    const uint32_t r = FX_RandomU16(state->randomSeed, FXRAND_CLOUD_DENSITY);
    const FxIntRange &density = elemDef->shape.cloudDensity;
    // The count runs from base to base + amplitude inclusive: base 100, amplitude 9 and r 32768
    // give 100 + (327680 >> 16) = 105. The 64-bit arithmetic keeps large definition values from
    // overflowing before the clamp to 1..1024.
    const int64_t count64 = density.base + ((static_cast<int64_t>(r) * (int64_t(density.amplitude) + 1)) >> 16);
    const int count = static_cast<int>(std::clamp<int64_t>(count64, 1, 1024));
    GfxParticleCloud *cloud = R_GetParticleCloud(draw->cloudIndex);
    RestingAxisQuat(draw, state, cloud->quat);
    Vec3Copy(state->origin, cloud->origin);
    cloud->scale = ElemScale(state);
    FX_GetVelocityAtTime(elemDef, state->randomSeed, state->msecLifeSpan, state->msecElapsed, &state->orient,
                         draw->elem->baseVel, cloud->velDirWorld);
    Vec3Normalize(cloud->velDirWorld);
    // The cloud takes the faded colour directly; the lighting and halving of FX_ElemLitColor apply
    // to quads.
    std::memcpy(cloud->color, state->color, 4);
    cloud->radius[0] = state->size[0];
    cloud->radius[1] = state->size[1];
    cloud->particleCount = static_cast<uint16_t>(count);
    // The offset lies between 0 and 1024 - count, so offset plus count stays within 1024. A count
    // of 105 with r 32768 gives 460. The same random number sets count and offset, so the two are
    // linked.
    cloud->startOffset = static_cast<uint16_t>((r * static_cast<uint32_t>(1025 - count)) >> 16);
    cloud->gaussian = (elemDef->flags & FX_ELEM_USE_GAUSSIAN_CLOUD) ? 1 : 0;
}

// Effects pass 4096 as the model's material time.
constexpr float FX_MODEL_MATERIAL_TIME = 4096.0f;

void DrawModel(FxDrawState *draw, const FxElemDrawState *state)
{
    const FxElemDef *elemDef = draw->elemDef;
    const float scale = ElemScale(state);
    // The self-comparison is false for NaN, so a scale that is not a number is dropped together
    // with zero.
    if (!(scale == scale) || scale == 0.0f)
        return;
    // The visual is picked by seed, so an element keeps the same model from frame to frame.
    const FxElemVisuals *visual = FX_GetElemVisuals(elemDef, state->randomSeed);
    if (!visual || !visual->model)
        return;
    float quat[4];
    ModelQuat(draw, state, quat);
    int flags = 0;
    if (elemDef->flags & FX_ELEM_DRAW_WITH_VIEWMODEL)
        flags |= 0x40000000;
    if (draw->effect->effectFlags & FX_EFFECT_HIDDEN_IN_EXTRACAM)
        flags |= 0x40;
    if (draw->thermal && (elemDef->flags & FX_ELEM_USE_THERMAL))
        flags |= 0x80;
    GfxPlacement placement;
    for (int i = 0; i < 4; ++i)
        placement.quat[i] = quat[i];
    Vec3Copy(state->origin, placement.origin);
    // Scales and orientations come from effect definitions: what the scene cannot take is not drawn.
    if (R_IsXModelPlacement(visual->model, &placement, scale))
        R_AddXModelToScene(visual->model, &placement, scale, static_cast<uint32_t>(flags), &draw->elem->lightingHandle,
                           FX_MODEL_MATERIAL_TIME);
}

// Maps bytes to 0..1. The fourth channel already holds the distance and occlusion fades from
// setup, so faded lights are handed on with a smaller fourth value.
void ColorChannels(const uint8_t color[4], float out[4])
{
    for (int c = 0; c < 4; ++c)
        out[c] = static_cast<float>(color[c]) / 255.0f;
}

void DrawOmniLight(FxDrawState *, const FxElemDrawState *state)
{
    float c[4];
    ColorChannels(state->color, c);
    R_AddOmniLightToScene(state->origin, state->size[0], c[0], c[1], c[2], c[3]);
}

void DrawSpotLightElem(FxDrawState *draw, const FxElemDrawState *state)
{
    const FxElemDef *elemDef = draw->elemDef;
    const FxSpotLightDef *spot = elemDef->extended.spotLightDef;
    // The cone comes from the definition's spot light data, and without it there is nothing to
    // add. A missing visual is allowed and passes a null light definition.
    if (!spot)
        return;
    float c[4];
    ColorChannels(state->color, c);
    const FxElemVisuals *visual = FX_GetElemVisuals(elemDef, state->randomSeed);
    R_AddSpotLightToScene(state->origin, state->orient.axis, state->size[0], spot->fovInnerFraction,
                          spot->startRadius, spot->endRadius, c[0], c[1], c[2], c[3],
                          visual ? visual->lightDef : nullptr);
}

// Returns true to drop the element. It runs after setup, so size, origin and samples are ready to
// use.
typedef bool (*FxCullHandler)(FxDrawState *draw, const FxElemDrawState *state);
typedef void (*FxDrawHandler)(FxDrawState *draw, const FxElemDrawState *state);

// Rows are found by element type, so the table's order must follow the type values. A null draw
// means the type is not drawn through this table. A null cull means FX_DrawElement makes no view
// test of its own, while the worker path refuses such a type.
struct FxElemHandlers {
    FxCullHandler cull;
    FxDrawHandler draw;
    bool workerPath; // set up and culled first, written by the vertex workers
};

// By element type up to FX_ELEM_TYPE_LAST_DRAWN.
const FxElemHandlers s_elemHandlers[FX_ELEM_TYPE_LAST_DRAWN + 1] = {
    {CullSprite, DrawBillboard, true},     // billboard
    {CullSprite, DrawOriented, true},      // oriented
    {CullSprite, DrawRotated, true},       // rotated
    {CullSegment, DrawSegment, true},      // tail
    {CullSegment, DrawSegment, true},      // line
    {nullptr, nullptr, false},             // trail
    {CullCloud, DrawCloud, true},          // cloud
    {nullptr, DrawModel, false},           // model
    {CullLight, DrawOmniLight, false},     // omni light
    {CullLight, DrawSpotLightElem, false}, // spot light
};

// Types past the last drawn one have no row. They return null after the assertion, and the callers
// skip the element.
const FxElemHandlers *HandlersOf(const FxElemDef *elemDef)
{
    ASSERT(elemDef->elemType <= FX_ELEM_TYPE_LAST_DRAWN);
    if (elemDef->elemType > FX_ELEM_TYPE_LAST_DRAWN)
        return nullptr;
    return &s_elemHandlers[elemDef->elemType];
}

// Tests the two fade factors by themselves, not the final alpha, so an element whose own colour is
// transparent still passes.
bool FadedOut(const FxElemDrawState *state)
{
    return state->distanceFade <= kMinDrawnFade || state->occlusionScale <= kMinDrawnFade;
}

// Elements that begin later than the draw time wait for their turn. The sample checks protect
// FX_SetupElemDrawState, which reads from visSamples and divides the life into
// visStateIntervalCount parts.
bool DrawableNow(const FxDrawState *draw, const FxElem *elem, const FxElemDef *elemDef)
{
    return elemDef->visualCount && draw->msecDrawTime >= elem->msecBegin && elemDef->visStateIntervalCount &&
           elemDef->visSamples;
}

} // namespace

// ---- Packing ----

int FX_TruncToInt(float value, int lo, int hi)
{
    // The comparisons are written negated so that NaN, which fails them all, returns lo. Limiting
    // before the cast matters because converting a float outside the range of int is undefined.
    // With limits 0 and 255, 12.9 gives 12 and 300.7 gives 255.
    if (!(value >= static_cast<float>(lo)))
        return lo;
    if (!(value <= static_cast<float>(hi)))
        return hi;
    return static_cast<int>(value);
}

// This is a raw copy of the fields, so the layout of FxPackedVertexFields must match that of
// GfxPackedVertex.
void FX_WritePackedVertex(GfxPackedVertex *vertex, const FxPackedVertexFields &fields)
{
    std::memcpy(vertex, &fields, sizeof(*vertex));
}

// Writes position, colour and texture coordinates and leaves the other bytes of the vertex
// untouched, so those must be filled separately.
void FX_WritePackedVertexPosColorTex(GfxPackedVertex *vertex, const float xyz[3], const uint8_t color[4],
                                     uint32_t texCoord)
{
    auto *bytes = reinterpret_cast<uint8_t *>(vertex);
    std::memcpy(bytes + offsetof(FxPackedVertexFields, xyz), xyz, 12);
    std::memcpy(bytes + offsetof(FxPackedVertexFields, color), color, 4);
    std::memcpy(bytes + offsetof(FxPackedVertexFields, texCoord), &texCoord, 4);
}

// u goes into the low 16 bits and v into the high 16.
uint32_t FX_PackTexCoords(float u, float v)
{
    return Com_PackHalf(u) | (Com_PackHalf(v) << 16);
}

// Packs three signed 10-bit fields, x lowest, and leaves the top two bits zero. Multiplying the
// scale by 1024 each round does the shift: a y of 1 becomes 511 * 1024, which is already 511 in
// bits 10 to 19. The mask then removes the fraction below the field and the sign bits above it.
// The largest scale, for z, still fits a 32-bit integer.
uint32_t FX_PackUnitVec(const float v[3])
{
    uint32_t packed = 0;
    float scale = 511.0f;
    for (int k = 0; k < 3; ++k) {
        const float c = std::clamp(v[k], -1.0f, 1.0f);
        const uint32_t field = static_cast<uint32_t>(_mm_cvtss_si32(_mm_set_ss(c * scale)));
        packed |= field & (0x3FFu << (10 * k));
        scale *= 1024.0f;
    }
    return packed;
}

// ---- Draw state ----

void FX_SetDrawStateElemDef(FxDrawState *draw, const FxElemDef *elemDef)
{
    // Unpacking the rotation axis is saved for runs of elements with the same definition. Change
    // elemDef through this function only, or rotationAxis will belong to another definition. It
    // keeps its old contents when the flag is off, so read it only under that flag.
    if (draw->elemDef == elemDef)
        return;
    draw->elemDef = elemDef;
    if (elemDef->flags & FX_ELEM_USE_ROTATION_AXIS)
        FX_UnpackRotationAxis(elemDef->rotationAxis, draw->rotationAxis);
}

void FX_SetupElemDrawState(const FxDrawState *draw, const FxElem *elem, FxElemDrawState *out, float *outT)
{
    const FxEffect *effect = draw->effect;
    const FxElemDef *elemDef = draw->elemDef;
    // The seed is rebuilt from the effect's seed, the begin time and the sequence number, so
    // repeated setups of an element make the same random choices.
    const int seed = static_cast<int>(FX_ElemRandomSeed(effect->randomSeed, elem->msecBegin, elem->sequence));
    out->randomSeed = seed;
    out->sampleSeed = static_cast<uint32_t>(seed);
    out->msecLifeSpan = static_cast<float>(FX_GetElemLifeSpan(seed, fx_byteToFloat[elem->windFraction], elemDef));

    const float age = static_cast<float>(draw->msecDrawTime - elem->msecBegin);
    // A life span of zero counts as already over, which avoids the division. The value handed out
    // through outT is not limited and exceeds 1 for an element past its end.
    const float t = out->msecLifeSpan > 0.0f ? age / out->msecLifeSpan : 1.0f;
    if (outT)
        *outT = t;
    if (age < out->msecLifeSpan) {
        out->msecElapsed = age;
        out->normTimeUpdateEnd = t;
    } else {
        // An element past its life is held just short of the end, while its normalized time is
        // exactly 1 so that the last sample applies in full.
        out->msecElapsed = out->msecLifeSpan - 0.01f;
        out->normTimeUpdateEnd = 1.0f;
    }

    FX_GetOrientation(elemDef, &effect->frameAtSpawn, &effect->frameNow, seed, &out->orient);
    FX_OrientationPosToWorld(&out->orient, elem->origin, out->origin);
    // For physics models the body's position replaces the one just computed. The rotation is
    // dropped here and read again by ModelQuat.
    if (FX_IsPhysicsModelElem(elemDef)) {
        float quat[4];
        FX_GetElemPhysicsPose(elem->origin, out->origin, quat);
    }
    // This has to follow the position step above, which needs the orientation without the extra
    // rotation. From here on, velocity and axis lookups through out->orient see the combined axes.
    if (elemDef->flags & FX_ELEM_USE_ROTATION_AXIS) {
        float axis[3][3];
        AxisMultiply(draw->rotationAxis, out->orient.axis, axis);
        std::memcpy(out->orient.axis, axis, sizeof(axis));
    }

    const int intervals = elemDef->visStateIntervalCount;
    ASSERT_MSG(intervals >= 1, "trying to sample from index %d, visStateIntervalCount = %d", 0, intervals);
    // Finds the sample pair and the position between the two. With 4 intervals and a time of 0.6,
    // x is 2.4, so k is 2 and the fraction 0.4. At time 1, k is held at 3 with fraction 1, which
    // reads sample 4 in full; visSamples therefore needs one entry more than there are intervals.
    const float x = static_cast<float>(intervals) * out->normTimeUpdateEnd;
    const int k = FX_TruncToInt(std::floor(x), 0, intervals - 1);
    out->sampleFrac = x - static_cast<float>(k);
    out->sampleInvFrac = 1.0f - out->sampleFrac;
    out->sample = &elemDef->visSamples[k];
    out->sampleRead = out->sample;
    out->distanceFade = 1.0f;
    out->occlusionScale = 1.0f;

    const FxElemVisStateSample *s0 = out->sampleRead;
    out->size[0] = FX_RandomLerpSamples(seed, FXRAND_SIZE_0, s0, s0 + 1, FX_VIS_FIELD_SIZE_0, out->sampleInvFrac,
                                        out->sampleFrac);
    out->size[1] = (elemDef->flags & FX_ELEM_NON_UNIFORM_SCALE)
                       ? FX_RandomLerpSamples(seed, FXRAND_SIZE_1, s0, s0 + 1, FX_VIS_FIELD_SIZE_1,
                                              out->sampleInvFrac, out->sampleFrac)
                       : out->size[0];
    // The effect's visibility changes size and alpha together. With range base 0.5, amplitude 0.5
    // and a fade of 0.5, both sizes are multiplied by 0.75, and occlusionScale becomes 0.5.
    if (elemDef->flags & FX_ELEM_USE_OCCLUSION_QUERY) {
        const FxFloatRange &range = effect->def->occlusionQueryScaleRange;
        const float m = range.base + effect->occlusionQueryFade * range.amplitude;
        out->size[0] *= m;
        out->size[1] *= m;
        out->occlusionScale = effect->occlusionQueryFade;
    }
    // Measured from the final origin, so it must come after the physics position has been taken
    // over.
    out->distanceFade = DistanceFade(elemDef, out->origin, draw->camera);

    // One random number serves all four channels, so the colour lies on the line between the two
    // defined colours and does not mix unrelated shades.
    const float r = FX_RandomFloat(seed, FXRAND_COLOR);
    for (int c = 0; c < 4; ++c) {
        float value = LerpChannel(out, r, c);
        // The fades go into alpha alone; red, green and blue keep their strength. Later stages
        // must not apply them to this alpha again.
        if (c == 3)
            value *= out->distanceFade * out->occlusionScale;
        out->color[c] = static_cast<uint8_t>(FX_TruncToInt(value, 0, 255));
    }
}

// Describes an element at the first moment of its life from the definition and seed alone, with no
// effect, camera or wind. Origin, orientation and elapsed time stay zero from the clear, no fades
// apply, and both sizes are equal whatever the definition's flags say.
void FX_SetupElemDrawStateAtSpawn(const FxElemDef *elemDef, int seed, FxElemDrawState *out)
{
    ASSERT(elemDef->visSamples && elemDef->visStateIntervalCount >= 1);
    std::memset(out, 0, sizeof(*out));
    out->randomSeed = seed;
    out->sampleSeed = static_cast<uint32_t>(seed);
    out->msecLifeSpan = static_cast<float>(FX_GetElemLifeSpan(seed, 0.0f, elemDef));
    out->sampleFrac = 0.0f;
    out->sampleInvFrac = 1.0f;
    out->sample = elemDef->visSamples;
    out->sampleRead = out->sample;
    out->distanceFade = 1.0f;
    out->occlusionScale = 1.0f;
    const FxElemVisStateSample *s0 = out->sampleRead;
    out->size[0] = FX_RandomLerpSamples(seed, FXRAND_SIZE_0, s0, s0 + 1, FX_VIS_FIELD_SIZE_0, 1.0f, 0.0f);
    out->size[1] = out->size[0];
    const float r = FX_RandomFloat(seed, FXRAND_COLOR);
    for (int c = 0; c < 4; ++c)
        out->color[c] = static_cast<uint8_t>(FX_TruncToInt(LerpChannel(out, r, c), 0, 255));
}

// Blockers come from the main view alone, so drawing the same element for a second view does not
// add it twice. The opacity passed on is the unfaded alpha times the distance fade; the occlusion
// fade is left out.
void FX_AddElemVisBlocker(const FxDrawState *draw, const FxElemDrawState *state)
{
    if (draw->viewIndex != 0 || !(draw->elemDef->flags & FX_ELEM_BLOCK_SIGHT))
        return;
    FX_AddVisBlocker(FX_GetSystem(draw->localClientNum), state->origin, state->size[0],
                     state->distanceFade * FX_ElemAlpha(draw->elemDef, state));
}

// Repeats the alpha of the setup step from the same seed, but without its fades and as 0..1.
float FX_ElemAlpha(const FxElemDef *elemDef, const FxElemDrawState *state)
{
    (void)elemDef;
    return LerpChannel(state, FX_RandomFloat(state->randomSeed, FXRAND_COLOR), 3) / 255.0f;
}

float FX_ElemRotation(const FxElemDef *elemDef, const FxElemDrawState *state)
{
    const int seed = state->randomSeed;
    // Start angle and turning speed use separate random numbers, so one does not follow from the
    // other. Both stay fixed for the element's life.
    const float r24 = FX_RandomFloat(seed, FXRAND_ROTATION);
    const float r25 = FX_RandomFloat(seed, FXRAND_ROTATION_DELTA);
    const float a = state->sampleFrac;
    const FxElemVisStateSample *s0 = state->sampleRead;
    const FxElemVisStateSample *s1 = s0 + 1;
    const float delta0 = s0->base.rotationDelta + r25 * s0->amplitude.rotationDelta;
    const float total0 = s0->base.rotationTotal + r25 * s0->amplitude.rotationTotal;
    const float delta1 = s1->base.rotationDelta + r25 * s1->amplitude.rotationDelta;
    // The turning rate moves in a straight line from delta0 to delta1 across the interval, and the
    // bracket is its integral up to a, added to the total reached at the interval's start. With
    // rates 2 and 4 and a = 0.5, the part added is 2 * 0.375 + 4 * 0.125 = 1.25. Multiplying by
    // the life span turns it into the angle in radians.
    return elemDef->initialRotation.base + r24 * elemDef->initialRotation.amplitude +
           state->msecLifeSpan * (delta0 * (a - a * a * 0.5f) + total0 + delta1 * a * a * 0.5f);
}

// Red, green and blue leave here at half strength in both branches, so whatever reads the vertex
// colour must expect that. Alpha passes through unchanged.
void FX_ElemLitColor(const FxEffect *effect, const FxElemDef *elemDef, const uint8_t color[4], uint8_t out[4])
{
    const int lightingFrac = elemDef->lightingFrac;
    if (!lightingFrac) {
        for (int c = 0; c < 3; ++c)
            out[c] = static_cast<uint8_t>(color[c] >> 1);
        out[3] = color[3];
        return;
    }
    // When the tweak is on and its value dvar exists, the exposure is 2 to the power of minus that
    // value instead of the game's own.
    float exposure = CG_GetExposureScale(0);
    if (r_exposureTweak && Dvar_GetBool(r_exposureTweak) && r_exposureValue)
        exposure = std::exp2(-Dvar_GetFloat(r_exposureValue));
    for (int c = 0; c < 3; ++c) {
        const float value = static_cast<float>(color[c]) / 255.0f;
        // The light acts on the squared colour, so a product of light and exposure of 0.25 halves
        // it. Full white then leaves as 64 when lightingFrac is 255. With lightingFrac 51, a fifth
        // of the change applies: 1 becomes 0.9 and leaves as 115.
        float lit = value != 0.0f ? std::sqrt(value * value * effect->spawnLighting[c] * exposure) : 0.0f;
        if (lightingFrac < 255)
            lit = value + (lit - value) * static_cast<float>(lightingFrac) / 255.0f;
        out[c] = static_cast<uint8_t>(FX_TruncToInt(std::clamp(0.5f * lit, 0.0f, 1.0f) * 255.0f + 0.5f, 0, 255));
    }
    out[3] = color[3];
}

FxAtlasFrame FX_ElemAtlasFrame(const FxElemDef *elemDef, const FxElem *elem, const FxElemDrawState *state)
{
    const FxElemAtlas &atlas = elemDef->atlas;
    // The low nine bits hold the number of frames and the bits above them the length of a fixed
    // range.
    const int n = atlas.entryCount & 0x1FF;
    // Definitions come from files and fast files: an atlas that is not a power of two up to the
    // limit draws its whole texture.
    if (n <= 1 || !std::has_single_bit(static_cast<unsigned>(n)) || n > FxElemAtlas::ENTRY_COUNT_MAX)
        return {0.0f, 1.0f, 0.0f, 1.0f};
    const int start = atlas.behavior & FX_ATLAS_START_MASK;
    const int range = atlas.entryCount >> 9;
    // Holds the starting frame first. A random start scales a 16-bit number to the frame count: 16
    // frames and 40000 give 9. A fixed range stays at 0 here, because its first frame is added
    // after wrapping.
    int index = 0;
    if (start == FX_ATLAS_START_FIXED)
        index = atlas.index;
    else if (start == FX_ATLAS_START_RANDOM)
        index = static_cast<int>((static_cast<uint32_t>(n) * FX_RandomU16(state->randomSeed, FXRAND_ATLAS_INDEX)) >> 16);
    else if (start == FX_ATLAS_START_INDEXED)
        index = elem->sequence & (n - 1);
    const int count = start == FX_ATLAS_START_FIXED_RANGE ? range : n;
    if (atlas.behavior & FX_ATLAS_PLAY_OVER_LIFE) {
        // Spreads the frames evenly over the life: halfway through, 16 frames have advanced by 8.
        // The age was kept below the life span during setup, so a zero or negative span is the
        // case to guard against.
        if (state->msecLifeSpan > 0.0f)
            index += FX_TruncToInt(state->msecElapsed / state->msecLifeSpan * static_cast<float>(count), 0, 1 << 20);
    }
    else if (atlas.fps)
        index += (atlas.fps * FX_TruncToInt(state->msecElapsed, 0, 1 << 22)) / 1000;
    const bool loopLimited = atlas.behavior & FX_ATLAS_LOOP_ONLY_N_TIMES;
    if (start == FX_ATLAS_START_FIXED_RANGE) {
        // A range of no frames shows the range's first frame.
        if (range > 0) {
            // Once the allowed passes are done, the last frame of the range is held. Otherwise the
            // position wraps inside the range: first frame 8, range 4 and position 6 show frame
            // 10.
            if (loopLimited && index >= range * atlas.loopCount)
                index = range - 1;
            index = atlas.index + index % range;
        } else {
            index = atlas.index;
        }
    } else if (loopLimited && index >= n * atlas.loopCount) {
        index = n - 1;
    }
    const int colBits = std::min<int>(atlas.colIndexBits, 6);
    const int rowBits = std::min<int>(atlas.rowIndexBits, 6);
    // The mask wraps the frame number, which works because the count is a power of two. The low
    // bits are the column and the rest the row: with two column bits, two row bits and 16 frames,
    // 21 wraps to 5, which is column 1, row 1, so both uMin and vMin are 0.25.
    const int j = index & (n - 1);
    const int column = j & ((1 << colBits) - 1);
    const int row = j >> colBits;
    FxAtlasFrame frame;
    frame.uSize = std::ldexp(1.0f, -colBits);
    frame.uMin = static_cast<float>(column) * frame.uSize;
    frame.vSize = std::ldexp(1.0f, -rowBits);
    frame.vMin = static_cast<float>(row) * frame.vSize;
    return frame;
}

void FX_WriteElemQuad(const FxDrawState *draw, const FxElemDrawState *state, const float normal[3],
                      const float left[3], const float up[3])
{
    // Four vertices from baseVertex and six indices must already be reserved. Neither position is
    // advanced here, so the next quad needs new values in the draw state.
    ASSERT(draw->usePreAllocatedResource);
    const FxElemDef *elemDef = draw->elemDef;
    const float angle = FX_ElemRotation(elemDef, state);
    const float cosA = std::cos(angle);
    const float sinA = std::sin(angle);
    float rotLeft[3];
    float down[3];
    for (int i = 0; i < 3; ++i) {
        // Turns the quad in its own plane. The second vector points down, not up: at angle 0 it is
        // -up, and U below inherits that direction.
        rotLeft[i] = left[i] * cosA + up[i] * sinA;
        down[i] = left[i] * sinA - up[i] * cosA;
    }
    float L[3];
    float U[3];
    Vec3Scale(rotLeft, state->size[0], L);
    Vec3Scale(down, state->size[1], U);
    float centre[3];
    Vec3Copy(state->origin, centre);
    // The pivot is measured in half-sizes along the already rotated sides, so the quad swings
    // around the element's origin as it turns. A positive second value moves it down.
    if (elemDef->flags & FX_ELEM_USE_BILLBOARD_PIVOT) {
        Vec3Mad(centre, elemDef->billboardPivot[0], L, centre);
        Vec3Mad(centre, elemDef->billboardPivot[1], U, centre);
    }
    const FxAtlasFrame frame = FX_ElemAtlasFrame(elemDef, draw->elem, state);
    FxPackedVertexFields fields[4];
    const bool superflare = elemDef->flags & FX_ELEM_IS_SUPERFLARE;
    uint8_t lit[4];
    FX_ElemLitColor(draw->effect, elemDef, state->color, lit);
    // All four corners of a superflare sit on the origin and differ in their texture coordinates
    // alone, so its extent is not in the positions.
    if (superflare) {
        const float u[4] = {frame.uMin, frame.uMin, frame.uMin + frame.uSize, frame.uMin + frame.uSize};
        const float v[4] = {frame.vMin + frame.vSize, frame.vMin, frame.vMin, frame.vMin + frame.vSize};
        for (int i = 0; i < 4; ++i) {
            Vec3Copy(state->origin, fields[i].xyz);
            fields[i].texCoord = FX_PackTexCoords(u[i], v[i]);
        }
    } else {
        // Top and bottom can have different widths, and the texture is trimmed by the same share
        // so that it is cut, not squeezed. A top width of 0.5 pulls the top corners in to half and
        // uses u from 0.25 to 0.75 of the frame.
        const float wT = elemDef->shape.billboard.topWidth;
        const float wB = elemDef->shape.billboard.bottomWidth;
        const float tT = (1.0f - wT) * 0.5f;
        const float tB = (1.0f - wB) * 0.5f;
        const float side[4] = {-wB, -wT, wT, wB};
        const float upSign[4] = {1.0f, -1.0f, -1.0f, 1.0f};
        const float u[4] = {frame.uMin + tB * frame.uSize, frame.uMin + tT * frame.uSize,
                            frame.uMin + (1.0f - tT) * frame.uSize, frame.uMin + (1.0f - tB) * frame.uSize};
        const float v[4] = {frame.vMin + frame.vSize, frame.vMin, frame.vMin, frame.vMin + frame.vSize};
        for (int i = 0; i < 4; ++i) {
            for (int k = 0; k < 3; ++k)
                fields[i].xyz[k] = centre[k] + upSign[i] * U[k] + side[i] * L[k];
            fields[i].texCoord = FX_PackTexCoords(u[i], v[i]);
        }
    }
    const uint32_t packedNormal = FX_PackUnitVec(normal);
    const uint32_t packedTangent = FX_PackUnitVec(rotLeft);
    GfxPackedVertex *verts = static_cast<GfxPackedVertex *>(R_GetCodeMeshVerts(draw->baseVertex));
    for (int i = 0; i < 4; ++i) {
        if (superflare) {
            // A superflare uses these fields as carriers: the effect's start in seconds, the flare
            // index and the low byte of the effect's seed. Its alpha alone has the usual meaning.
            fields[i].binormalSign = static_cast<float>(draw->effect->msecBegin) * 0.001f;
            fields[i].color[0] = draw->superflareIndex;
            fields[i].color[1] = static_cast<uint8_t>(draw->effect->randomSeed);
            fields[i].color[2] = 255;
            fields[i].color[3] = lit[3];
        } else {
            fields[i].binormalSign = -1.0f;
            std::memcpy(fields[i].color, lit, 4);
        }
        fields[i].normal = packedNormal;
        fields[i].tangent = packedTangent;
        FX_WritePackedVertex(&verts[i], fields[i]);
    }
    // Two triangles share the diagonal: a base of 100 gives 100, 101, 102 and 102, 103, 100.
    // Indices are 16 bits wide, so the base plus 3 must not pass 65535.
    const uint16_t b = draw->baseVertex;
    const uint16_t indices[6] = {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 3), b};
    std::memcpy(draw->indices, indices, sizeof(indices));
}

// ---- Entry points ----

void FX_DrawElement(FxDrawState *draw, FxElem *elem, const FxElemDef *elemDef)
{
    const FxElemHandlers *handlers = HandlersOf(elemDef);
    if (!handlers || !handlers->draw || !DrawableNow(draw, elem, elemDef))
        return;
    draw->elem = elem;
    FX_SetDrawStateElemDef(draw, elemDef);
    FxElemDrawState state;
    FX_SetupElemDrawState(draw, elem, &state, nullptr);
    // Done before the fade and view tests, so in this path an element outside the view is still
    // offered as a sight blocker.
    FX_AddElemVisBlocker(draw, &state);
    if (FadedOut(&state))
        return;
    if (handlers->cull && handlers->cull(draw, &state))
        return;
    handlers->draw(draw, &state);
}

bool FX_SetupAndCullElem(FxDrawState *draw, FxElem *elem, FxElemDrawState *out)
{
    // True means that out is filled and has to be drawn; after false its contents must not be
    // used. The element's defIndex must lie within the effect's definitions, as it is used here
    // without a check.
    const FxElemDef *elemDef = draw->effect->def->elemDefs + elem->defIndex;
    const FxElemHandlers *handlers = HandlersOf(elemDef);
    if (!handlers || !DrawableNow(draw, elem, elemDef))
        return false;
    if ((elemDef->flags & FX_ELEM_IS_MATURE_CONTENT) && FX_MatureContentHidden())
        return false;
    draw->elem = elem;
    FX_SetDrawStateElemDef(draw, elemDef);
    FX_SetupElemDrawState(draw, elem, out, nullptr);
    if (FadedOut(out))
        return false;
    if (fx_alphacull_enable && Dvar_GetBool(fx_alphacull_enable)) {
        // The alpha tested already includes the fades. Normally 6 and below is dropped and 7 is
        // kept; with the flag set, only a fully transparent element goes.
        const int threshold = (elemDef->flags & FX_ELEM_DISABLE_ALPHA_CULLING) ? 0 : 6;
        if (out->color[3] <= threshold)
            return false;
    }
    ASSERT(handlers->workerPath && handlers->cull);
    if (!handlers->workerPath || !handlers->cull)
        return false;
    return !handlers->cull(draw, out);
}

void FX_DrawElemGeometry(FxDrawState *draw, FxElem *elem, const FxElemDrawState *state)
{
    const FxElemDef *elemDef = draw->effect->def->elemDefs + elem->defIndex;
    const FxElemHandlers *handlers = HandlersOf(elemDef);
    ASSERT(handlers && handlers->workerPath);
    if (!handlers || !handlers->workerPath)
        return;
    // Handlers read the element and its definition from the draw state, so both are set again
    // here, even though setup did the same in an earlier stage. The drawn values come from the
    // saved state and are not recomputed.
    draw->elem = elem;
    FX_SetDrawStateElemDef(draw, elemDef);
    FX_AddElemVisBlocker(draw, state);
    handlers->draw(draw, state);
}

const FxCamera *FX_ViewCamera(FxSystem *system, int viewIndex)
{
    // View 0 uses the main camera, and any other index the extra camera.
    return viewIndex ? &system->extraCameraNext : &system->camera;
}

void FX_InitDrawState(FxDrawState *draw, FxSystem *system, int viewIndex, int msecDrawTime)
{
    // Clearing leaves elemDef null, so the first definition set afterwards is always unpacked.
    // Effect, element and the reserved geometry positions are left for the caller to fill in.
    std::memset(draw, 0, sizeof(*draw));
    draw->localClientNum = system->localClientNum;
    draw->drawRegion = DRAW_SURF_FX_CAMERA_EMISSIVE;
    draw->camera = FX_ViewCamera(system, viewIndex);
    draw->viewIndex = static_cast<uint8_t>(viewIndex);
    draw->msecDrawTime = msecDrawTime;
}

void FX_DrawNonSpriteEffect(FxSystem *system, FxEffect *effect, int viewIndex, bool thermal)
{
    // The lock covers the whole walk over the element list. There is no early return below, so the
    // unlock at the end is reached in all cases.
    FX_LockEffect(effect);
    const uint16_t first = effect->firstElemHandle[FX_ELEM_CLASS_NONSPRITE];
    const bool hidden = viewIndex == 1 && (effect->effectFlags & FX_EFFECT_HIDDEN_IN_EXTRACAM);
    if (!hidden && first != FX_HANDLE_NONE) {
        FxDrawState draw;
        FX_InitDrawState(&draw, system, viewIndex, system->msecUpdateStamp.load());
        draw.effect = effect;
        draw.thermal = thermal;
        for (uint16_t handle = first; handle != FX_HANDLE_NONE;) {
            FxElem *elem = FX_ElemFromHandle(system, handle);
            // The next handle is taken before any check can skip the element, otherwise continue
            // would visit the same one forever.
            handle = elem->nextElemHandleInEffect;
            if (elem->defIndex >= FX_EffectElemDefCount(effect->def))
                continue;
            const FxElemDef *elemDef = effect->def->elemDefs + elem->defIndex;
            ASSERT_MSG(elemDef->elemType > FX_ELEM_TYPE_LAST_SPRITE,
                       "effect %s 0x%p status 0x%08x flags 0x%08x elem 0x%p type %d elemClass %d", effect->def->name,
                       static_cast<void *>(effect), effect->status.load(), elemDef->flags,
                       static_cast<void *>(elem), elemDef->elemType, FX_ELEM_CLASS_NONSPRITE);
            // A set bit in cullResult means that the view may show the model, the reverse of the
            // effect's cullBits, where a set bit means culled.
            if (elemDef->elemType == FX_ELEM_TYPE_MODEL && !(elem->cullResult & (1u << viewIndex)))
                continue;
            // The extra camera's scene keeps the main view's models: a model the main view's
            // pass placed is there already.
            if (viewIndex == 1 && elemDef->elemType == FX_ELEM_TYPE_MODEL && !(effect->cullBits & 1u) &&
                (elem->cullResult & 1u))
                continue;
            FX_DrawElement(&draw, elem, elemDef);
        }
    }
    FX_UnlockEffect(effect);
}

void FX_AddNonSpriteDrawSurfs(FxSystem *system, int viewIndex, bool thermal)
{
    const PixNamedEventScope event("FX_AddNonSpriteDrawSurfs");
    if (!Dvar_GetBool(fx_enable) || !Dvar_GetBool(fx_draw))
        return;
    // Each begin needs its matching end, so the early return for disabled effects has to stay
    // above this line.
    FX_BeginIteratingOverEffects(system);
    FxSystemShared *shared = system->shared;
    // Read once, so effects added during the walk are not visited.
    const int last = shared->firstNewEffect.load();
    // Positions keep counting up and are masked into the handle ring, which needs FX_EFFECT_LIMIT
    // to be a power of two. If the limit were 1024, position 1030 would read slot 6.
    for (int i = shared->firstActiveEffect.load(); i != last; ++i) {
        FxEffect *effect = FX_EffectFromHandle(system, shared->allEffectHandles[i & (FX_EFFECT_LIMIT - 1)]);
        if (!(effect->cullBits & (1u << viewIndex)))
            FX_DrawNonSpriteEffect(system, effect, viewIndex, thermal);
    }
    FX_EndIteratingOverEffects(system);
}

void FX_DrawSpotLight(FxSystem *system)
{
    // Begins before the counter and handles are read, so the effect and element looked up belong
    // to the same iteration.
    FX_BeginIteratingOverEffects(system);
    FxSystemShared *shared = system->shared;
    if (shared->activeSpotLightElemCount.load() > 0) {
        // The shared state has room for one spot light's handles, so more than one active spot
        // light breaks the assumption made here.
        ASSERT(shared->activeSpotLightEffectCount.load() == 1 && shared->activeSpotLightElemCount.load() == 1);
        FxEffect *effect = FX_EffectFromHandle(system, static_cast<uint16_t>(shared->activeSpotLightEffectHandle));
        FxElem *elem = FX_ElemFromHandle(system, static_cast<uint16_t>(shared->activeSpotLightElemHandle));
        if (elem->defIndex < FX_EffectElemDefCount(effect->def)) {
            FxDrawState draw;
            // The spot light is drawn with the main view's camera and the time of the latest
            // update.
            FX_InitDrawState(&draw, system, 0, system->msecUpdateStamp.load());
            draw.effect = effect;
            FX_DrawElement(&draw, elem, effect->def->elemDefs + elem->defIndex);
        }
    }
    FX_EndIteratingOverEffects(system);
}
