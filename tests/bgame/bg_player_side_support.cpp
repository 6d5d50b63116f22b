/*
 * Stands in for the game side that the shared player model code calls through bgs, and builds the
 * fixture that player model tests run on. The side's constructor points the hooks of its own bgs_t
 * at static functions and makes that state current; the hooks find their way back through one
 * static pointer, so one side can exist at a time. SetUp builds bones, animations, weapon and
 * client record in dependency order, and TearDown takes them apart from the users down to what
 * they use.
 */
#include "bgame/bg_player_side_support.h"

#include "bgame/bg_player_model.h"
#include "bgame/bg_weapons.h"
#include "clientscript/scr_stringlist.h"

FakeModelSide *FakeModelSide::s_current = nullptr;

namespace {

// The drawn weapon's world model in the right hand, as the server's hook adds it.
int AddHeldGun(DObjModel *models, int count, clientinfo_t *ci, int)
{
    // Weapon index 0 means empty hands: the list keeps its length. Otherwise one entry is written
    // at models[count], so the caller's array needs a spare slot.
    if (!BG_GetWeaponIndex(ci->weapon))
        return count;
    models[count] = {};
    models[count].model = BG_GetWeaponDef(ci->weapon)->worldModel[0];
    models[count].boneName = static_cast<uint16_t>(SL_FindString("tag_weapon_right"));
    return count + 1;
}

} // namespace

FakeModelSide::FakeModelSide()
{
    s_current = this;
    state.registerModel = Register;
    state.createDObj = Create;
    state.addHeldWeaponModel = AddHeldGun;
    state.addWeaponModels = BG_AttachWeaponModels;
    state.getDObj = Lookup;
    state.freeDObj = Free;
    state.frametime = 50;
    m_saved = bgs;
    bgs = &state;
}

FakeModelSide::~FakeModelSide()
{
    // Instances still live at the end are freed here without adding to frees, which counts only
    // releases made through the hook.
    for (int i = 0; i < kEntities; ++i)
        if (live[i])
            DObjFree(&objs[i]);
    bgs = m_saved;
    s_current = nullptr;
}

XModel *FakeModelSide::Register(const char *name)
{
    // find keeps an unknown name from being inserted as a null model; the caller gets nullptr
    // instead.
    const auto it = s_current->models.find(name);
    return it == s_current->models.end() ? nullptr : it->second;
}

DObj *FakeModelSide::Create(const DObjModel *models, int count, XAnimTree_s *tree, int handle, int, clientinfo_t *)
{
    // The list is copied, so tests can inspect it after the caller's array is gone.
    s_current->lists.emplace_back(models, models + count);
    DObj *obj = &s_current->objs[handle];
    // The handle indexes objs directly and must be 0 to 127, while DObjCreate gets it plus one:
    // handle 3 fills objs[3] and passes 4.
    DObjCreate(models, count, tree, obj, handle + 1, true, false, -1);
    s_current->live[handle] = true;
    return obj;
}

DObj *FakeModelSide::Lookup(int handle, int)
{
    return s_current->Get(handle);
}

void FakeModelSide::Free(int handle, int)
{
    if (!s_current->live[handle])
        return;
    DObjFree(&s_current->objs[handle]);
    s_current->live[handle] = false;
    ++s_current->frees;
}

#include <cstring>

#include "bgame/bg_weapon_fields.h"
#include "bgame/bg_weapons.h"
#include "support/loc_test_support.h"
#include "support/player_anim_files.h"

void PlayerModelTest::SetUp()
{
    BgTest::SetUp();
    Begin();
    LocTest_SetFastFiles(false);
    {
        // The scope keeps this file system in place just while the weapon definitions initialize.
        const PlayerAnimTypesFileSystem animTypes;
        BG_InitWeaponDefs();
    }
    m_body.NameBones({"tag_origin", "tag_weapon_right", "tag_stowed_back", "j_head"});
    m_gun.NameBones({"tag_weapon", "j_clip"});
    m_head.NameBones({"j_head"});
    for (const char *name : {"stand", "walk", "run", "crouch_walk", "climb", "die"})
        Load(name, XAnimFileWriter().Frames(11).Looping(std::strcmp(name, "die") != 0));
    m_list = XAnimCreateAnimList("multiplayer", 9, Hunk_AllocXAnimPrecache);
    // First child and child count: root 0 holds 1 and 2, torso 1 holds 3 to 5, legs 2 holds 6 to
    // 8. Leaf i lands at 3 + i, so "climb" (i = 4) is 7, under legs.
    XAnimBlend(m_list, 0, "root", 1, 2, 0);
    XAnimBlend(m_list, 1, "torso", 3, 3, 0);
    XAnimBlend(m_list, 2, "legs", 6, 3, 0);
    const char *leaves[] = {"stand", "walk", "run", "crouch_walk", "climb", "die"};
    for (int i = 0; i < 6; ++i)
        XAnimCreate(m_list, static_cast<unsigned>(3 + i), leaves[i]);
    XAnimProcessListFlags(m_list);
    m_data = std::make_unique<anim_data_t>();
    std::memset(m_data.get(), 0, sizeof(anim_data_t));
    m_data->animList = m_list;
    m_data->torsoAnimIndex = 1;
    m_data->legsAnimIndex = 2;
    anim_script_data_t &script = m_data->animScriptData;
    script.numAnimations = 9;
    // Script entries share the tree's indices, so entry 7 is named "climb" too.
    for (int i = 0; i < 9; ++i) {
        script.animations[i].blendTime = -1;
        script.animations[i].blendOutTime = -1;
        script.animations[i].forceAnimRate = -1.0f;
        std::strcpy(script.animations[i].name, i < 3 ? "node" : leaves[i - 3]);
    }
    m_side = std::make_unique<FakeModelSide>();
    m_side->state.animData = m_data.get();
    m_side->state.time = 10000;
    m_side->AddModel("body", m_body.Get());
    m_side->AddModel("gun", m_gun.Get());
    m_side->AddModel("head", m_head.Get());
    BG_InitWeaponFullDef(&m_rifleDef);
    m_rifleDef.weapVariantDef.szInternalName = "model_test_rifle_mp";
    m_rifleDef.weapDef.weaponClass = 0;
    m_rifleDef.worldModel[0] = m_gun.Get();
    m_rifleDef.hideTags[0] = static_cast<uint16_t>(Intern("j_clip"));
    m_rifle = BG_MakeWeapon(BG_RegisterWeaponVariantDef(&m_rifleDef.weapVariantDef));
    m_ci = &m_side->state.clientinfo[kClient];
    m_ci->infoValid = 1;
    m_ci->clientNum = kClient;
    std::strcpy(m_ci->model, "body");
    m_ci->pXAnimTree = XAnimCreateTree(m_list, XAnimTestTreeAlloc);
}

void PlayerModelTest::TearDown()
{
    // m_ci points into the side's state, so the tree pointer is saved before the side is
    // destroyed. The side's instances were created over this tree and go first, then the tree,
    // then its list.
    XAnimTree_s *tree = m_ci->pXAnimTree;
    XAnimClearTree(tree);
    m_side.reset();
    m_ci = nullptr;
    XAnimFreeTree(tree, XAnimTestTreeFree);
    XAnimFreeList(m_list);
    BG_ClearWeaponDefs();
    LocTest_SetFastFiles(true);
    m_body.ReleaseNames();
    m_gun.ReleaseNames();
    m_head.ReleaseNames();
    End();
    BgTest::TearDown();
}

// Gives direct access to an entry SetUp filled, index 0 to 8; edits reach the table the side's
// animData points at.
player_anim_t *PlayerModelTest::Anim(int index)
{
    return &m_data->animScriptData.animations[index];
}

entity_state_t PlayerModelTest::PlayerState()
{
    entity_state_t es = {};
    es.number = kClient;
    es.clientNum = kClient;
    es.eType = ET_PLAYER;
    es.weapon = m_rifle;
    es.lerp.u.player.primaryWeapon = m_rifle;
    return es;
}
