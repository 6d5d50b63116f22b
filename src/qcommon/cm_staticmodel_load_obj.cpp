/*
 * Builds collision records for the map's placed models and traces segments against them. Loading
 * reads the entity text twice: once to count the matching entities, so that one array can be
 * allocated, and once to fill it. Each record stores an inverse scaled rotation, which both traces
 * use to carry the segment into the model's own space. The same matrix then turns a hit normal
 * back to the world.
 */
#include "qcommon/cm_staticmodel_load_obj.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "gfx_d3d/r_staticmodel.h"
#include "qcommon/cm_entity_block.h"
#include "qcommon/cm_load.h"
#include "qcommon/cm_traceresults.h"
#include "qcommon/com_bsp_load_obj.h"
#include "qcommon/com_error.h"
#include "qcommon/com_profilemapload.h"
#include "universal/assertive.h"
#include "universal/com_filenames.h"
#include "universal/com_hunk.h"
#include "universal/com_vector.h"
#include "universal/memtrack.h"
#include "universal/q_parse.h"
#include "xanim/xmodel_utils.h"

enum : int {
    // Keys and values of the entity text are read into buffers of this size.
    STATIC_MODEL_PAIR_SIZE = 64,
};

// Models

static void *CM_Hunk_AllocXModel(int size)
{
    return Hunk_Alloc(size, "CM_Hunk_AllocXModel", TRACK_RENDERER_MODELS);
}

static void *CM_Hunk_AllocXModelColl(int size)
{
    return Hunk_Alloc(size, "CM_Hunk_AllocXModelColl", TRACK_COLLISION_MODEL_TRI);
}

XModel *CM_XModelPrecache(const char *name)
{
    // Both allocators draw on the hunk but under different tracking labels, so collision data is
    // counted apart from the rest of the model.
    return XModelPrecache(name, CM_Hunk_AllocXModel, CM_Hunk_AllocXModelColl);
}

// Records

// A record whose model gives no bounds keeps contents 0 and takes part in nothing.
static void CM_InitStaticModel(ClipStaticModel *staticModel, const vec3_t origin, const vec3_t angles, float scale)
{
    Vec3Copy(origin, staticModel->origin);
    vec3_t axis[3];
    AnglesToAxis(angles, axis);
    const float invScale = 1.0f / scale;
    float scaledAxis[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The transposed axes divided by the scale undo the placement's rotation and scaling
            // without a general matrix inverse. At scale 2 the stored entries are half those of
            // the plain rotation.
            staticModel->invScaledAxis[i][j] = axis[j][i] * invScale;
            scaledAxis[i][j] = axis[i][j] * scale;
        }
    }
    vec3_t mins;
    vec3_t maxs;
    if (!XModelGetStaticBounds(staticModel->xmodel, scaledAxis, mins, maxs))
        return;
    // The bounds are computed from the rotated and scaled axes alone, so the origin still has to
    // be added.
    Vec3Add(mins, origin, staticModel->absmin);
    Vec3Add(maxs, origin, staticModel->absmax);
    // Surface boxes come from the model file: an empty or unordered box bounds nothing.
    for (int i = 0; i < 3; ++i) {
        // The comparison is negated so that a NaN bound also fails it. A flat box, with equal
        // bounds on an axis, passes.
        if (!(staticModel->absmax[i] >= staticModel->absmin[i]))
            return;
    }
    // Contents are set last, so the record can match a mask only once its bounds have been
    // checked.
    staticModel->contents = staticModel->xmodel->contents;
}

bool CM_CreateStaticModel(ClipStaticModel *staticModel, const char *name, const vec3_t origin, const vec3_t angles,
                          float scale)
{
    ASSERT(staticModel);
    ASSERT(name);
    if (!name[0])
        Com_Error(ERR_DROP, "\x15" "Missing model name at %.0f %.0f %.0f", origin[0], origin[1], origin[2]);
    // This has to come before CM_InitStaticModel, which divides by the scale.
    if (scale == 0.0f)
        Com_Error(ERR_DROP, "\x15" "Static model [%s] has scale of 0.0", name);
    // The placement comes from the entity text: one that is not finite places nothing.
    if (!Vec3IsFinite(origin) || !Vec3IsFinite(angles) || !std::isfinite(scale))
        return false;
    XModel *model = CM_XModelPrecache(name);
    if (!model || !model->collSurfs)
        return false;
    // Nothing is written to the record before this point, so after a false return the caller can
    // use the same slot for the next entity.
    staticModel->xmodel = model;
    CM_InitStaticModel(staticModel, origin, angles, scale);
    // True is returned even when the bounds were rejected; such a record takes up a slot but has
    // no contents.
    return true;
}

// The entity text

namespace {

// What one entity block says about a static model.
struct StaticModelEntity {
    // The initial values stand for keys that the entity leaves out: no rotation, scale 1, placed
    // at the world origin.
    bool isStaticModel = false;
    char model[STATIC_MODEL_PAIR_SIZE] = "";
    vec3_t origin = {0.0f, 0.0f, 0.0f};
    vec3_t angles = {0.0f, 0.0f, 0.0f};
    float scale = 1.0f;
    int smid = 0;
};

} // namespace

static bool CM_IsStaticModelClass(const char *key, const char *value)
{
    return !I_stricmp(key, "classname") && !I_stricmp(value, "misc_model");
}

static uint32_t CM_CountStaticModels(const char *text)
{
    uint32_t count = 0;
    bool isStaticModel = false;
    // The flag is accumulated because the classname may stand anywhere among the block's pairs.
    auto onPair = [&](const char *key, const char *value) { isStaticModel |= CM_IsStaticModelClass(key, value); };
    while (CM_ParseEntityBlock(&text, onPair)) {
        count += isStaticModel;
        // Without this reset, each block after the first static model would be counted as well.
        isStaticModel = false;
    }
    return count;
}

static void CM_ReadStaticModelPair(const char *key, const char *value, StaticModelEntity *ent)
{
    if (CM_IsStaticModelClass(key, value)) {
        ent->isStaticModel = true;
    } else if (!I_stricmp(key, "model")) {
        // The name is stored without its path prefix, and is cut to fit the 64-byte buffer,
        // terminator included.
        I_strlcpy(ent->model, Com_IsXModelPath(value) ? value + 7 : value, sizeof(ent->model));
    } else if (!I_stricmp(key, "origin")) {
        // Numbers that are missing keep their earlier values: "10 20" sets x and y and leaves z at
        // 0.
        sscanf(value, "%f %f %f", &ent->origin[0], &ent->origin[1], &ent->origin[2]);
    } else if (!I_stricmp(key, "angles")) {
        sscanf(value, "%f %f %f", &ent->angles[0], &ent->angles[1], &ent->angles[2]);
    } else if (!I_stricmp(key, "modelscale")) {
        sscanf(value, "%f", &ent->scale);
    } else if (!I_stricmp(key, "smid")) {
        // The %i conversion takes its base from the prefix, so "12" is 12, "0x10" is 16 and "010"
        // is 8.
        sscanf(value, "%i", &ent->smid);
    }
}

static void CM_CreateStaticModels(const char *text, uint32_t count)
{
    StaticModelEntity ent;
    auto onPair = [&](const char *key, const char *value) { CM_ReadStaticModelPair(key, value, &ent); };
    while (CM_ParseEntityBlock(&text, onPair)) {
        // The model is created only after the whole block has been read, since its keys can come
        // in any order.
        if (ent.isStaticModel) {
            char name[STATIC_MODEL_NAME_SIZE];
            R_GetStaticModelName(name, sizeof(name), ent.model, ent.smid);
            // Both passes apply the same class test to the same text, so the second cannot find
            // more models than were counted.
            ASSERT(cm.numStaticModels < count);
            // The index advances only on success, which keeps the records contiguous. If 2 of 5
            // entities fail, the first 3 slots are filled and numStaticModels is 3.
            if (CM_CreateStaticModel(&cm.staticModelList[cm.numStaticModels], name, ent.origin, ent.angles, ent.scale))
                ++cm.numStaticModels;
        }
        ent = StaticModelEntity();
    }
}

void CM_LoadStaticModels()
{
    // Both are cleared ahead of the early returns, so a map without static models does not keep an
    // earlier map's list.
    cm.numStaticModels = 0;
    cm.staticModelList = nullptr;
    // A map without entity text places nothing.
    const char *text = Com_GetBspEntityString(nullptr);
    if (!text)
        return;
    uint32_t count;
    {
        EntityParseSession session("CM_LoadStaticModels");
        count = CM_CountStaticModels(text);
    }
    if (!count)
        return;
    // The count is an upper limit, as entities whose model is refused are discovered only in the
    // second pass.
    cm.staticModelList = static_cast<ClipStaticModel *>(Hunk_Alloc(static_cast<int>(count * sizeof(ClipStaticModel)),
                                                                   "CM_CreateStaticModel", TRACK_COLLISION_MODEL_TRI));
    Com_ProfileMapLoad_BeginScope("Create static model collision");
    {
        EntityParseSession session("CM_LoadStaticModels");
        CM_CreateStaticModels(text, count);
    }
    Com_ProfileMapLoad_EndScope();
}

// Traces in model space

// Component i = sum over j of invScaledAxis[j][i] * (p - origin)[j].
static void CM_StaticModelLocalPoint(const ClipStaticModel *staticModel, const vec3_t p, vec3_t out)
{
    vec3_t offset;
    Vec3Sub(p, staticModel->origin, offset);
    for (int i = 0; i < 3; ++i) {
        // The stored matrix is transposed, so reading down column i projects the offset on the
        // model's axis i and divides by the scale. Unrotated at scale 2 with origin x 100, a point
        // at x 110 lands at 5.
        out[i] = staticModel->invScaledAxis[0][i] * offset[0] + staticModel->invScaledAxis[1][i] * offset[1] +
                 staticModel->invScaledAxis[2][i] * offset[2];
    }
}

void CM_TraceStaticModel(ClipStaticModel *staticModel, TraceResults *trace, const vec3_t start, const vec3_t end,
                         int contentmask)
{
    vec3_t localStart;
    vec3_t localEnd;
    CM_StaticModelLocalPoint(staticModel, start, localStart);
    CM_StaticModelLocalPoint(staticModel, end, localEnd);
    // The mapping keeps proportions along the segment, so a fraction found in model space is valid
    // in the world and can be compared with the trace's current one.
    if (XModelTraceLine(staticModel->xmodel, trace, localStart, localEnd, contentmask) < 0)
        return;
    trace->staticModel = staticModel;
    Trace_SetHit(trace, TRACE_HITTYPE_ENTITY, ENTITYNUM_WORLD);
    const vec3_t local = {trace->normal[0], trace->normal[1], trace->normal[2]};
    for (int i = 0; i < 3; ++i) {
        // Reading along the rows rotates the normal back to world space but also multiplies it by
        // 1 / scale: at scale 2 a unit normal comes out with length 0.5, hence the normalise after
        // the loop.
        trace->normal[i] = staticModel->invScaledAxis[i][0] * local[0] + staticModel->invScaledAxis[i][1] * local[1] +
                           staticModel->invScaledAxis[i][2] * local[2];
    }
    Vec3Normalize(trace->normal);
}

bool CM_SightTraceStaticModel(const ClipStaticModel *staticModel, const vec3_t start, const vec3_t end, int contentmask)
{
    vec3_t localStart;
    vec3_t localEnd;
    CM_StaticModelLocalPoint(staticModel, start, localStart);
    CM_StaticModelLocalPoint(staticModel, end, localEnd);
    TraceResults scratch;
    std::memset(&scratch, 0, sizeof(scratch));
    // Starting from the full length makes a hit anywhere on the segment count; the scratch result
    // is then discarded.
    scratch.fraction = 1.0f;
    return XModelTraceLine(staticModel->xmodel, &scratch, localStart, localEnd, contentmask) < 0;
}
