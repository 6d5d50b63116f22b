// Perks by name and index through the hash table, weapon perks, and the vehicle-definition field
// kinds.
#include <gtest/gtest.h>

#include <cstring>

#include "bgame/bg_namehash.h"
#include "bgame/bg_perks.h"
#include "bgame/bg_test_support.h"
#include "qcommon/com_error.h"
#include "vehicle/vehicle_def.h"

namespace {

using BgPerksTest = BgTest;

TEST_F(BgPerksTest, PerksAreFoundByNameInAnyCase)
{
    EXPECT_EQ(25, BG_GetPerkIndexForName("specialty_flakjacket"));
    EXPECT_EQ(25, BG_GetPerkIndexForName("SPECIALTY_FLAKJACKET"));
    EXPECT_EQ(40, BG_GetPerkIndexForName("specialty_movefaster"));
    EXPECT_EQ(62, BG_GetPerkIndexForName("specialty_unlimitedsprint"));
    // A null name is a valid question and gets the same answer as an unknown one.
    EXPECT_EQ(PERK_NONE, BG_GetPerkIndexForName(nullptr));
    // The name of the empty perk and a text that is no perk give the same result, so a caller
    // cannot tell them apart by it.
    EXPECT_EQ(PERK_NONE, BG_GetPerkIndexForName("specialty_none"));
    EXPECT_EQ(PERK_NONE, BG_GetPerkIndexForName(""));
    // Takes each index to its name and back. A name missing from the hash table, or hidden behind
    // another one, would return a different index.
    for (int i = 0; i < PERK_COUNT; ++i)
        EXPECT_EQ(i, BG_GetPerkIndexForName(BG_GetPerkNameForIndex(i))) << bg_perkNames[i];
}

TEST_F(BgPerksTest, AnotherTextWithAPerksHashFindsNoPerk)
{
    // Raising one letter, lowering the next by two and raising the one after keeps the weighted sum
    // (w - 2(w + 1) + (w + 2) = 0): "rof" becomes "smg".
    const char *perk = "specialty_rof";
    char forged[32];
    strcpy(forged, perk);
    const size_t n = strlen(forged);
    // The three letters stand at positions 10 to 12 and weigh 129, 130 and 131, so the changes add
    // up to 129 - 260 + 131 = 0.
    forged[n - 3] = static_cast<char>(forged[n - 3] + 1);
    forged[n - 2] = static_cast<char>(forged[n - 2] - 2);
    forged[n - 1] = static_cast<char>(forged[n - 1] + 1);
    // Stops the test if the hashes differ, because the miss below would then say nothing about
    // equal hashes.
    ASSERT_EQ(BG_AnimNameHash(perk), BG_AnimNameHash(forged));
    EXPECT_EQ(52, BG_GetPerkIndexForName(perk));
    // Only a comparison of the full text after the hash match can turn this name away.
    EXPECT_EQ(PERK_NONE, BG_GetPerkIndexForName(forged));
}

TEST_F(BgPerksTest, NameHashWeighsEachLowerCaseCharacterByItsPosition)
{
    EXPECT_EQ(0, BG_AnimNameHash(""));
    // The capital is lowered first, then 97 * 119 + 98 * 120 = 23303; the first character weighs
    // 119 and the weight grows by one per position.
    EXPECT_EQ('a' * 119 + 'b' * 120, BG_AnimNameHash("Ab"));
    // A sum of -1 becomes 0: one character of value -1 at weight 119 is -119, so combine.
    char text[3] = {static_cast<char>(-1), 0, 0};
    EXPECT_EQ(-119, BG_AnimNameHash(text));
}

TEST_F(BgPerksTest, PerkSetsHoldPerkNInBitNMod32OfWordNDiv32)
{
    // Perk 40 is in word 40 / 32 = 1 at bit 40 % 32 = 8. Perk 8 has the same bit number in word 0,
    // so a lookup that forgot the word would find it too.
    const uint32_t perks[2] = {0u, 1u << 8};
    EXPECT_TRUE(BG_HasPerk(perks, 40));
    EXPECT_FALSE(BG_HasPerk(perks, 8));
    EXPECT_STREQ("specialty_movefaster", BG_GetPerkNameForIndex(40));
    // No weapon definition is loaded: no weapon grants a perk.
    EXPECT_FALSE(BG_WeaponHasPerk(Weapon{5}, 25));
}

TEST_F(BgPerksTest, VehicleFieldKindsStoreAtTheFieldsPlace)
{
    VehicleDef def;
    memset(&def, 0, sizeof(def));
    // One place inside the struct serves all kinds: the kind decides the width and meaning of what
    // is stored, the offset only where. Each call overwrites the one before, and memcpy reads the
    // bytes back without assuming a field of that type there.
    const int offset = 100;
    ASSERT_TRUE(BG_ParseVehicleFieldKind(&def, "Tank", VFT_TYPE, offset));
    // Vehicle types and camera modes are read back as 16 bits; traction types and teams below take
    // 32.
    int16_t type;
    memcpy(&type, reinterpret_cast<uint8_t *>(&def) + offset, sizeof(type));
    EXPECT_EQ(2, type);
    ASSERT_TRUE(BG_ParseVehicleFieldKind(&def, "VTOL", VFT_CAMERAMODE, offset));
    memcpy(&type, reinterpret_cast<uint8_t *>(&def) + offset, sizeof(type));
    EXPECT_EQ(7, type);
    int32_t word;
    ASSERT_TRUE(BG_ParseVehicleFieldKind(&def, "traction_type_all_wd", VFT_TRACTION_TYPE, offset));
    memcpy(&word, reinterpret_cast<uint8_t *>(&def) + offset, sizeof(word));
    EXPECT_EQ(2, word);
    ASSERT_TRUE(BG_ParseVehicleFieldKind(&def, "Axis", VFT_TEAM, offset));
    memcpy(&word, reinterpret_cast<uint8_t *>(&def) + offset, sizeof(word));
    EXPECT_EQ(2, word);
    ASSERT_TRUE(BG_ParseVehicleFieldKind(&def, "allies", VFT_TEAM, offset));
    memcpy(&word, reinterpret_cast<uint8_t *>(&def) + offset, sizeof(word));
    EXPECT_EQ(1, word);
    float value;
    ASSERT_TRUE(BG_ParseVehicleFieldKind(&def, "50", VFT_MPH_TO_INCHES_PER_SEC, offset));
    memcpy(&value, reinterpret_cast<uint8_t *>(&def) + offset, sizeof(value));
    // A mile is 63360 inches and an hour 3600 seconds, so 1 mph is 17.6 inches per second and 50
    // mph is 880.
    EXPECT_EQ(880.0f, value);
    ASSERT_TRUE(BG_ParseVehicleFieldKind(&def, "2500", VFT_POUNDS_TO_GAME_MASS, offset));
    memcpy(&value, reinterpret_cast<uint8_t *>(&def) + offset, sizeof(value));
    // The expected value is the same float product, so an exact comparison works.
    EXPECT_EQ(2500.0f * 0.001f, value);
    // An ignored field accepts its text and reports success, so it does not stop a load.
    EXPECT_TRUE(BG_ParseVehicleFieldKind(&def, "anything", VFT_IGNORED, offset));
}

TEST_F(BgPerksTest, UnknownVehicleFieldTextsEndTheLoad)
{
    VehicleDef def;
    memset(&def, 0, sizeof(def));
    struct Row {
        const char *text;
        int kind;
        const char *error;
    };
    // The team message has no leading \x15 byte, unlike the other three, and names the accepted
    // words.
    const Row rows[] = {
        {"neutral", VFT_TEAM, "unknown team 'neutral', should be axis or allies\n"},
        {"hovercraft", VFT_TYPE, "\x15Unknown vehicle type [hovercraft]\n"},
        {"orbit", VFT_CAMERAMODE, "\x15Unknown vehicle camera mode [orbit]\n"},
        {"TRACTION_TYPE_SIDE", VFT_TRACTION_TYPE, "\x15Unknown traction type [TRACTION_TYPE_SIDE]\n"},
    };
    for (const Row &row : rows) {
        EnginePrintCapture prints;
        // These texts raise an error instead of returning false. The message is global and the
        // next row replaces it, so it is compared right after.
        EXPECT_TRUE(EngineEnv_Raises([&] { BG_ParseVehicleFieldKind(&def, row.text, row.kind, 8); })) << row.text;
        EXPECT_STREQ(row.error, com_errorMessage);
    }
}

} // namespace
