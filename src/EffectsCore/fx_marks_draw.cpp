/*
 * Walks the linked lists of live marks and writes the vertices, indices and draw surfaces of those
 * to be drawn into the renderer's mark mesh. FX_QueueMarksDraw starts the marks frame and queues a
 * command whose body runs FX_DrawMarks, which makes up to three passes. A pass opens a
 * MarkPassScope, holding the marks lock and the mesh, and hands list heads to DrawMarkList, which
 * calls DrawMark per mark. Index writing keeps state: a leftover index waits in the marks system
 * between triangles and marks, so a pass's index reservations must be contiguous, and the scope
 * flushes the leftover before closing the mesh.
 */
#include "EffectsCore/fx_marks_draw.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "EffectsCore/fx_draw_elem.h"
#include "EffectsCore/fx_placement.h"
#include "gfx_d3d/r_drawsurf.h"
#include "gfx_d3d/r_workercmds.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar_table.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_quat.h"
#include "universal/com_vector.h"
#include "win32/win_critsect_scope.h"
#include "xanim/dobj.h"
#include "xanim/xmodel.h"

namespace {

// Where the marks of an entity are placed this frame: p -> origin + p.x axis[0] + ...
struct MarkTransform {
    // Each row is where a local unit direction ends up, so the local point (1, 0, 0) lands at
    // origin + axis[0].
    float axis[3][3];
    float origin[3];
};

// in and out must be different arrays: out[k] is written while later rounds still read all of in.
// The same holds for TransformDir.
void TransformPoint(const MarkTransform &t, const float in[3], float out[3])
{
    for (int k = 0; k < 3; ++k)
        out[k] = t.origin[k] + in[0] * t.axis[0][k] + in[1] * t.axis[1][k] + in[2] * t.axis[2][k];
}

// Leaves the origin out, since a direction turns with the object but does not shift with it.
void TransformDir(const MarkTransform &t, const float in[3], float out[3])
{
    for (int k = 0; k < 3; ++k)
        out[k] = in[0] * t.axis[0][k] + in[1] * t.axis[1][k] + in[2] * t.axis[2][k];
}

// Pose and placement quaternions need not be unit (bone matrices keep their scale apart); false
// for one that names no rotation.
bool TransformFromQuat(const float quat[4], const float origin[3], MarkTransform *out)
{
    const float lengthSq = quat[0] * quat[0] + quat[1] * quat[1] + quat[2] * quat[2] + quat[3] * quat[3];
    // Written as a negated comparison so that NaN, which compares false, is refused along with
    // zero and tiny lengths; the second test catches infinity. This also keeps the division below
    // away from zero.
    if (!(lengthSq > 1e-12f) || !std::isfinite(lengthSq))
        return false;
    // Dividing by the squared length makes up for a quaternion that is not unit: (0, 0, 2, 2) has
    // lengthSq 8 and factor 0.25, and gives the same quarter turn about z as its unit form does
    // with factor 2.
    QuatToAxisScaled(quat, 2.0f / lengthSq, out->axis);
    Vec3Copy(origin, out->origin);
    return true;
}

// b after a: out(p) = b(a(p)).
void ComposeTransforms(const MarkTransform &a, const MarkTransform &b, MarkTransform *out)
{
    // The rows of a are directions, so b only turns them, while a's origin is a point and takes
    // b's offset as well. out must be an object apart from a and b, because it is filled while
    // they are still being read.
    for (int i = 0; i < 3; ++i)
        TransformDir(b, a.axis[i], out->axis[i]);
    TransformPoint(b, a.origin, out->origin);
}

// Transposing inverts a pure rotation only, which is what TransformFromQuat builds; scaled axes
// would not be undone. The new axes must be complete before the last step, which turns the negated
// origin with them: without rotation, origin (5, 0, 0) becomes (-5, 0, 0).
void InverseTransform(const MarkTransform &t, MarkTransform *out)
{
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k)
            out->axis[i][k] = t.axis[k][i];
    }
    float negOrigin[3];
    Vec3Negate(t.origin, negOrigin);
    TransformDir(*out, negOrigin, out->origin);
}

enum class PassKind : uint8_t {
    World,
    StaticModel,
    EntityModel,
    EntityBrush,
};

struct MarkPass {
    FxMarksSystem *marks;
    int localClientNum;
    // Null when the system's camera is not valid; DrawMarkList then leaves out the frustum test.
    const FxCamera *camera;
    const FxMarkSceneLight *lights;
    int lightCount;
    int indexCount; // indices reserved so far this pass
};

// Tells DrawMarkList and DrawMark how to treat one list. A null entity means that the points are
// used as stored, and posed is looked at only when there is an entity.
struct ListDraw {
    PassKind kind;
    const FxMarkSceneEntity *entity; // entity passes
    bool posed;                       // bone matrices, else the placement
};

void WriteIndexPair(uint16_t *at, uint16_t low, uint16_t high)
{
    // A pair has to start on a 4-byte boundary, that is at an even index position, which is why
    // DrawMark reserves even amounts only.
    ASSERT((reinterpret_cast<uintptr_t>(at) & 3) == 0);
    const uint32_t pair = static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16);
    std::memcpy(at, &pair, sizeof(pair));
}

// Indices go out in aligned 32-bit pairs: a triangle leaves its third index for the next one.
uint16_t *WriteTriangle(FxMarksSystem *marks, uint16_t *cursor, const uint16_t tri[3], uint16_t firstVertex)
{
    const uint16_t a = static_cast<uint16_t>(tri[0] + firstVertex);
    const uint16_t b = static_cast<uint16_t>(tri[1] + firstVertex);
    const uint16_t c = static_cast<uint16_t>(tri[2] + firstVertex);
    // With firstVertex 0, triangle (0, 1, 2) writes 0, 1 and keeps 2, moving the cursor by 2;
    // triangle (2, 1, 3) then writes the pairs 2, 2 and 1, 3 and moves it by 4, leaving nothing
    // over. The kept index already has its firstVertex added, so a later mark with another
    // firstVertex can write it out.
    if (marks->hasCarryIndex) {
        WriteIndexPair(cursor, marks->carryIndex, a);
        WriteIndexPair(cursor + 2, b, c);
        marks->hasCarryIndex = false;
        return cursor + 4;
    }
    WriteIndexPair(cursor, a, b);
    marks->carryIndex = c;
    marks->hasCarryIndex = true;
    return cursor + 2;
}

bool SurfaceContextDiffers(const GfxMarkContext &surf, const GfxMarkContext &tri)
{
    return surf.lmapIndex != tri.lmapIndex || surf.reflectionProbeIndex != tri.reflectionProbeIndex ||
           surf.modelTypeAndSurf != tri.modelTypeAndSurf || surf.modelIndex != tri.modelIndex;
}

uint32_t LightBits(const MarkPass &pass, const float centre[3], float radius)
{
    uint32_t bits = 0;
    for (int i = 0; i < pass.lightCount; ++i) {
        const FxMarkSceneLight &light = pass.lights[i];
        // Spheres touch when their centres are no further apart than the sum of the radii: a light
        // of radius 200 still reaches a mark of radius 10 at distance 210. The result is a mask of
        // light kinds, not a count: bit 1 for at least one omni light, bit 2 for at least one spot
        // light.
        const float reach = light.radius + radius;
        if (Vec3DistanceSq(centre, light.origin) > reach * reach)
            continue;
        ASSERT_MSG(light.type == GFX_LIGHT_TYPE_OMNI || light.type == GFX_LIGHT_TYPE_SPOT,
                   "(light->type == GFX_LIGHT_TYPE_OMNI || light->type == GFX_LIGHT_TYPE_SPOT)");
        bits |= light.type == GFX_LIGHT_TYPE_OMNI ? 1u : 2u;
    }
    return bits;
}

uint8_t FadedAlpha(const FxMark &mark)
{
    // A lifetime of zero or less means no fading. Otherwise alpha falls linearly from fadeStart to
    // lifetime: with lifetime 10000, fadeStart 8000 and age 9000, f is 0.5 and an alpha of 255
    // becomes 127. A fadeStart at or past the lifetime leaves no span, so alpha drops straight to
    // 0 once the age passes it.
    if (mark.lifetime <= 0 || mark.age <= mark.fadeStart)
        return mark.nativeColor[3];
    const float span = static_cast<float>(mark.lifetime - mark.fadeStart);
    const float f = span > 0.0f ? std::clamp(static_cast<float>(mark.age - mark.fadeStart) / span, 0.0f, 1.0f) : 1.0f;
    return static_cast<uint8_t>(static_cast<int>((1.0f - f) * static_cast<float>(mark.nativeColor[3])));
}

void WriteMarkVertex(FxMarkVertex *vertex, PassKind kind, const float xyz[3], const uint8_t color[4], float s,
                     float t, const float normal[3], const float tangent[3], const float lmapCoord[2])
{
    Vec3Copy(xyz, vertex->xyz);
    vertex->w = -1.0f;
    std::memcpy(vertex->color, color, sizeof(vertex->color));
    // The number of words depends on the pass: 3 for static models, whose texture coordinates
    // share one word, 4 for entities and 6 for the world, which adds lightmap coordinates. Words
    // beyond that are not written, and the array stride stays sizeof(FxMarkVertex) in each case.
    int word = 0;
    if (kind == PassKind::StaticModel) {
        vertex->words[word++] = FX_PackMarkTexCoords(s, t);
    } else {
        vertex->words[word++] = std::bit_cast<uint32_t>(s);
        vertex->words[word++] = std::bit_cast<uint32_t>(t);
    }
    vertex->words[word++] = FX_PackUnitVec(normal);
    vertex->words[word++] = FX_PackUnitVec(tangent);
    if (kind == PassKind::World) {
        vertex->words[word++] = std::bit_cast<uint32_t>(lmapCoord[0]);
        vertex->words[word++] = std::bit_cast<uint32_t>(lmapCoord[1]);
    }
}

void WriteMarkVerts(const FxMarksSystem *marks, const FxMark &mark, PassKind kind, const MarkTransform *transform,
                    FxMarkVertex *verts)
{
    ASSERT(mark.radius >= 0.1f);
    // Maps distances from -radius to +radius onto 0 to 1: with radius 8, k is 0.0625, so a point 8
    // units along texCoordAxis gets s = 1 and the mark's centre gets 0.5. The assertion above
    // keeps the division away from zero.
    const float k = 0.5f / mark.radius;
    uint8_t color[4];
    std::memcpy(color, mark.nativeColor, sizeof(color));
    color[3] = FadedAlpha(mark);
    int written = 0;
    // Points are stored two to a group, so 5 points take three groups and only the first half of
    // the last. Both the end of the chain and pointCount stop the walk, so no more vertices are
    // written than DrawMark reserved.
    for (uint16_t group = static_cast<uint16_t>(mark.points);
         group != FX_MARK_HANDLE_NONE && written < mark.pointCount; group = marks->pointGroups[group].next) {
        const FxPointGroup &points = marks->pointGroups[group];
        for (int i = 0; i < 2 && written < mark.pointCount; ++i, ++written) {
            const FxMarkPoint &point = points.points[i];
            float d[3];
            Vec3Sub(point.xyz, mark.origin, d);
            float binormal[3];
            Vec3Cross(mark.texCoordAxis, point.normal, binormal);
            const float s = Vec3Dot(mark.texCoordAxis, d) * k + 0.5f;
            const float t = Vec3Dot(binormal, d) * k + 0.5f;
            float xyz[3], normal[3];
            if (transform) {
                TransformPoint(*transform, point.xyz, xyz);
                TransformDir(*transform, point.normal, normal);
            } else {
                Vec3Copy(point.xyz, xyz);
                Vec3Copy(point.normal, normal);
            }
            WriteMarkVertex(&verts[written], kind, xyz, color, s, t, normal, mark.texCoordAxis, point.lmapCoord);
        }
    }
}

// The bone matrix of the mark's model part: inverse base pose, then the current pose.
bool PoseTransform(const FxMarkSceneEntity &entity, const FxMark &mark, MarkTransform *out)
{
    if (!entity.obj || !entity.pose)
        return false;
    const int modelIndex = mark.context.modelTypeAndSurf & MARK_MODEL_MASK_ENTMDL_INDEX;
    // On model marks lmapIndex holds the bone number within the model part rather than a lightmap.
    const int bone = mark.context.lmapIndex;
    const int modelCount = DObjGetNumModels(entity.obj);
    if (modelIndex >= modelCount)
        return false;
    // The pose array runs through the bones of all the object's models in turn, while basePose is
    // counted per model. With models of 60 and 4 bones, bone 2 of model 1 is slot 62 in the pose
    // but entry 2 in its base pose. A null earlier model leaves the slot unknown, so the mark is
    // not drawn.
    int slot = bone;
    for (int i = 0; i < modelIndex; ++i) {
        const XModel *earlier = DObjGetModel(entity.obj, i);
        if (!earlier)
            return false;
        slot += earlier->numBones;
    }
    const XModel *model = DObjGetModel(entity.obj, modelIndex);
    if (!model || bone >= model->numBones || !model->basePose)
        return false;
    MarkTransform base, baseInverse, current;
    if (!TransformFromQuat(model->basePose[bone].quat, model->basePose[bone].trans, &base) ||
        !TransformFromQuat(entity.pose[slot].quat, entity.pose[slot].trans, &current))
        return false;
    InverseTransform(base, &baseInverse);
    ComposeTransforms(baseInverse, current, out);
    return true;
}

bool MarkKindDrawn(const FxMark &mark, PassKind kind)
{
    switch (kind) {
    case PassKind::EntityModel:
        return FX_MarkType(&mark) == MARK_MODEL_TYPE_ENT_MODEL;
    case PassKind::EntityBrush:
        return FX_MarkType(&mark) == MARK_MODEL_TYPE_ENT_BRUSH;
    default:
        return true;
    }
}

FxMarkVertex *MarkMeshVerts(uint16_t firstVertex)
{
    return static_cast<FxMarkVertex *>(R_GetMarkMeshVerts(firstVertex));
}

// Entity marks take the entity's reflection probe; on animated models the mesh's model index
// carries the entity's lighting handle, which lights those marks.
void EmitMarkDrawSurf(const FxMarkDrawSurf *surf)
{
    // Changes a copy, so surf->context stays as the triangles gave it and EmitMarkSurfaces can go
    // on comparing it with the next group's context.
    GfxMarkContext context = surf->context;
    if (surf->entityMark)
        context.reflectionProbeIndex = surf->reflectionProbeIndex;
    if (surf->animatedModel)
        context.modelIndex = surf->lightHandle;
    R_AddMarkMeshDrawSurf(surf->material, &context, surf->indices, surf->indexCount,
                          static_cast<int>(surf->lightBits));
}

// Emits the mark's triangles as draw surfaces, one per run of one context.
void EmitMarkSurfaces(MarkPass &pass, const FxMark &mark, const ListDraw &list, uint16_t *start, uint16_t *cursor,
                      uint16_t firstVertex, uint32_t lightBits)
{
    FxMarksSystem *marks = pass.marks;
    FxMarkDrawSurf surf{};
    surf.material = mark.material;
    surf.context = mark.context;
    surf.context.lmapIndex = 255;
    surf.context.reflectionProbeIndex = 255;
    surf.indices = start;
    surf.lightBits = lightBits;
    if (list.entity) {
        if (list.kind == PassKind::EntityModel && list.posed) {
            surf.lightHandle = list.entity->lightHandle;
            surf.animatedModel = true;
        }
        surf.reflectionProbeIndex = list.entity->reflectionProbeIndex;
        surf.entityMark = true;
    }
    int drawn = 0;
    for (uint16_t group = static_cast<uint16_t>(mark.tris); group != FX_MARK_HANDLE_NONE && drawn < mark.triCount;
         group = marks->triGroups[group].next) {
        const FxTriGroup &tris = marks->triGroups[group];
        for (int i = 0; i < tris.triCount && drawn < mark.triCount; ++i, ++drawn) {
            if (SurfaceContextDiffers(surf.context, tris.context)) {
                // When a differing context meets an empty run, as at the first group, it is taken
                // over without emitting anything. Otherwise the finished run goes out and the next
                // begins right behind it: after 2 triangles, 6 indices further on.
                if (surf.indexCount) {
                    EmitMarkDrawSurf(&surf);
                    surf.indices += surf.indexCount;
                    surf.indexCount = 0;
                }
                surf.context = tris.context;
            }
            // The third index may still be waiting as the carry when its surface is emitted. It
            // reaches the mesh with the next triangle, perhaps that of another mark, or through
            // FinishCarry at the end of the pass.
            cursor = WriteTriangle(marks, cursor, tris.indices[i], firstVertex);
            surf.indexCount += 3;
        }
    }
    ASSERT(surf.indexCount > 0);
    // No change of context follows the last run, so it is emitted here.
    EmitMarkDrawSurf(&surf);
}

int RoundUpToEven(int n)
{
    return (n + 1) & ~1;
}

// False when the mesh is full: the mark is freed and its list is not walked further this frame.
bool DrawMark(MarkPass &pass, uint16_t handle, const ListDraw &list)
{
    FxMarksSystem *marks = pass.marks;
    FxMark &mark = marks->marks[handle];
    MarkTransform transform;
    const MarkTransform *placed = nullptr;
    if (list.entity) {
        if (list.posed) {
            if (!PoseTransform(*list.entity, mark, &transform))
                return true;
        } else if (!TransformFromQuat(list.entity->quat, list.entity->origin, &transform)) {
            return true;
        }
        placed = &transform;
    }
    uint16_t firstVertex = 0;
    uint16_t *indices = nullptr;
    const int before = pass.indexCount;
    // Rounding both totals keeps reservations even while counting a spare place left by the mark
    // before. Two marks of one triangle each: the first reserves 4 - 0 = 4 for 3 indices, the
    // second 6 - 4 = 2, since it also uses the place left over.
    const int need = RoundUpToEven(before + 3 * mark.triCount) - RoundUpToEven(before);
    if (!R_ReserveMarkMeshVerts(mark.pointCount, &firstVertex) || !R_ReserveMarkMeshIndices(need, &indices)) {
        FX_FreeMark(marks, handle);
        return false;
    }
    pass.indexCount += 3 * mark.triCount;
    mark.frameCountDrawn = marks->frameCount;
    // After an odd total one index is still carried and its pair lies just before the new
    // reservation. In the example above the second mark gets position 4, writes from 2, and its
    // own first index stands at 3, where its surface starts.
    uint16_t *cursor = (before & 1) ? indices - 2 : indices;
    uint16_t *start = (before & 1) ? indices - 1 : indices;

    float centre[3];
    if (placed)
        TransformPoint(*placed, mark.origin, centre);
    else
        Vec3Copy(mark.origin, centre);
    const uint32_t lightBits = LightBits(pass, centre, mark.radius);
    EmitMarkSurfaces(pass, mark, list, start, cursor, firstVertex, lightBits);
    WriteMarkVerts(marks, mark, list.kind, placed, MarkMeshVerts(firstVertex));
    return true;
}

void DrawMarkList(MarkPass &pass, uint16_t head, const ListDraw &list)
{
    FxMarksSystem *marks = pass.marks;
    // Entity marks are kept out of the frustum test because their origin is in the entity's space
    // and would be compared with world-space planes.
    const bool culled = list.kind == PassKind::World || list.kind == PassKind::StaticModel;
    // The step count bounds the walk even if the links form a loop, as a list cannot hold more
    // marks than the store.
    for (int steps = 0; head != FX_MARK_HANDLE_NONE && steps < FX_MARKS_LIMIT; ++steps) {
        ASSERT(head < FX_MARKS_LIMIT);
        FxMark &mark = marks->marks[head];
        const uint16_t next = mark.nextMark;
        // Ageing comes before the tests so that the expiry check sees this frame's age; culled
        // marks and marks of the other kind age too. An expired mark is passed over, not freed
        // here.
        mark.age += marks->frameTime;
        const bool skip = FX_MarkExpired(&mark) ||
                          (culled && pass.camera &&
                           FX_CullSphere(pass.camera, pass.camera->frustumPlaneCount, mark.origin, mark.radius)) ||
                          !MarkKindDrawn(mark, list.kind);
        if (!skip && !DrawMark(pass, head, list))
            return;
        head = next;
    }
}

// Mark-mesh writing open, the store held, the pairing state fresh.
class MarkPassScope {
public:
    // The lock is the first member, so it is taken before the mesh and the marks system are
    // touched and released after the destructor body has run. A pass has to start without a carry,
    // as indexCount restarts at 0 and DrawMark derives the pairing from its parity.
    MarkPassScope(MarkPass &pass, int localClientNum, const FxMarkSceneLight *lights, int lightCount)
        : m_lock(CRITSECT_FX_MARKS), m_pass(pass)
    {
        R_BeginMarkMeshVerts();
        FX_BeginMarksThread(localClientNum);
        pass.marks = FX_GetMarksSystem(localClientNum);
        pass.localClientNum = localClientNum;
        FxSystem *system = FX_GetSystem(localClientNum);
        pass.camera = system->camera.isValid ? &system->camera : nullptr;
        pass.lights = lights;
        pass.lightCount = lights ? std::max(lightCount, 0) : 0;
        pass.indexCount = 0;
        pass.marks->hasCarryIndex = false;
    }
    ~MarkPassScope()
    {
        // The flush needs the mesh still open, because it asks for an index position.
        FinishCarry();
        FX_EndMarksThread(m_pass.localClientNum);
        R_EndMarkMeshVerts();
    }
    MarkPassScope(const MarkPassScope &) = delete;
    MarkPassScope &operator=(const MarkPassScope &) = delete;

private:
    // An odd count ends with the last index and a 0 in one pair.
    void FinishCarry()
    {
        FxMarksSystem *marks = m_pass.marks;
        if (!marks->hasCarryIndex)
            return;
        // Reserving 0 indices yields the current end. With an odd total the last reserved pair is
        // still unwritten, so it lies 2 places before that end.
        uint16_t *end = nullptr;
        if (R_ReserveMarkMeshIndices(0, &end) && end)
            WriteIndexPair(end - 2, marks->carryIndex, 0);
        else
            Com_Printf(CON_CHANNEL_FX, "FX Marks WARNING: R_ReserveMarkMeshIndices returned false\n");
        marks->hasCarryIndex = false;
    }

    CriticalSectionScope m_lock;
    MarkPass &m_pass;
};

void DrawMarksBody(void *data)
{
    FX_DrawMarks(static_cast<const FxMarksDrawCmd *>(data));
}

} // namespace

uint32_t FX_PackMarkTexCoords(float s, float t)
{
    // Re-biases the exponent and cuts the mantissa by shifting the bits, then puts the sign back.
    // 1.0 (0x3F800000) becomes -1024 after the shift, whose low 14 bits are 0x3C00, and 0.5
    // becomes 0x3800, so s = 1 and t = 0.5 pack to 0x38003C00. The clamp turns tiny magnitudes
    // into 0 and holds huge ones at the largest bit pattern.
    const auto half = [](float value) {
        const uint32_t b = std::bit_cast<uint32_t>(value);
        const int32_t v = std::clamp(static_cast<int32_t>((b << 1) ^ 0x80000000u) >> 14, -16384, 16383);
        return (static_cast<uint32_t>(v) & 0x3FFFu) | ((b >> 16) & 0xC000u);
    };
    return half(s) | (half(t) << 16);
}

void FX_DrawWorldMarks(int localClientNum, const FxMarkSceneLight *lights, int lightCount)
{
    if (!Dvar_GetBool(fx_marks))
        return;
    MarkPass pass{};
    MarkPassScope scope(pass, localClientNum, lights, lightCount);
    DrawMarkList(pass, pass.marks->firstWorldMarkHandle, {PassKind::World, nullptr, false});
}

void FX_DrawStaticModelMarks(int localClientNum, const FxMarkScene *scene, const FxMarkSceneLight *lights,
                             int lightCount)
{
    // The console may turn the settings off between the caller's test and this one.
    if (!Dvar_GetBool(fx_marks) || !Dvar_GetBool(fx_marks_smodels))
        return;
    MarkPass pass{};
    MarkPassScope scope(pass, localClientNum, lights, lightCount);
    if (!scene || !scene->smodelVisibility || !scene->smodelInUse)
        return;
    // Static-model lists have no table of heads, so each handle is asked whether it heads one. The
    // head's modelIndex then stands for its whole list. A full mesh ends just the list being
    // drawn, and the loop goes on to the next.
    for (int i = 0; i < FX_MARKS_LIMIT; ++i) {
        const uint16_t handle = static_cast<uint16_t>(i);
        if (!FX_MarkHeadsStaticModelList(pass.marks, handle))
            continue;
        const int model = pass.marks->marks[i].context.modelIndex;
        if (model >= scene->smodelCount || !scene->smodelVisibility[model] || !scene->smodelInUse[model])
            continue;
        DrawMarkList(pass, handle, {PassKind::StaticModel, nullptr, false});
    }
}

void FX_DrawEntityMarks(int localClientNum, const FxMarkSceneLight *lights, int lightCount)
{
    if (!Dvar_GetBool(fx_marks) || !Dvar_GetBool(fx_marks_ents))
        return;
    const FxMarkScene *scene = FX_GetMarkScene(localClientNum);
    MarkPass pass{};
    MarkPassScope scope(pass, localClientNum, lights, lightCount);
    if (!scene)
        return;
    // entnum indexes entFirstMarkHandles, so it is held below both the scene's limit and the
    // constant FX_MARKS_ENT_LIMIT.
    const int limit = std::min(scene->entityLimit, static_cast<int32_t>(FX_MARKS_ENT_LIMIT));
    for (int i = 0; i < scene->entityCount; ++i) {
        const FxMarkSceneEntity &entity = scene->entities[i];
        if (entity.entnum < 0 || entity.entnum >= limit || !entity.visible)
            continue;
        const uint16_t head = pass.marks->entFirstMarkHandles[entity.entnum];
        switch (entity.kind) {
        case FX_MARK_SCENE_POSE:
            DrawMarkList(pass, head, {PassKind::EntityModel, &entity, true});
            break;
        case FX_MARK_SCENE_PLACEMENT:
            DrawMarkList(pass, head, {PassKind::EntityModel, &entity, false});
            break;
        case FX_MARK_SCENE_BRUSH:
            DrawMarkList(pass, head, {PassKind::EntityBrush, &entity, false});
            break;
        default:
            break;
        }
    }
    if (scene->viewModel && scene->viewModel->visible)
        DrawMarkList(pass, pass.marks->firstViewModelMarkHandle, {PassKind::EntityModel, scene->viewModel, true});
}

void FX_DrawMarks(const FxMarksDrawCmd *cmd)
{
    FX_DrawWorldMarks(cmd->localClientNum, cmd->lights, cmd->lightCount);
    if (!Dvar_GetBool(fx_marks))
        return;
    PIXBeginNamedEvent(0, "Mark verts");
    if (Dvar_GetBool(fx_marks_smodels))
        FX_DrawStaticModelMarks(cmd->localClientNum, FX_GetMarkScene(cmd->localClientNum), cmd->lights,
                                cmd->lightCount);
    if (Dvar_GetBool(fx_marks_ents))
        FX_DrawEntityMarks(cmd->localClientNum, cmd->lights, cmd->lightCount);
    PIXEndNamedEvent();
}

void FX_QueueMarksDraw(int localClientNum)
{
    // Runs before the test, so the marks frame advances even while drawing is switched off.
    FX_NextMarksFrame(localClientNum);
    if (!Dvar_GetBool(fx_marks_draw))
        return;
    const FxMarkScene *scene = FX_GetMarkScene(localClientNum);
    FxMarksDrawCmd cmd{};
    cmd.localClientNum = localClientNum;
    // The command carries the scene's light array by pointer, so that array has to stay in place
    // until the worker has run.
    cmd.lights = scene ? scene->lights : nullptr;
    cmd.lightCount = scene ? scene->lightCount : 0;
    Com_AddWorkerCmd(&fx_marks_drawWorkerCmd, &cmd, nullptr);
}

void FX_WaitForMarksDrawWorkers()
{
    PIXBeginNamedEvent(0, "wait & assist fx_marks_draw");
    // A command that waits for "fx_add_mark" is requeued, and between being run and being queued
    // again it counts neither as queued nor as running: finish until the group is idle.
    while (jqPoll(&fx_marks_drawModule.Group))
        Com_FinishWorkerCmdsOfType(&fx_marks_drawWorkerCmd);
    PIXEndNamedEvent();
}

void FX_BindMarksDrawWorker()
{
    R_BindWorkerCmdBody(&fx_marks_drawWorkerCmd, DrawMarksBody);
}

void FX_UnbindMarksDrawWorker()
{
    R_BindWorkerCmdBody(&fx_marks_drawWorkerCmd, nullptr);
}
