#pragma once
// Players in the local client's view, as the last drawn frame left them: the client game's player
// entities valid in the snapshot, and the renderer's scene holding a camera-visible record for
// each player shown. Restores the entities and the renderer's state when it goes.
#include <cstdint>
#include <vector>

#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "gfx_d3d/r_dpvs.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_scene.h"
#include "support/cg_world_fixture.h"

class DemoVisiblePlayers {
public:
    explicit DemoVisiblePlayers(int players = 32)
        : m_savedConfig(gfxCfg), m_savedRegistered(rg.registered)
    {
        const vec3_t origin = {0.0f, 0.0f, 0.0f};
        for (int c = 0; c < players && c < CG_MAX_ENTITIES; ++c)
            m_clientGame.Place(c, origin);
        R_SetConfig(&GFX_DEDICATED_CONFIG);
        R_InitSceneBuffers();
        rg.registered = true;
        Show(0);
    }
    ~DemoVisiblePlayers()
    {
        Show(0);
        rg.registered = m_savedRegistered;
        gfxCfg = m_savedConfig;
    }
    DemoVisiblePlayers(const DemoVisiblePlayers &) = delete;
    DemoVisiblePlayers &operator=(const DemoVisiblePlayers &) = delete;

    // The frame's scene: one camera-visible model for each client of the mask, nothing else.
    void Show(uint32_t clientMask)
    {
        for (uint32_t i = 0; i < scene.sceneModelCount.load(); ++i)
            scene.dpvs.sceneXModelIndex[scene.sceneModel[i].entnum] = 0xFFFF;
        scene.dpvs.localClientNum = 0;
        uint32_t count = 0;
        for (int c = 0; c < 32; ++c) {
            if (!(clientMask >> c & 1))
                continue;
            scene.sceneModel[count] = GfxSceneModel{};
            scene.sceneModel[count].entnum = static_cast<uint16_t>(c);
            scene.sceneModelVisData[SCENE_VIEW_CAMERA][count] = 1;
            scene.dpvs.sceneXModelIndex[c] = static_cast<uint16_t>(count);
            ++count;
        }
        scene.sceneModelCount.store(count);
    }

private:
    CgWorldFixture m_clientGame;
    GfxConfiguration m_savedConfig;
    bool m_savedRegistered;
};
