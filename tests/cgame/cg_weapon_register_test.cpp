// The client's weapon registration: the server's registered-weapon mask, the weapon records with
// their names and icons, the view model's hide-part bits and its hands model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../cgame_mp/hud_fixture.h"
#include "bgame/bg_player_model.h"
#include "bgame/bg_state.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_media.h"
#include "cgame/cg_weapons.h"
#include "clientscript/scr_stringlist.h"
#include "stringed/stringed_hooks.h"
#include "support/engine_env.h"
#include "support/xmodel_in_memory.h"
#include "xanim/dobj.h"

namespace {

// The tests set up weapon definitions, a config string or a client info, call the registration or
// model-list functions, and read the result back from the client's weapon records or the model
// array. The fixture's definitions sit in the shared weapon table and the records are built from
// them, so both are cleared around each test. Registration only adds records, and a registered
// weapon is not read again, so a test that wants fresh results has to clear the records, reload
// them or use another weapon. The model-list tests lend the definitions pointers to local arrays
// and take them back before they return.
constexpr int kTestWeapons = 8;

// A weapon table of eight plain weapons at indexes 1 to 8 over what the engine holds.
class CgWeaponRegisterTest : public HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        m_first = BG_GetNumWeapons();
        for (int i = 0; i < kTestWeapons; ++i) {
            // The variant keeps only the c_str pointer, so the string lives in a member that is
            // not changed while the weapon is in the table.
            m_names[i] = "cgw" + std::to_string(i) + "_mp";
            m_variants[i].szInternalName = m_names[i].c_str();
            m_variants[i].weapDef = &m_defs[i];
            ASSERT_EQ(m_first + i, BG_RegisterWeaponVariantDef(&m_variants[i]));
        }
        // Starts every test with no weapon registered, whatever was recorded before.
        CG_ClearWeaponInfos(0);
    }
    void TearDown() override
    {
        // The records go first, while the definitions they were built from are still in the table.
        CG_ClearWeaponInfos(0);
        // The loop bound follows the table's count, so the slots are emptied before the last index
        // is put back.
        for (int index = m_first; index < BG_GetNumWeapons(); ++index)
            bg_weaponVariantDefs[index] = nullptr;
        bg_lastParsedWeaponIndex = m_first - 1;
        HudTest::TearDown();
    }
    // Lists the registered indexes in rising order. Comparing the whole list catches a weapon too
    // many as well as one missing. Index 0 means no weapon and is not looked at.
    std::vector<int> Registered()
    {
        std::vector<int> out;
        for (int index = 1; index < BG_GetNumWeapons(); ++index) {
            if (CG_GetWeaponInfo(0, index)->registered)
                out.push_back(index);
        }
        return out;
    }

    int m_first = 0;
    std::string m_names[kTestWeapons];
    WeaponVariantDef m_variants[kTestWeapons]{};
    WeaponDef m_defs[kTestWeapons]{};
};

TEST_F(CgWeaponRegisterTest, TheMaskRegistersExactlyTheMarkedWeapons)
{
    // The test weapons must start at index 1 for the mask digits below.
    ASSERT_EQ(1, m_first);
    struct Case {
        const char *mask;
        std::vector<int> weapons;
    };
    // The leftmost character is digit 0, and bit b of digit d marks weapon 4 * d + b. In "z2" the
    // 2 is digit 1 with bit 1 set, so it marks weapon 5, and the bad character before it still
    // takes up its place.
    const Case cases[] = {
        {"2", {1}},              // digit 0, bit 1
        {"1", {}},               // bit 0 of digit 0 is weapon 0, never registered
        {"0f", {4, 5, 6, 7}},    // digit 1, all four bits
        {"z2", {5}},             // a character that is not hexadecimal marks nothing
        {"A2", {5}},             // upper case is not a digit of the mask
        {"", {}},
        {"6", {1, 2}},
    };
    for (const Case &c : cases) {
        // Without this the weapons of the case before would still be listed.
        CG_ClearWeaponInfos(0);
        SetConfigString(CS_WEAPONS_REGISTERED, c.mask);
        // DropError gives the error's text, and an empty string when the call returns normally.
        EXPECT_EQ("", DropError([] { CG_RegisterWeaponsFromConfigString(0); })) << c.mask;
        EXPECT_EQ(c.weapons, Registered()) << c.mask;
    }
    CG_ClearWeaponInfos(0);
    // The e is bits 1 to 3 of digit 0, so weapons 1, 2 and 3. The 1 is bit 0 of digit 3, so weapon
    // 12, past the last index of 8. The three good weapons are registered before the error is
    // raised.
    SetConfigString(CS_WEAPONS_REGISTERED, "e001");
    EXPECT_EQ("CGAME_SERVER_WEAPON_INDEX_MISMATCH", DropError([] { CG_RegisterWeaponsFromConfigString(0); }))
        << "weapon 12: the client has 8";
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Registered()) << "the scan ends at the mismatch";
    // The count is one past the last valid index, here 9, so this is the smallest index that must
    // be refused.
    EXPECT_EQ("CGAME_SERVER_WEAPON_INDEX_MISMATCH",
              DropError([] { CG_RegisterWeapon(0, BG_MakeWeapon(BG_GetNumWeapons())); }));
}

// After "loadzone" the records come from the new definitions: the old ones go, the marked
// weapons are registered again.
TEST_F(CgWeaponRegisterTest, AReloadRegistersTheMarkedWeaponsAfresh)
{
    ASSERT_EQ(1, m_first);
    // Digit 6 has bits 1 and 2 set, so weapons 1 and 2 are marked.
    SetConfigString(CS_WEAPONS_REGISTERED, "6");
    Material oldIcon{}, newIcon{};
    m_defs[0].hudIcon = &oldIcon;
    CG_RegisterWeapon(0, BG_MakeWeapon(1));
    // Registered by hand and absent from the mask, so it must be gone after the reload.
    CG_RegisterWeapon(0, BG_MakeWeapon(4));
    ASSERT_EQ(&oldIcon, CG_GetWeaponHudIcon(0, 1));
    // The change in place stands for a new definition. The record keeps the old icon until it is
    // cleared, so the new one can only show if the reload drops the record first.
    m_defs[0].hudIcon = &newIcon;
    CG_ReloadWeapons();
    EXPECT_EQ((std::vector<int>{1, 2}), Registered()) << "weapon 4 is not marked";
    EXPECT_EQ(&newIcon, CG_GetWeaponHudIcon(0, 1));
}

TEST_F(CgWeaponRegisterTest, AWeaponRegistersOnceWithItsNamesAndIcon)
{
    Material icon{};
    m_defs[0].hudIcon = &icon;
    m_variants[0].szDisplayName = "^3Rifle";
    m_defs[0].modeName = "";
    SetBoolDvar("loc_warnings", true);
    SetBoolDvar("loc_warningsAsErrors", false);
    const Weapon weapon = BG_MakeWeapon(m_first);
    CG_RegisterWeapon(0, weapon);
    const weaponInfo_t *info = CG_GetWeaponInfo(0, m_first);
    EXPECT_TRUE(info->registered);
    // The record keeps the weapon value it was registered with, not just the fact that it was
    // registered.
    EXPECT_EQ(weapon.weaponData, info->weapon.weaponData);
    EXPECT_EQ(&icon, CG_GetWeaponHudIcon(0, m_first));
    EXPECT_STREQ("^3Rifle", info->translatedDisplayName) << "a colour code stands as it is";
    EXPECT_STREQ("", info->translatedModeName);
    EXPECT_STREQ("", CG_GetAttachmentDisplayName(0, 0));

    // A second call changes nothing, even after the definition did.
    Material other{};
    // The definition now points to another icon, so a second registration that read it again would
    // show up in the record.
    m_defs[0].hudIcon = &other;
    CG_RegisterWeapon(0, weapon);
    EXPECT_EQ(&icon, CG_GetWeaponHudIcon(0, m_first));

    // Without its own icon a weapon shows the default one.
    CG_RegisterWeapon(0, BG_MakeWeapon(m_first + 1));
    EXPECT_EQ(cgMedia.whiteMaterial, CG_GetWeaponHudIcon(0, m_first + 1));
    // Only one call came after the first weapon's, so the last registered weapon is the one with
    // the default icon.
    EXPECT_EQ(m_first + 1, BG_GetWeaponIndex(CG_GetLastRegisteredWeapon()));
}

TEST_F(CgWeaponRegisterTest, AnUntranslatedNameWarnsAndKeepsItsKey)
{
    m_variants[2].szDisplayName = "WEAPON_NO_SUCH_KEY";
    SEH_InitLanguage();
    SetBoolDvar("loc_translate", true);
    SetBoolDvar("loc_warnings", true);
    SetBoolDvar("loc_warningsAsErrors", false);
    // The capture has to be in place before the registration that prints the warning.
    EnginePrintCapture mark;
    CG_RegisterWeapon(0, BG_MakeWeapon(m_first + 2));
    EXPECT_STREQ("WEAPON_NO_SUCH_KEY", CG_GetWeaponInfo(0, m_first + 2)->translatedDisplayName);
    EXPECT_TRUE(mark.Saw("WARNING: Weapon cgw2_mp: Could not translate display name \"WEAPON_NO_SUCH_KEY\""));

    SetBoolDvar("loc_warningsAsErrors", true);
    // A weapon not yet registered is needed here: a second call for the one above would return
    // without translating anything.
    m_variants[3].szDisplayName = "WEAPON_NO_SUCH_KEY";
    const std::string error = DropError([&] { CG_RegisterWeapon(0, BG_MakeWeapon(m_first + 3)); });
    EXPECT_NE(std::string::npos, error.find("Weapon cgw3_mp: Could not translate display name")) << error;
}

TEST_F(CgWeaponRegisterTest, HideTagsHideTheirBonesHighestBitFirst)
{
    // Forty bones are more than one 32-bit word holds, so bone 33 has to land in the second word.
    InMemoryModel model(40, "cgw_viewmodel");
    model.NameBonesInChain("bone");
    uint16_t tags[32] = {};
    // Each SL_GetString takes a reference on the string, which the loop at the end gives back.
    tags[0] = static_cast<uint16_t>(SL_GetString("bone33", 0));
    // The unknown tag stands between two known ones, so the test also shows that it does not stop
    // the tags after it.
    tags[1] = static_cast<uint16_t>(SL_GetString("no_such_bone", 0));
    tags[2] = static_cast<uint16_t>(SL_GetString("bone0", 0));
    m_variants[0].hideTags = tags;
    DObjModel models[1] = {};
    models[0].model = model.Get();
    // The strings are set up before the object is created and shut down only after it is freed.
    DObj_InitStrings();
    DObj obj{};
    DObjCreate(models, 1, nullptr, &obj, 0, false, false, 0);
    viewModelInfo_t info{};
    EnginePrintCapture mark;
    CG_SetWeaponHidePartBits(BG_MakeWeapon(m_first), &info, &obj, -1);
    // Bone n sets bit 0x80000000 >> (n % 32) of word n / 32. Bone 33 is therefore word 1, shifted
    // by one, which is 0x40000000.
    EXPECT_EQ(0x80000000u, info.hidePartBits[0]) << "bone 0";
    EXPECT_EQ(0x40000000u, info.hidePartBits[1]) << "bone 33";
    EXPECT_EQ(0u, info.hidePartBits[2]);
    EXPECT_TRUE(mark.Saw("CG_SetWeaponHidePartBits: No such bone tag (no_such_bone) for weapon (cgw0_mp)"));
    DObjFree(&obj);
    DObj_ShutdownStrings();
    for (uint16_t tag : tags) {
        // A zero entry is an unused tag slot and holds no reference to give back.
        if (tag)
            SL_RemoveRefToString(tag);
    }
}

TEST_F(CgWeaponRegisterTest, OnlyANamedViewModelIndexGivesHands)
{
    struct Case {
        int index;
        const char *name;
    };
    // The first four indexes lie outside 1 to 511 and must give no hands although a name is set;
    // index 5 is in range, but its name is empty.
    const Case cases[] = {{0, "hands"}, {-3, "hands"}, {512, "hands"}, {70000, "hands"}, {5, ""}};
    for (const Case &c : cases) {
        // An index out of range has no config string of its own, so the name goes to slot 1 and
        // the bad index never leads to a write outside the view model strings.
        const int slot = c.index > 0 && c.index < 512 ? c.index : 1;
        SetConfigString(CS_VIEWMODELS + slot, c.name);
        Cg().snap->ps.viewmodelIndex = c.index;
        EXPECT_EQ(nullptr, CG_GetHandViewmodel(&Cg())) << c.index;
    }
}

TEST_F(CgWeaponRegisterTest, TheHeldWeaponJoinsThePlayersModelsUntilTheListIsFull)
{
    InMemoryModel gun(2, "cgw_gun");
    InMemoryModel melee(2, "cgw_knife");
    XModel *worldModels[16] = {};
    // Only entry 3 is filled, so the gun can be found only if weaponModel is used as the index
    // into this array.
    worldModels[3] = gun.Get();
    m_defs[0].worldModel = worldModels;
    m_defs[0].AdditionalMeleeModel = melee.Get();
    clientinfo_t ci{};
    ci.weapon = BG_MakeWeapon(m_first);
    ci.weaponModel = 3;
    DObjModel models[BG_MAX_PLAYER_MODELS] = {};
    // The list already counts one model, so the gun goes to place 1, the melee model to place 2,
    // and the new count is 3.
    EXPECT_EQ(3, CG_AddWeaponModels(models, 1, &ci, 0));
    EXPECT_EQ(gun.Get(), models[1].model);
    EXPECT_EQ(melee.Get(), models[2].model) << "the extra melee model";

    // 200 is beyond the 16 world models. The gun is left out but the melee model is still added,
    // so the count is 1 + 1 = 2.
    ci.weaponModel = 200;
    EXPECT_EQ(2, CG_AddWeaponModels(models, 1, &ci, 0)) << "a model variant no weapon has";
    ci.weaponModel = 3;
    m_defs[0].hideThirdPerson = 1;
    EXPECT_EQ(2, CG_AddWeaponModels(models, 1, &ci, 0)) << "hidden in third person";
    m_defs[0].hideThirdPerson = 0;
    ci.weapon = Weapon{250};
    EXPECT_EQ(1, CG_AddWeaponModels(models, 1, &ci, 0)) << "an index no weapon holds";

    ci.weapon = BG_MakeWeapon(m_first);
    EnginePrintCapture capture;
    // One place is left: the gun takes it and the melee model no longer fits. The call after this
    // starts with a full list and must return the same count.
    EXPECT_EQ(BG_MAX_PLAYER_MODELS, CG_AddWeaponModels(models, BG_MAX_PLAYER_MODELS - 1, &ci, 0));
    EXPECT_EQ(gun.Get(), models[BG_MAX_PLAYER_MODELS - 1].model);
    EXPECT_EQ(BG_MAX_PLAYER_MODELS, CG_AddWeaponModels(models, BG_MAX_PLAYER_MODELS, &ci, 0));
    EXPECT_TRUE(capture.Saw("the player's model list is full")) << "a full list warns instead of asserting";
    // The models and the array are locals, while the definition stays in the weapon table until
    // TearDown, so the pointers are taken back here.
    m_defs[0].worldModel = nullptr;
    m_defs[0].AdditionalMeleeModel = nullptr;
}

// An offhand weapon the client info shows drawn joins the list in the hand after the held
// weapon, with or without one, and the builder learns its index; unshown it stays out.
TEST_F(CgWeaponRegisterTest, AShownOffhandWeaponIsDrawnInTheHand)
{
    InMemoryModel gun(2, "cgw_gun");
    InMemoryModel grenade(1, "cgw_grenade");
    XModel *gunModels[16] = {gun.Get()};
    XModel *grenadeModels[16] = {grenade.Get()};
    m_defs[0].worldModel = gunModels;
    m_defs[1].worldModel = grenadeModels;
    struct Case {
        bool held;
        bool shown;
        int count;
        int offhandIndex; // -1 none
    } cases[] = {{true, true, 3, 2}, {true, false, 2, -1}, {false, true, 2, 1}, {false, false, 1, -1}};
    for (const Case &c : cases) {
        clientinfo_t ci{};
        ci.weapon = c.held ? BG_MakeWeapon(m_first) : Weapon{0};
        ci.offhandWeapon = static_cast<int32_t>(BG_MakeWeapon(m_first + 1).weaponData);
        ci.secondWeaponShown = c.shown;
        // The preset is the answer expected when nothing is drawn, so a shown weapon has to
        // overwrite it with its place in the list.
        ci.secondWeaponModel = -1;
        DObjModel models[BG_MAX_PLAYER_MODELS] = {};
        EXPECT_EQ(CG_AddWeaponModels(models, 1, &ci, 0), c.count) << c.held << c.shown;
        EXPECT_EQ(ci.secondWeaponModel, c.offhandIndex) << c.held << c.shown;
        if (c.offhandIndex >= 0) {
            EXPECT_EQ(models[c.offhandIndex].model, grenade.Get());
            EXPECT_EQ(models[c.offhandIndex].boneName, SL_FindString("tag_inhand"));
        }
    }
    m_defs[0].worldModel = nullptr;
    m_defs[1].worldModel = nullptr;
}

// The held weapon's attachment models follow it on its bone, bolted to its model.
TEST_F(CgWeaponRegisterTest, TheHeldWeaponBringsItsAttachmentModels)
{
    InMemoryModel gun(2, "cgw_gun");
    InMemoryModel scope(2, "cgw_scope");
    XModel *worldModels[16] = {};
    worldModels[0] = gun.Get();
    m_defs[0].worldModel = worldModels;
    XModel *attached[8] = {}; // the world attachment slots
    // Slot 2 is filled and the slots before it are empty, so an empty slot must not end the
    // search.
    attached[2] = scope.Get();
    m_variants[0].attachWorldModel = attached;
    clientinfo_t ci{};
    ci.weapon = BG_MakeWeapon(m_first);
    DObjModel models[BG_MAX_PLAYER_MODELS] = {};
    // An assert and not an expectation, because the checks below read places 1 and 2, which are
    // only filled when the count is 3.
    ASSERT_EQ(3, CG_AddWeaponModels(models, 1, &ci, 0));
    EXPECT_EQ(gun.Get(), models[1].model);
    EXPECT_EQ(scope.Get(), models[2].model) << "the attachment after its weapon";
    EXPECT_EQ(models[1].boneName, models[2].boneName) << "on the weapon's bone when its slot names none";
    // The attachment array is a local too, so the variant must not keep its address past this
    // test.
    m_variants[0].attachWorldModel = nullptr;
    m_defs[0].worldModel = nullptr;
}

} // namespace
