// Entities brought to their next state (old events are not replayed past the newest spawn
// sentinel, low-numbered entities keep their model instances, the reset takes the entity out of
// the collision tree) and their model instances built and kept.
#include <gtest/gtest.h>

#include <vector>

#include "EffectsCore/fx_marks.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_vehicle_defs.h"
#include "bgame/bg_weapon_fields.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_weapon_options.h"
#include "cgame/cg_colltree.h"
#include "cgame/cg_dobj.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_entity_reset.h"
#include "cgame/cg_ents_links.h"
#include "cgame/cg_scripted_anim.h"
#include "cgame/cscr_movers.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main.h"
#include "cgame/cg_vehicle.h"
#include "cgame/cg_view_model.h"
#include "clientscript/scr_stringlist.h"
#include "gfx_d3d/r_shader_constant_set.h"
#include "qcommon/com_dobj.h"
#include "qcommon/dvar.h"
#include "support/engine_env.h"
#include "support/engine_test_env.h"
#include "support/xmodel_in_memory.h"
#include "vehicle/vehicle_def.h"
#include "xanim/dobj.h"
#include "xanim/xanim_test_support.h"

namespace {

class CgEntityResetTest : public XAnimTest {
protected:
    void SetUp() override
    {
        // The dvars' names are interned before the animation test counts its strings.
        EngineEnv_InitCore();
        CG_RegisterDvars();
        XAnimTest::SetUp();
        CG_AllocLocalClientRecords();
        Com_InitDObj();
    }
    void TearDown() override
    {
        for (int entity : m_objects)
            Com_SafeClientDObjFree(entity, 0);
        Com_ShutdownDObj();
        CG_FreeLocalClientRecords();
        model.ReleaseNames();
        XAnimTest::TearDown();
    }
    void MakeDObj(int entity)
    {
        models.assign(1, {});
        models[0].model = model.Get();
        ASSERT_NE(Com_ClientDObjCreate(models.data(), 1, nullptr, entity, 0), nullptr);
        m_objects.push_back(entity);
    }

    InMemoryModel model{2, "cg_reset_model"};
    std::vector<DObjModel> models;
    std::vector<int> m_objects;
};

} // namespace

TEST_F(CgEntityResetTest, TheNewestSpawnSentinelMarksWhereNewEventsStart)
{
    struct Case {
        const char *name;
        int sentinelSlot; // -1: none
        int16_t previous;
        bool newScheme;
        int16_t expected;
    } cases[] = {
        {"sentinel newest", (10 - 1) & 3, 4, true, 9},
        {"sentinel oldest", 10 & 3, 4, true, 10},
        {"sentinel third newest", (10 - 3) & 3, 4, true, 7},
        {"no sentinel", -1, 4, true, 4},
        {"already past", (10 - 1) & 3, 12, true, 10},
        {"old scheme", (10 - 1) & 3, 4, false, 10},
    };
    centity_t *cent = CG_GetEntity(0, 200);
    for (const Case &c : cases) {
        Dvar_SetFromStringByNameFromSource("cg_usNewEventQueueScheme", c.newScheme ? "1" : "0", DVAR_SOURCE_INTERNAL, 0);
        cent->nextState.eventSequence = 10;
        for (uint8_t &event : cent->nextState.events)
            event = 3;
        if (c.sentinelSlot >= 0)
            cent->nextState.events[c.sentinelSlot] = EV_ENT_SPAWNED_SENTINEL;
        CG_SetPreviousEventSequenceValue(cent, c.previous);
        CG_SetPreviousEventSequence(cent);
        EXPECT_EQ(CG_GetPreviousEventSequence(cent), c.expected) << c.name;
    }
    Dvar_SetFromStringByNameFromSource("cg_usNewEventQueueScheme", "1", DVAR_SOURCE_INTERNAL, 0);
}

TEST_F(CgEntityResetTest, AResetWithFreeModelKeepsInstancesBelowEntity110AndUnlinks)
{
    for (int entity : {109, 110}) {
        MakeDObj(entity);
        centity_t *cent = CG_GetEntity(0, entity);
        cent->nextState.number = entity;
        cent->nextState.eType = ET_GENERAL;
        cent->nextState.lerp.pos.trBase[0] = 40.0f;
        const vec3_t mins = {0, 0, 0}, maxs = {8, 8, 8};
        CG_ClearEntityCollWorld(0);
        CG_LinkEntityColl(0, entity, mins, maxs);
        CG_ResetEntity(0, cent, true);
        EXPECT_EQ(Com_GetClientDObj(entity, 0) != nullptr, entity == 109) << entity;
        EXPECT_EQ(CG_GetCollNode(0, entity)->sector, 0) << entity;
        EXPECT_EQ(cent->pose.origin[0], 40.0f) << entity;
        EXPECT_EQ(cent->lastLinkedOrigin[0], 131072.0f) << entity;
    }
}

TEST_F(CgEntityResetTest, AnInstanceIsKeptWhileTypeAndModelStayAndAttachmentsAreChecked)
{
    InMemoryModel other{1, "cg_reset_other"};
    DObj *first = CG_UpdateEntityDObj(0, 500, ET_GENERAL, model.Get(), nullptr);
    ASSERT_NE(first, nullptr);
    m_objects.push_back(500);
    EXPECT_EQ(CG_UpdateEntityDObj(0, 500, ET_GENERAL, model.Get(), nullptr), first);
    EXPECT_EQ(DObjGetNumModels(first), 1);
    // A new type or main model rebuilds it; a second model comes after the main one.
    DObj *rebuilt = CG_UpdateEntityDObj(0, 500, ET_SCRIPTMOVER, model.Get(), other.Get());
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(DObjGetNumModels(rebuilt), 2);
    EXPECT_EQ(CG_GetEntity(0, 500)->lastLinkedOrigin[0], 131072.0f);
    // Attachments the snapshot names past the model table or the config strings are left out.
    centity_t *cent = CG_GetEntity(0, 501);
    cent->nextState.lerp.u.scriptMover.attachModelIndex[0] = 512;
    cent->nextState.lerp.u.scriptMover.attachModelIndex[1] = 3;
    cent->nextState.lerp.u.scriptMover.attachTagIndex[1] = 250;
    EnginePrintCapture capture;
    DObj *mover = CG_UpdateEntityDObj(0, 501, ET_SCRIPTMOVER, model.Get(), nullptr);
    m_objects.push_back(501);
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(DObjGetNumModels(mover), 1);
    EXPECT_TRUE(capture.Saw("attachment model 512"));
    EXPECT_TRUE(capture.Saw("attachment model 3 on tag 250"));
    // No model: the instance goes.
    EXPECT_EQ(CG_UpdateEntityDObj(0, 500, ET_GENERAL, nullptr, nullptr), nullptr);
    EXPECT_EQ(Com_GetClientDObj(500, 0), nullptr);
}

// A rebuilt vehicle looks its bones up again: the indices cached from the old models are dropped;
// a kept instance keeps them.
TEST_F(CgEntityResetTest, ARebuiltVehicleForgetsTheBonesItCached)
{
    InMemoryModel other{1, "cg_reset_other"};
    centity_t *cent = CG_GetEntity(0, 510);
    cent->nextState.eType = ET_VEHICLE;
    ASSERT_NE(CG_UpdateEntityDObj(0, 510, ET_VEHICLE, model.Get(), nullptr), nullptr);
    m_objects.push_back(510);
    cent->pose.u.vehicle.bones[0] = 1;
    CG_UpdateEntityDObj(0, 510, ET_VEHICLE, model.Get(), nullptr);
    EXPECT_EQ(cent->pose.u.vehicle.bones[0], 1);
    ASSERT_NE(CG_UpdateEntityDObj(0, 510, ET_VEHICLE, other.Get(), nullptr), nullptr);
    EXPECT_EQ(cent->pose.u.vehicle.bones[0], CG_BONE_NONE);
}

// Each frame the snapshot's hidden parts are applied; a player's own model also keeps hidden what
// his valid client record hides.
TEST_F(CgEntityResetTest, APlayersHiddenPartsAddWhatHisClientRecordHides)
{
    for (int entnum : {4, 40}) {
        centity_t *cent = CG_GetEntity(0, entnum);
        cent->nextState.number = entnum;
        cent->nextState.eType = entnum == 4 ? ET_PLAYER : ET_GENERAL;
        cent->nextState.clientNum = 4;
        cent->nextState.partBits[0] = 0x2;
        ASSERT_NE(CG_UpdateEntityDObj(0, entnum, cent->nextState.eType, model.Get(), nullptr), nullptr);
        m_objects.push_back(entnum);
    }
    clientinfo_t &ci = CG_GetLocalClientGlobals(0)->bgs.clientinfo[4];
    ci.partBits[0] = 0x1;
    const auto hidden = [](int entnum) {
        uint32_t bits[DOBJ_PART_BITS_WORDS] = {};
        CG_UpdateEntityPartBits(CG_GetEntity(0, entnum), entnum, 0);
        DObjGetHidePartBits(Com_GetClientDObj(entnum, 0), bits);
        return bits[0];
    };
    EXPECT_EQ(hidden(4), 0x2u) << "a record not valid hides nothing";
    ci.infoValid = 1;
    EXPECT_EQ(hidden(4), 0x3u);
    EXPECT_EQ(hidden(40), 0x2u) << "only the player's own model";
}

// Another player's body or a corpse whose snapshot hides other parts than its instance asks its
// client record for a new build; one whose parts stay as they are does not.
TEST_F(CgEntityResetTest, ABodyWhoseHiddenPartsChangeIsBuiltAgain)
{
    struct Case {
        int entnum;
        int eType;
        clientinfo_t *(*record)();
    };
    const Case cases[] = {
        {5, ET_PLAYER, [] { return &CG_GetLocalClientGlobals(0)->bgs.clientinfo[6]; }},
        {19, ET_PLAYER_CORPSE, [] { return &CG_GetLocalClientStatics(0)->corpseinfo[1]; }},
    };
    for (const Case &c : cases) {
        centity_t *cent = CG_GetEntity(0, c.entnum);
        cent->nextState.number = c.entnum;
        cent->nextState.eType = static_cast<int16_t>(c.eType);
        cent->nextState.clientNum = 6;
        ASSERT_NE(CG_UpdateEntityDObj(0, c.entnum, c.eType, model.Get(), nullptr), nullptr);
        m_objects.push_back(c.entnum);
        clientinfo_t &ci = *c.record();
        ci.infoValid = 1;
        ci.dobjDirty = 0;
        CG_UpdateEntityPartBits(cent, c.entnum, 0);
        EXPECT_EQ(ci.dobjDirty, 0) << c.entnum << ": nothing changed";
        cent->nextState.partBits[0] = 0x4;
        CG_UpdateEntityPartBits(cent, c.entnum, 0);
        EXPECT_EQ(ci.dobjDirty, 1) << c.entnum;
        uint32_t bits[DOBJ_PART_BITS_WORDS] = {};
        DObjGetHidePartBits(Com_GetClientDObj(c.entnum, 0), bits);
        EXPECT_EQ(bits[0], 0x4u) << c.entnum;
        ci = clientinfo_t{};
    }
}

// The models client scripts attached come last, on their tags, for every type but a vehicle
// corpse; the script's tag names keep their references when the instance goes.
TEST_F(CgEntityResetTest, ModelsAClientScriptAttachedJoinTheInstanceOnTheirTags)
{
    InMemoryModel gear{1, "cg_reset_gear"};
    CgameStatic *cgs = CG_GetLocalClientStatics(0);
    cgs->gameModels[7] = gear.Get();
    const unsigned int tag = SL_GetString("tag_origin", 0);
    struct Case {
        int eType;
        int models;
    } cases[] = {{ET_GENERAL, 2}, {ET_SCRIPTMOVER, 2}, {ET_VEHICLE_CORPSE, 1}};
    int entity = 510;
    for (const Case &c : cases) {
        centity_t *cent = CG_GetEntity(0, entity);
        cent->scriptLooks.attachModels[1] = 7;
        cent->scriptLooks.attachTags[1] = tag;
        DObj *obj = CG_UpdateEntityDObj(0, entity, c.eType, model.Get(), nullptr);
        m_objects.push_back(entity);
        ASSERT_NE(obj, nullptr);
        ASSERT_EQ(DObjGetNumModels(obj), c.models) << c.eType;
        if (c.models == 2) {
            EXPECT_EQ(DObjGetModel(obj, 1), gear.Get());
        }
        CG_FreeEntityDObj(0, entity);
        cent->scriptLooks = CScrEntityLooks{};
        ++entity;
    }
    EXPECT_STREQ(SL_ConvertToString(tag), "tag_origin");
    SL_RemoveRefToString(tag);
    cgs->gameModels[7] = nullptr;
}

// A vehicle carries its definition's models up to the first empty slot, the alternate list when
// its state asks for it.
TEST_F(CgEntityResetTest, AVehicleCarriesItsDefinitionsModelsUpToTheListsEnd)
{
    InMemoryModel wheel{1, "cg_reset_wheel"};
    InMemoryModel wreck{1, "cg_reset_wreck"};
    VehicleDef def{};
    def.attachmentModels[0] = def.attachmentModels[1] = wheel.Get();
    def.deathAttachmentModels[0] = wreck.Get();
    BG_ClearVehicleDefs();
    const int index = BG_AddVehicleDef(&def);
    const int entity = 520;
    centity_t *cent = CG_GetEntity(0, entity);
    cent->nextState.un2.vehicleState.vehicleDefIndex = static_cast<uint16_t>(index);
    DObj *obj = CG_UpdateEntityDObj(0, entity, ET_VEHICLE, model.Get(), nullptr);
    m_objects.push_back(entity);
    ASSERT_NE(obj, nullptr);
    ASSERT_EQ(DObjGetNumModels(obj), 3);
    EXPECT_EQ(DObjGetModel(obj, 2), wheel.Get());
    CG_FreeEntityDObj(0, entity);
    cent->nextState.lerp.eFlags2 = 1 << 25;
    obj = CG_UpdateEntityDObj(0, entity, ET_VEHICLE_CORPSE, model.Get(), nullptr);
    ASSERT_NE(obj, nullptr);
    ASSERT_EQ(DObjGetNumModels(obj), 2);
    EXPECT_EQ(DObjGetModel(obj, 1), wreck.Get());
    CG_FreeEntityDObj(0, entity);

    cent->nextState = entity_state_t{};
    BG_ClearVehicleDefs();
}

// The looks a client script or the highlights gave the old entity and the dropped weapon's
// model record it held do not pass to the entity that takes its slot; a release drops the looks.
TEST_F(CgEntityResetTest, AResetDropsTheOldEntitysShaderConstantsAndDroppedWeaponRecord)
{
    const int entity = 120;
    centity_t *cent = CG_GetEntity(0, entity);
    cent->nextState.number = entity;
    cent->nextState.eType = ET_ITEM;
    GfxShaderConstantSet &set = cent->scriptLooks.shaderConstants;
    auto giveLooks = [&] {
        set.usedMask = 1;
        set.constants[0] = 1;
        set.values[0][0] = 0.5f;
    };
    giveLooks();
    ASSERT_NE(CG_AllocDroppedWeaponDobjInfo(0, cent), nullptr);
    CG_ResetEntity(0, cent, false);
    EXPECT_FALSE(R_ShaderConstantSetIsUsed(&set));
    EXPECT_EQ(CG_GetDroppedWeaponDobjInfo(0, cent), nullptr);
    EXPECT_NE(CG_AllocDroppedWeaponDobjInfo(0, cent), nullptr) << "the record went back to the pool";
    CG_FreeDroppedWeaponDobjInfo(0, cent);

    giveLooks();
    CG_ReleaseEntity(0, cent, true);
    EXPECT_FALSE(R_ShaderConstantSetIsUsed(&set));
}

TEST_F(CgEntityResetTest, AReleasedEntityTakesItsImpactMarks)
{
    FX_InitMarksSystem(0);
    FxImpactMarkPass pass{0, nullptr, 2.0f, {255, 255, 255, 255}, 0, 0};
    const FxMarkTri tri{{0, 1, 2}, {0, 0, 0, MARK_MODEL_TYPE_ENT_BRUSH, 300}};
    const FxMarkPoint points[3] = {};
    const float origin[3] = {0.0f, 0.0f, 0.0f}, axis[3] = {1.0f, 0.0f, 0.0f};
    FX_AddMarkFromFragments(&pass, 1, &tri, 3, points, origin, axis);
    const FxMarksSystem *marks = FX_GetMarksSystem(0);
    ASSERT_NE(marks->entFirstMarkHandles[300], FX_MARK_HANDLE_NONE);
    CG_GetEntity(0, 300)->nextState.eType = ET_GENERAL;
    CG_ReleaseEntity(0, CG_GetEntity(0, 300), true);
    EXPECT_EQ(marks->entFirstMarkHandles[300], FX_MARK_HANDLE_NONE);
    EXPECT_EQ(marks->allocedMarkCount.load() - marks->freedMarkCount.load(), 0u);
    FX_InitMarksSystem(0);
}

// Released, an entity gives back its link and its moves: the number's next
// entity starts unlinked and still.
TEST_F(CgEntityResetTest, AReleasedEntityGivesBackItsScriptSideRecords)
{
    centity_t *cent = CG_GetEntity(0, 310);
    cent->nextState.number = 310;
    cent->nextState.eType = ET_GENERAL;
    CG_LinkEntityToTag(0, cent, 311, -1);
    ASSERT_NE(CG_GetLinkRecord(0, cent), nullptr);
    CScr_GetMover(0, 310).moves.speed = 5.0f;
    CG_ReleaseEntity(0, cent, true);
    EXPECT_EQ(cent->linkInfo, nullptr);
    EXPECT_EQ(CG_GetLinkRecord(0, cent), nullptr);
    EXPECT_EQ(CScr_GetMover(0, 310).moves.speed, 0.0f);
    CG_ClearClientLinks(0);
}

// A dropped weapon's instance carries the weapon's attachment models on "tag_weapon" and the
// record naming them as the weapon's; a weapon outside the table gets neither.
TEST_F(CgEntityResetTest, ADroppedWeaponsInstanceCarriesItsAttachmentsAndTheirRecord)
{
    InMemoryModel scope{1, "cg_reset_scope"};
    WeaponFullDef def;
    BG_InitWeaponFullDef(&def);
    def.weapVariantDef.szInternalName = "cg_reset_rifle_mp";
    def.worldModel[0] = model.Get();
    def.attachWorldModel[0] = scope.Get();
    const Weapon rifle = BG_MakeWeapon(BG_RegisterWeaponVariantDef(&def.weapVariantDef));
    ASSERT_GT(BG_GetWeaponIndex(rifle), 0);
    const int entity = 130;
    centity_t *cent = CG_GetEntity(0, entity);
    cent->nextState.number = entity;
    cent->nextState.eType = ET_ITEM;
    cent->nextState.weapon = rifle;
    DObj *obj = CG_UpdateEntityDObj(0, entity, ET_ITEM, model.Get(), nullptr);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(DObjGetNumModels(obj), 2);
    const WeaponDobjInfo *info = CG_GetDroppedWeaponDobjInfo(0, cent);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->numModelMasks, 1);
    EXPECT_EQ(info->modelMasks[0].modelMask, 3u);
    EXPECT_EQ(info->modelMasks[0].def, BG_GetWeaponDef(rifle));
    CG_FreeEntityDObj(0, entity);
    EXPECT_EQ(CG_GetDroppedWeaponDobjInfo(0, cent), nullptr);

    cent->nextState.weapon = Weapon{static_cast<uint32_t>(BG_GetNumWeapons())};
    obj = CG_UpdateEntityDObj(0, entity, ET_ITEM, model.Get(), nullptr);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(DObjGetNumModels(obj), 1);
    EXPECT_EQ(CG_GetDroppedWeaponDobjInfo(0, cent), nullptr);
    CG_FreeEntityDObj(0, entity);
    scope.ReleaseNames();
    BG_ClearWeaponDefs();
}
