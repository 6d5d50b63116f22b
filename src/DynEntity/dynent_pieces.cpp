/*
 * Turns a broken object's set of piece models into box-shaped physics bodies, throws them along
 * the hit direction and draws them until they are cleared. Spawning places each piece in the
 * world, has its body built from the model's bounds, pushes it and appends a record to a fixed
 * array. Drawing walks that array and hands each active piece to the scene at its body's
 * interpolated placement. The physics lock is taken around the body work in spawning, drawing and
 * clearing.
 */
#include "DynEntity/dynent_pieces.h"

#include "DynEntity/dynent_dvars.h"
#include "gfx_d3d/r_scene.h"
#include "physics/phys_assets.h"
#include "physics/phys_geom_build.h"
#include "physics/phys_gjk_geoms.h"
#include "physics/phys_world.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "universal/assertive.h"
#include "universal/com_filters.h"
#include "universal/com_quat.h"
#include "universal/com_random.h"
#include "universal/com_vector.h"
#include "xanim/xmodel.h"

namespace {

// Entries 0 to s_pieceCount - 1 are in use. Pieces are appended one at a time and removed all at
// once, so the used range has no gaps.
DynEntPiece s_pieces[DYNENT_PIECES_MAX];
int s_pieceCount;

enum : int {
    SURFACE_TYPE_SHIFT = 20,
    SURFACE_TYPE_MASK = 0x3F,
};

int PieceSurfaceType(const XModel *model)
{
    // The first collision surface speaks for the whole piece. The type is six bits wide from bit
    // 20 up, so flags of 0x00500000 give 5.
    if (!model->collSurfs || model->collSurfCount <= 0)
        return GJK_SURFACE_TYPE_DEFAULT;
    return (model->collSurfs[0].surfFlags >> SURFACE_TYPE_SHIFT) & SURFACE_TYPE_MASK;
}

bool HasFlatBounds(const XModel *model)
{
    // The comparison is exact: one axis of zero thickness refuses the model, while a very thin box
    // still passes.
    return model->mins[0] == model->maxs[0] || model->mins[1] == model->maxs[1] || model->mins[2] == model->maxs[2];
}

// A 15-bit random in [-1, 1], as the spread expects.
float SignedUnitRandom()
{
    return static_cast<float>(I_rand()) / static_cast<float>(I_RAND_MAX) * 2.0f - 1.0f;
}

void ThrowPiece(physObjId body, const PhysPreset *preset, const vec3_t hitPos, const vec3_t hitDir)
{
    vec3_t dir;
    for (int i = 0; i < 3; ++i) {
        const float r = SignedUnitRandom();
        // Blends each component from the hit direction toward the random value: fraction 0 keeps
        // hitDir, 1 is fully random. With hitDir 1, r -1 and fraction 0.25 the result is 0.5. The
        // vector is not normalized afterwards, so the spread changes its length too.
        dir[i] = hitDir[i] + (r - hitDir[i]) * preset->piecesSpreadFraction;
    }
    Phys_ObjBulletImpact(body, hitPos, dir, Dvar_GetFloat(dynEntPieces_impactForce), preset->bulletForceScale);
}

} // namespace

void DynEntPieces_Spawn(int localClientNum, const XModelPieces *pieces, const vec3_t origin, const vec3_t axis[3],
                        const vec3_t hitPos, const vec3_t hitDir)
{
    (void)localClientNum;
    ASSERT(pieces);
    vec4_t quat;
    AxisToQuat(axis, quat);
    for (int i = 0; i < pieces->numPieces; ++i) {
        XModel *model = pieces->pieces[i].model;
        if (!model)
            continue;
        if (HasFlatBounds(model)) {
            Com_PrintWarning(CON_CHANNEL_PHYS, "Failed to spawn pieces model '%s'.  No bounds.\n", model->name);
            continue;
        }
        vec3_t position;
        Vec3Copy(origin, position);
        for (int k = 0; k < 3; ++k)
            Vec3Mad(position, pieces->pieces[i].offset[k], axis[k], position);
        const PhysPreset *preset = model->physPreset;
        vec3_t velocity;
        vec3_t angular;
        // Read afresh for each piece, because the preset's upward speed is added to velocity below
        // and would otherwise pile up from piece to piece.
        Dvar_GetVec3(dynEntPieces_velocity, velocity);
        Dvar_GetVec3(dynEntPieces_angularVelocity, angular);
        if (preset)
            velocity[2] += preset->piecesUpwardVelocity;
        Phys_Lock();
        const physObjId body = DynEntPieces_CreatePhysObj(preset, model->name, PieceSurfaceType(model), model->mins,
                                                          model->maxs, position, quat, velocity, angular);
        if (body) {
            // ThrowPiece reads the preset unchecked. That holds because creation returns a null
            // body when the preset is null.
            ThrowPiece(body, preset, hitPos, hitDir);
            s_pieces[s_pieceCount++] = {model, body, 0, 1};
        }
        Phys_Unlock();
    }
}

physObjId DynEntPieces_CreatePhysObj(const PhysPreset *preset, const char *modelName, int surfaceType,
                                     const vec3_t mins, const vec3_t maxs, const vec3_t position, const float quat[4],
                                     const vec3_t velocity, const vec3_t angularVelocity)
{
    // The capacity test keeps the append in DynEntPieces_Spawn within s_pieces, which has no check
    // of its own there.
    if (s_pieceCount >= DYNENT_PIECES_MAX || !preset) {
        Com_PrintWarning(CON_CHANNEL_PHYS, "Failed to spawn pieces model '%s'.  It is missing physics preset.\n",
                         modelName);
        return PHYS_OBJ_ID_NULL;
    }
    gjk_geom_list list = {nullptr, 0};
    create_gjk_geom_collision_visitor builder(&list);
    gjk_aabb_t *geom = gjk_aabb_create_from_bounds(mins, maxs, surfaceType, &builder);
    ASSERT(geom);
    builder.push_geom(geom);
    const physObjId body = Phys_ObjCreate(position, quat, velocity, preset, &list, -1, 0, PHYS_OBJ_TYPE_PIECE);
    if (!body) {
        Com_PrintWarning(CON_CHANNEL_PHYS, "Failed to create physics object for '%s'.\n", modelName);
        return PHYS_OBJ_ID_NULL;
    }
    Phys_ObjSetAngularVelocityFromAngles(body, angularVelocity);
    return body;
}

void DynEntPieces_AddDrawSurfs()
{
    PIXBeginNamedEvent(0xFFFFFFFF, "DynEntPieces_AddDrawSurfs");
    for (int i = 0; i < s_pieceCount; ++i) {
        DynEntPiece &piece = s_pieces[i];
        if (!piece.active)
            continue;
        GfxPlacement placement;
        // The lock covers just the copy of the body's state; the draw below works from the local
        // placement.
        Phys_Lock();
        Phys_ObjGetInterpolatedState(piece.body, placement.origin, placement.quat);
        Phys_Unlock();
        // A body the simulation blew up leaves no placement to draw.
        if (R_IsXModelPlacement(piece.model, &placement, 1.0f))
            R_AddXModelToScene(piece.model, &placement, 1.0f, 0, &piece.lightingHandle, 0.0f);
    }
    PIXEndNamedEvent();
}

void DynEntPieces_Clear()
{
    Phys_Lock();
    for (int i = 0; i < s_pieceCount; ++i) {
        if (s_pieces[i].body)
            Phys_ObjDestroy(s_pieces[i].body);
        s_pieces[i] = {};
    }
    s_pieceCount = 0;
    Phys_Unlock();
}

int DynEntPieces_Count()
{
    return s_pieceCount;
}

const DynEntPiece *DynEntPieces_Get(int index)
{
    ASSERT(index >= 0 && index < s_pieceCount);
    // Points into the shared array, so DynEntPieces_Clear resets the record under a caller that
    // still holds it.
    return &s_pieces[index];
}
