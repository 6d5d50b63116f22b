/*
 * Builds a two-bone model in memory, enters it in the hunk's file-data lookup under its name, and
 * puts it on entities by that name. GameTestModelScope wraps the build for tests with model
 * instances: it clears g_empty, sets up the DObj strings, then makes the model, and undoes these
 * steps in reverse. GameTestModel_Give needs the model to exist already, as it passes on only the
 * name.
 */
#include "support/game_test_model.h"

#include <cstring>

#include "game/g_csindex.h"
#include "game/g_dobj.h"
#include "game/g_local.h"
#include "server/sv_game.h"
#include "universal/com_filedata.h"
#include "xanim/dobj.h"

GameTestModel::GameTestModel(const char *name, const char *rootBone, const char *upperBone) : m_model(2, name)
{
    m_model.NameBones({rootBone, upperBone});
    // The upper tag's place in the base pose and as the local pose the skeleton is built from.
    m_model.Pose()[1].trans[2] = kUpperTagHeight;
    m_model.Local(1, {0, 0, 0, 32767}, {0.0f, 0.0f, kUpperTagHeight});
    XModel *model = m_model.Get();
    for (int bone = 0; bone < 2; ++bone) {
        XBoneBounds *box = &model->boneBounds[bone];
        std::memset(box, 0, sizeof(*box));
        for (int axis = 0; axis < 3; ++axis) {
            box->bounds[0][axis] = -8.0f;
            box->bounds[1][axis] = 8.0f;
        }
        // Squared distance from the box's centre to a corner: 8*8 + 8*8 + 8*8 = 192.
        box->radiusSquared = 192.0f;
        box->collmapIndex = 255;
    }
    m_model.Surface(XModelQuadSurface({-8, 8, 0}, {-8, -8, 0}, {-8, -8, 16}, {-8, 8, 16}, 0), 1);
    m_model.Surface(XModelQuadSurface({-8, 8, 32}, {-8, -8, 32}, {-8, -8, 48}, {-8, 8, 48}, 1), 1);
    model->radius = 48.0f;
    std::memset(&m_geom, 0, sizeof(m_geom));
    m_geom.type = PHYS_GEOM_BOX;
    for (int axis = 0; axis < 3; ++axis) {
        m_geom.axis[axis][axis] = 1.0f;
        m_geom.halfLengths[axis] = 8.0f;
    }
    // The model ends up pointing into this object's own members, so the object must outlive each
    // use of the model.
    m_collmap = {1, &m_geom, 1};
    m_collmaps[0] = &m_collmap;
    model->collmapCount = 1;
    model->collmaps = m_collmaps;
    model->name = Hunk_SetDataForFile(FILE_DATA_KIND_XMODEL, name, model, SV_AllocXModelPrecache);
}

GameTestModelScope::GameTestModelScope(const char *name, const char *rootBone, const char *upperBone)
    : m_savedEmpty(g_empty)
{
    g_empty = 0;
    DObj_InitStrings();
    m_model.emplace(name, rootBone, upperBone);
}

GameTestModelScope::~GameTestModelScope()
{
    m_model.reset();
    DObj_ShutdownStrings();
    g_empty = m_savedEmpty;
}

void GameTestModel_Give(game_entity_t *ent, const char *name)
{
    level.initializing = 1;
    G_EntitySetModelIndex(ent, name);
    level.initializing = 0;
    game_client_t *client = ent->client;
    // The client is detached for the update, so the instance is built as for an entity without
    // one, then put back.
    ent->client = nullptr;
    G_UpdateEntityDObj(ent);
    ent->client = client;
}
