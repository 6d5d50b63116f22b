#pragma once
// A side for the shared player model code: bgs hooks that register in-memory models by name,
// keep one model instance per entity, put the drawn weapon's world model in the right hand and
// record each model list they were given.
#include <map>
#include <string>
#include <vector>

#include "bgame/bg_state.h"
#include "xanim/dobj.h"

class FakeModelSide {
public:
    FakeModelSide();
    ~FakeModelSide();
    FakeModelSide(const FakeModelSide &) = delete;
    FakeModelSide &operator=(const FakeModelSide &) = delete;

    void AddModel(const char *name, XModel *model) { models[name] = model; }
    DObj *Get(int entnum) { return live[entnum] ? &objs[entnum] : nullptr; }

    bgs_t state = {};
    std::map<std::string, XModel *> models;
    std::vector<std::vector<DObjModel>> lists; // every list an instance was created from
    int frees = 0;

private:
    static constexpr int kEntities = 128;
    DObj objs[kEntities] = {};
    bool live[kEntities] = {};
    bgs_t *m_saved = nullptr;

    static XModel *Register(const char *name);
    static DObj *Create(const DObjModel *models, int count, XAnimTree_s *tree, int handle, int localClient, clientinfo_t *ci);
    static DObj *Lookup(int handle, int localClient);
    static void Free(int handle, int localClient);
    static FakeModelSide *s_current;
};

#include <memory>

#include <gtest/gtest.h>

#include "bgame/bg_animscript.h"
#include "bgame/bg_test_support.h"
#include "bgame/bg_weapons_def.h"
#include "xanim/xanim_test_support.h"

// A player of client 3 on a fake side: a body model with the hand and back tags, a gun whose
// hide tag names its "j_clip" bone, a player anim tree "root" > "torso", "legs" and the player
// animations of the given names, and a client record over that tree.
class PlayerModelTest : public BgTest, protected XAnimTestEnv {
protected:
    void SetUp() override;
    void TearDown() override;
    // Appends a player animation of the tree's leaf with that index.
    player_anim_t *Anim(int index);
    // The player's entity state with the rifle drawn.
    entity_state_t PlayerState();

    std::unique_ptr<FakeModelSide> m_side;
    std::unique_ptr<anim_data_t> m_data;
    InMemoryModel m_body{4, "body"};
    InMemoryModel m_gun{2, "gun"};
    InMemoryModel m_head{1, "head"};
    WeaponFullDef m_rifleDef;
    Weapon m_rifle = {};
    XAnim_s *m_list = nullptr;
    clientinfo_t *m_ci = nullptr;
    static constexpr int kClient = 3;
};
