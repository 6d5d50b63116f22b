#pragma once
// IK tests over the in-memory player skeleton. IKPlayerRig makes entity 0 a player standing on
// the world at the origin (no game client unless a test gives one), sets the server's pool of
// states and builds server model instances of entity 0 whose skeleton each Evaluate computes
// afresh at a new IK time, as the server's skeleton evaluation would; EndRig puts entity 0, the pool
// and the frame counter back. IKPlayerTest runs it without a map.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/g_local.h"
#include "ik/ik_import.h"
#include "ik/ik_layers.h"
#include "ik/ik_math.h"
#include "ik/ik_pass.h"
#include "ik/ik_system.h"
#include "qcommon/common.h"
#include "support/engine_env.h"
#include "support/ik_player_model.h"
#include "xanim/dobj_skel.h"
#include "xanim/xanim_test_support.h"

class IKPlayerRig {
public:
    void BeginRig()
    {
        m_savedPool = IK_GetStatePool(-1);
        m_pool = std::make_unique<IKState[]>(IK_STATE_POOL_SIZE);
        IK_SetStatePool(m_pool.get(), -1);
        m_savedFrame = com_frameCount;
        std::memcpy(&m_savedEntity, &g_entities[0], sizeof(m_savedEntity));
        game_entity_t *ent = &g_entities[0];
        std::memset(ent, 0, sizeof(*ent));
        ent->s.eType = ET_PLAYER;
        ent->s.groundEntityNum = 1022;
        ent->r.inuse = 1;
    }
    void EndRig()
    {
        for (auto &obj : m_objects)
            DObjFree(obj.get());
        m_objects.clear();
        for (auto &model : m_models)
            model->ReleaseNames();
        m_models.clear();
        std::memcpy(&g_entities[0], &m_savedEntity, sizeof(m_savedEntity));
        IK_SetStatePool(nullptr, -1);
        if (m_savedPool)
            IK_SetStatePool(m_savedPool, -1);
        com_frameCount = m_savedFrame;
    }

    // A server instance of entity 0 over a player model built with the options.
    DObj *Player(const IKPlayerModel::Options &options = {})
    {
        m_models.push_back(std::make_unique<IKPlayerModel>(options));
        DObjModel entry = {};
        entry.model = m_models.back()->Get();
        m_objects.push_back(std::make_unique<DObj>());
        DObj *obj = m_objects.back().get();
        std::memset(obj, 0, sizeof(*obj));
        DObjCreate(&entry, 1, nullptr, obj, 1, true, false, -1);
        m_skel.assign(obj->numBones, DObjAnimMat{});
        return obj;
    }
    IKPlayerModel &Model() { return *m_models.back(); }
    // Every state free again, as at a map start.
    void ResetPool() { IK_SetStatePool(m_pool.get(), -1); }

    // One frame: the frame counter moves on, the IK frame starts at the time and the whole
    // skeleton is computed afresh; the model-space matrices.
    const DObjAnimMat *Evaluate(DObj *obj, int time)
    {
        ++com_frameCount;
        IK_BeginFrame(time, -1);
        ++m_stamp;
        DObjSkelExists(obj, m_stamp);
        DObjCreateSkel(obj, m_skel.data(), m_stamp);
        uint32_t all[DOBJ_PART_BITS_WORDS] = {};
        for (int bone = 0; bone < obj->numBones; ++bone)
            DObjPartBitsSet(all, bone);
        DObjCalcSkel(obj, all);
        return m_skel.data();
    }
    // Runs frames 50 ms apart from `from`; the time of the last.
    int RunFrames(DObj *obj, int from, int frames)
    {
        int time = from;
        for (int i = 0; i < frames; ++i, time += 50)
            Evaluate(obj, time);
        return time - 50;
    }
    IKState *State() { return &m_pool[0]; }
    IKState *Pool() { return m_pool.get(); }
    static const dvar_t *Dvar(IKDvar dvar) { return g_ikSystem.dvars[dvar]; }

private:
    std::unique_ptr<IKState[]> m_pool;
    std::vector<DObjAnimMat> m_skel;
    int m_stamp = 100;
    IKState *m_savedPool = nullptr;
    int m_savedFrame = 0;
    game_entity_t m_savedEntity;
    std::vector<std::unique_ptr<IKPlayerModel>> m_models;
    std::vector<std::unique_ptr<DObj>> m_objects;
};

class IKPlayerTest : public XAnimTest, protected IKPlayerRig {
protected:
    void SetUp() override
    {
        EngineEnv_InitCore();
        XAnimTest::SetUp();
        BeginRig();
    }
    void TearDown() override
    {
        EndRig();
        XAnimTest::TearDown();
    }
};
