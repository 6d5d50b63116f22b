#include "EffectsCore/fx_services_marks.h"

#include <cstring>

#include "universal/assertive.h"
#include "universal/com_vector.h"

namespace {

// No render world is loaded: a query clips against nothing.
void NoFragments(const FxMarkFragmentQuery *, FxMarkFragmentCallback, void *, int, FxMarkTri *, int, FxMarkPoint *)
{
}

// The renderer's mark mesh holds 32-byte vertices and mark vertices are 44 bytes, so marks reserve
// nothing there until the two agree.
bool NoVerts(int, uint16_t *)
{
    return false;
}

bool NoIndices(int, uint16_t **)
{
    return false;
}

FxMarkVertex *NoVertMemory(uint16_t)
{
    return nullptr;
}

void NoDrawSurf(const FxMarkDrawSurf *)
{
}

const FxMarkScene *EmptyScene(int)
{
    static const FxMarkScene empty{};
    return &empty;
}

// The dedicated server has no client game, so no client entity and no view model.
bool NoEntity(int, int, FxMarkEntityInfo *)
{
    return false;
}

bool NoViewModel(int, FxMarkViewModelInfo *)
{
    return false;
}

void NoText(const char *, float, float, float)
{
}

const FxMarksServices s_standIns = {NoFragments, NoVerts,  NoIndices,   NoVertMemory, NoDrawSurf,
                                    EmptyScene,  NoEntity, NoViewModel, NoText};
const FxMarksServices *s_services = &s_standIns;

bool AddTarget(FxMarkFragmentQuery *query, uint8_t kind, int entnum, int brushModel, const DObj *obj,
               const float origin[3], const float angles[3])
{
    if (query->targetCount >= FX_MARK_QUERY_TARGET_LIMIT)
        return false;
    FxMarkQueryTarget &target = query->targets[query->targetCount++];
    target.kind = kind;
    target.entnum = static_cast<uint16_t>(entnum);
    target.brushModel = brushModel;
    target.obj = obj;
    Vec3Copy(origin, target.origin);
    Vec3Copy(angles, target.angles);
    return true;
}

} // namespace

void FX_SetMarksServices(const FxMarksServices *services)
{
    s_services = services ? services : &s_standIns;
}

const FxMarksServices *FX_GetMarksServices()
{
    return s_services;
}

void R_MarkFragmentsSetup(FxMarkFragmentQuery *query, int against, const float origin[3], const float axis[3][3],
                          float radius, const FxCamera *camera, Material *material)
{
    std::memset(query, 0, sizeof(*query));
    query->against = against;
    Vec3Copy(origin, query->origin);
    for (int i = 0; i < 3; ++i)
        Vec3Copy(axis[i], query->axis[i]);
    query->radius = radius;
    query->camera = camera;
    query->material = material;
}

bool R_MarkFragments_AddBModel(FxMarkFragmentQuery *query, int brushModel, const FxMarkEntityInfo *entity, int entnum)
{
    return AddTarget(query, FX_MARK_TARGET_BRUSH, entnum, brushModel, nullptr, entity->origin, entity->angles);
}

bool R_MarkFragments_AddDObj(FxMarkFragmentQuery *query, const DObj *obj, const FxMarkEntityInfo *entity, int entnum)
{
    return AddTarget(query, FX_MARK_TARGET_DOBJ, entnum, -1, obj, entity->origin, entity->angles);
}

bool R_MarkFragments_AddViewModel(FxMarkFragmentQuery *query, const FxMarkViewModelInfo *viewModel)
{
    float angles[3];
    AxisToAngles(viewModel->axis, angles);
    return AddTarget(query, FX_MARK_TARGET_VIEWMODEL, FX_MARKS_ENT_LIMIT - 1, -1, viewModel->obj, viewModel->origin,
                     angles);
}
