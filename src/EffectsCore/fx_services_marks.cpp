#include "EffectsCore/fx_services_marks.h"

namespace {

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

// Fragments come from the renderer; what else is asked of the client game and the mark mesh has
// the dedicated server's answers.
const FxMarksServices s_standIns = {R_MarkFragments, NoVerts,  NoIndices,   NoVertMemory, NoDrawSurf,
                                    EmptyScene,      NoEntity, NoViewModel, NoText};
const FxMarksServices *s_services = &s_standIns;

} // namespace

void FX_SetMarksServices(const FxMarksServices *services)
{
    s_services = services ? services : &s_standIns;
}

const FxMarksServices *FX_GetMarksServices()
{
    return s_services;
}
