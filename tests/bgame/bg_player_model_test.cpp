/*
 * Checks how the list of models that make up a player is put together, when it is built again and
 * which bones are hidden. The entity state decides which weapon is drawn; the list then starts
 * with the body, followed by the held weapon and the attached gear. The fixture's side keeps a
 * copy of each list built, so the number of lists tells a rebuild from a call that changed
 * nothing. Hidden bones are read from the entity state's part bits, which count bones across all
 * models of the finished object.
 */
#include <gtest/gtest.h>

#include "bgame/bg_dvars.h"
#include "bgame/bg_player_model.h"
#include "bgame/bg_player_side_support.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_weapons.h"
#include "clientscript/scr_stringlist.h"
#include "xanim/dobj.h"
#include "xanim/xanim.h"

namespace {

class PlayerModelAssemblyTest : public PlayerModelTest {
protected:
    // Returns how many lists have been built since the test began, not the size of the last one.
    int Build(entity_state_t *es, int attachFlags = 0)
    {
        BG_UpdatePlayerDObj(-1, m_side->Get(kClient), es, m_ci, attachFlags);
        return static_cast<int>(m_side->lists.size());
    }
    // Looks the clip's bone up in the finished object, because its number depends on the models in
    // front of it. Without an object or such a bone the answer is false.
    bool ClipHidden(const entity_state_t &es)
    {
        const DObj *obj = m_side->Get(kClient);
        uint8_t bone = DOBJ_BONE_NOT_LOOKED_UP;
        return obj && DObjGetBoneIndex(obj, SL_FindString("j_clip"), &bone) &&
               DObjPartBitsTest(reinterpret_cast<const uint32_t *>(es.partBits), bone);
    }
};

TEST_F(PlayerModelAssemblyTest, TheDrawnWeaponFollowsTurretVehicleAndCorpseRules)
{
    entity_state_t es = PlayerState();
    EXPECT_EQ(m_rifle.weaponData, BG_GetPlayerModelWeapon(&es).weaponData);
    es.lerp.eFlags = 0x100;
    EXPECT_EQ(0u, BG_GetPlayerModelWeapon(&es).weaponData) << "a turret user holds no weapon";
    // The turret flag is still set; this second flag overrides it and gives the weapon back.
    es.lerp.eFlags2 = 0x10000000;
    EXPECT_EQ(m_rifle.weaponData, BG_GetPlayerModelWeapon(&es).weaponData);
    es.lerp.eFlags = EF_VEHICLE;
    es.lerp.eFlags2 = 0;
    SetBool(player_disableWeaponsOnVehicle, true);
    es.lerp.u.player.vehicleSeat = 0;
    EXPECT_EQ(0u, BG_GetPlayerModelWeapon(&es).weaponData) << "the driver of a weapons-disabling vehicle";
    es.lerp.u.player.vehicleSeat = 5;
    EXPECT_EQ(m_rifle.weaponData, BG_GetPlayerModelWeapon(&es).weaponData) << "a passenger keeps it";
    // With the vehicle flag gone, the corpse type alone takes the weapon away.
    es.lerp.eFlags = 0;
    es.eType = ET_PLAYER_CORPSE;
    EXPECT_EQ(0u, BG_GetPlayerModelWeapon(&es).weaponData);
}

TEST_F(PlayerModelAssemblyTest, TheModelListIsBuiltOnceWithTheWeaponsHideTagsHidden)
{
    std::strcpy(m_ci->attachModelNames[0], "head");
    std::strcpy(m_ci->attachTagNames[0], "j_head");
    entity_state_t es = PlayerState();
    ASSERT_EQ(1, Build(&es, 1));
    const std::vector<DObjModel> &list = m_side->lists[0];
    // Body, gun, head: later checks find a model by its place in this order.
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ(m_body.Get(), list[0].model);
    EXPECT_EQ(m_gun.Get(), list[1].model);
    EXPECT_EQ(m_head.Get(), list[2].model);
    EXPECT_EQ(1, list[2].ignoreCollision) << "bit 0 of the attach flags";
    EXPECT_TRUE(ClipHidden(es));
    // The attach flags went from 1 to 0 here, and that alone does not cause a rebuild either.
    EXPECT_EQ(1, Build(&es)) << "unchanged weapons and a clear dirty flag keep the instance";
    m_ci->dobjDirty = 1;
    EXPECT_EQ(2, Build(&es));
    EXPECT_EQ(0, m_ci->dobjDirty);
    es.lerp.eFlags = 0x100;
    EXPECT_EQ(3, Build(&es)) << "a new drawn weapon rebuilds";
    // The gun has left the list and the body and head remain.
    EXPECT_EQ(2u, m_side->lists[2].size());
}

// A held weapon hidden by the owning game (part bits in use) hides every bone of its models but
// those of the offhand model the side drew in the hand.
TEST_F(PlayerModelAssemblyTest, AHiddenHeldWeaponHidesItsModelsButSparesTheDrawnOffhand)
{
    // The callback below captures nothing, so a static carries the model to it. It is assigned
    // separately, since an initialiser would run only the first time.
    static XModel *s_offhand;
    s_offhand = m_head.Get();
    // Stands in for the side's own way of adding the held weapon: the gun comes first, then the
    // offhand model on the same tag. It returns the new count, which is also where the next model
    // goes.
    m_side->state.addHeldWeaponModel = [](DObjModel *models, int count, clientinfo_t *ci, int) {
        models[count] = {};
        models[count].model = BG_GetWeaponDef(ci->weapon)->worldModel[0];
        models[count].boneName = static_cast<uint16_t>(SL_FindString("tag_weapon_right"));
        ++count;
        if (ci->secondWeaponShown) {
            models[count] = {};
            models[count].model = s_offhand;
            models[count].boneName = static_cast<uint16_t>(SL_FindString("tag_weapon_right"));
            // Stores the place before counting up: with the body at 0 and the gun at 1 the offhand
            // is 2. This index tells the hiding step which model to spare.
            ci->secondWeaponModel = count++;
        }
        return count;
    };
    struct Case {
        bool hidden;
        bool offhand;
        bool gunHidden;
        bool offhandHidden;
    } cases[] = {
        {false, true, false, false}, // only the weapon's hide tag (its clip) is hidden
        {true, false, true, false},
        {true, true, true, false},
    };
    entity_state_t es = PlayerState();
    for (const Case &c : cases) {
        m_ci->usePartBits = c.hidden;
        m_ci->secondWeaponShown = c.offhand;
        // The weapon is the same in all cases, so without the flag the first list would be kept.
        m_ci->dobjDirty = 1;
        Build(&es);
        const DObj *obj = m_side->Get(kClient);
        ASSERT_NE(obj, nullptr);
        // The -1 after a case that had stored 2 shows that an old index does not survive a
        // rebuild.
        EXPECT_EQ(m_ci->secondWeaponModel, c.offhand ? 2 : -1);
        int gunHidden = 0, gunBones = 0, offhandHidden = 0;
        for (int bone = 0; bone < DObjGetNumBones(obj); ++bone) {
            int modelIndex = -1, offset = 0;
            // Turns a bone number of the whole object into the model it belongs to, so hidden
            // bones can be counted per model.
            DObjModelOfBone(obj, bone, &modelIndex, &offset);
            const bool hidden = DObjPartBitsTest(reinterpret_cast<const uint32_t *>(es.partBits), bone);
            if (modelIndex == 1) {
                ++gunBones;
                gunHidden += hidden;
            } else if (modelIndex == 2) {
                offhandHidden += hidden;
            }
        }
        // A hidden gun must lose all its bones; a visible one loses exactly one, its clip.
        EXPECT_EQ(gunHidden, c.gunHidden ? gunBones : 1) << c.hidden << c.offhand;
        // Without an offhand no bone belongs to model 2, so the count stays 0.
        EXPECT_EQ(offhandHidden != 0, c.offhandHidden) << c.hidden << c.offhand;
    }
}

TEST_F(PlayerModelAssemblyTest, AnEmptyBodyNameFreesTheInstanceAndClearsTheTree)
{
    entity_state_t es = PlayerState();
    Build(&es);
    ASSERT_NE(nullptr, m_side->Get(kClient));
    // Gives the tree a root, so that its absence at the end proves the tree was cleared.
    XAnimSetGoalWeightFull(m_side->Get(kClient), 3, 1.0f, 0.0f, 1.0f, 0, 0, false, 0);
    ASSERT_TRUE(XAnimTreeHasRoot(m_ci->pXAnimTree));
    m_ci->model[0] = 0;
    Build(&es);
    EXPECT_EQ(nullptr, m_side->Get(kClient));
    EXPECT_FALSE(XAnimTreeHasRoot(m_ci->pXAnimTree));
}

TEST_F(PlayerModelAssemblyTest, AModelThatCannotBeRegisteredIsSkipped)
{
    // The bad name is in the first slot, so this also shows that the gear after it is still added
    // and moves up without a gap.
    std::strcpy(m_ci->attachModelNames[0], "missing_gear");
    std::strcpy(m_ci->attachTagNames[0], "j_head");
    std::strcpy(m_ci->attachModelNames[1], "head");
    std::strcpy(m_ci->attachTagNames[1], "j_head");
    entity_state_t es = PlayerState();
    ASSERT_EQ(1, Build(&es));
    ASSERT_EQ(3u, m_side->lists[0].size());
    EXPECT_EQ(m_head.Get(), m_side->lists[0][2].model);
}

TEST_F(PlayerModelAssemblyTest, EntriesPastThe32ndAreDropped)
{
    // The gun and its eight attachments would need 9 places, but from 28 on only 4 are left: 28 to
    // 31.
    m_rifleDef.weapDef.worldModel[0] = m_gun.Get();
    for (int j = 0; j < 8; ++j)
        m_rifleDef.attachWorldModel[j] = m_gun.Get();
    DObjModel models[BG_MAX_PLAYER_MODELS] = {};
    entity_state_t es = PlayerState();
    int index = -1;
    EXPECT_EQ(BG_MAX_PLAYER_MODELS, BG_AttachWeaponModels(models, 28, &es, nullptr, m_rifle, &index));
    // The index is that of the weapon's first entry, which comes before its attachments.
    EXPECT_EQ(28, index);
    EXPECT_EQ(SL_FindString("tag_stowed_back"), models[28].boneName);
}

TEST_F(PlayerModelAssemblyTest, AStowedWeaponWithTwoWorldModelsUsesTheSecond)
{
    InMemoryModel second{1, "gun_stowed"};
    m_rifleDef.worldModel[1] = second.Get();
    // The side finds models by name, so the second one has to be known to it before it can be
    // used.
    m_side->AddModel("gun_stowed", second.Get());
    DObjModel models[BG_MAX_PLAYER_MODELS] = {};
    entity_state_t es = PlayerState();
    int index = -1;
    EXPECT_EQ(2, BG_AttachWeaponModels(models, 1, &es, nullptr, m_rifle, &index));
    EXPECT_EQ(second.Get(), models[1].model);
    // The count passed in comes back unchanged.
    EXPECT_EQ(0, BG_AttachWeaponModels(models, 0, &es, nullptr, Weapon{0}, &index)) << "no weapon adds nothing";
}

} // namespace
