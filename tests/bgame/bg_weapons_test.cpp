// Weapon definitions from text, the weapon table, attachments, held-weapon ammo and the property
// accessors, over records parsed through the real field tables.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bgame/bg_animscript.h"
#include "bgame/bg_event_numbers.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_mantle.h"
#include "bgame/bg_weapon_value.h"
#include "bgame/bg_weapon_aim.h"
#include "bgame/bg_weapon_fire.h"
#include "bgame/bg_weapon_moves.h"
#include "bgame/bg_weapon_offhand.h"
#include "bgame/bg_weapon_reload.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapon_view.h"
#include "bgame/bg_weapon_state.h"
#include "riotshield/bg_riotshield.h"
#include "bgame/bg_test_support.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapon_fields.h"
#include "bgame/bg_weapon_load.h"
#include "bgame/bg_weapon_props.h"
#include "bgame/bg_weapons.h"
#include "game/g_weapon.h"
#include "qcommon/com_error.h"
#include "qcommon/com_gdt.h"
#include "qcommon/dvar_table.h"
#include "sound/snd_util.h"
#include "support/combat_fixtures.h"
#include "support/loc_test_support.h"
#include "support/player_anim_files.h"
#include "support/weapon_def_writer.h"
#include "universal/com_hunk.h"

namespace {

// Scales an attachment leaves alone are 1, as the game data writes them.
const WeaponFields kNeutralAttachment = {
    {"fireTimeScale", "1"}, {"reloadTimeScale", "1"}, {"clipSizeScale", "1"},       {"damageRangeScale", "1"},
    {"adsTransInTimeScale", "1"}, {"adsTransOutTimeScale", "1"}, {"hipSpreadMinScale", "1"},
    {"hipSpreadMaxScale", "1"}, {"adsViewKickCenterSpeedScale", "1"}, {"adsIdleAmountScale", "1"},
};

// The weapon table keeps pointers to the records, so the fixture owns each of them through a
// unique_ptr until its members go. Tests register parsed records and then ask the table about
// them. Errors that drop a load are caught by wrapping the call in EngineEnv_Raises.
class BgWeaponsTest : public BgTest {
protected:
    void SetUp() override
    {
        BgTest::SetUp();
        // The mark is taken before the weapon start, so that TearDown also releases what the start
        // puts on the high end of the hunk.
        m_hunkMark = Hunk_GetMarkHigh();
        LocTest_SetFastFiles(false);
        if (m_startWeapons)
            InitWeaponDefs();
    }
    void TearDown() override
    {
        // The order matters: the table is emptied while the hunk and the records it points to
        // still exist, then the hunk falls back to its mark, and the base fixture closes last.
        BG_ClearWeaponDefs();
        LocTest_SetFastFiles(true);
        Hunk_ClearToMarkHigh(m_hunkMark);
        BgTest::TearDown();
    }

    // The weapon start reads the anim type names from a file system of its own.
    static void InitWeaponDefs()
    {
        // The file system lives only until this method returns. Afterwards a name that is not
        // registered cannot be loaded from a file.
        const PlayerAnimTypesFileSystem animTypes;
        BG_InitWeaponDefs();
    }

    // Parses into a fresh record that starts from the defaults. A raised error leaves this method
    // before it returns, so a caller that expects one gets no pointer, but the record stays owned
    // by the fixture.
    WeaponFullDef *Parse(const std::string &name, const WeaponFields &fields)
    {
        // Stored before parsing: the record has its own allocation, so the returned pointer stays
        // good when the vector grows.
        m_weapons.push_back(std::make_unique<WeaponFullDef>());
        WeaponFullDef *full = m_weapons.back().get();
        BG_InitWeaponFullDef(full);
        EXPECT_TRUE(BG_ParseWeaponDefFromString(full, name.c_str(), WeaponDef_ConfigString(fields).c_str()));
        return full;
    }
    // Gives the table index of the new weapon; 0 means that it was refused, since entry 0 is the
    // default weapon.
    int Register(const std::string &name, const WeaponFields &fields)
    {
        return BG_RegisterWeaponVariantDef(&Parse(name, fields)->weapVariantDef);
    }
    WeaponAttachment *Attachment(const std::string &name, const WeaponFields &fields)
    {
        m_attachments.push_back(std::make_unique<WeaponAttachment>());
        WeaponAttachment *attachment = m_attachments.back().get();
        // A field that neither the caller nor the neutral list gives stays 0, as adsMoveSpeedScale
        // does.
        std::memset(attachment, 0, sizeof(*attachment));
        attachment->szInternalName = "test_attachment";
        // The first of two equal keys counts: the given fields go first.
        WeaponFields all = fields;
        all.push_back({"attachmentType", name});
        all.insert(all.end(), kNeutralAttachment.begin(), kNeutralAttachment.end());
        EXPECT_TRUE(BG_ParseAttachmentFromString(attachment, WeaponDef_ConfigString(all).c_str()));
        return attachment;
    }
    // Gives a parsed weapon a run-time attachment table with these attachments.
    void Attach(WeaponFullDef *full, const std::vector<WeaponAttachment *> &attachments)
    {
        // Entry 0 is the default attachment. The others go in under their type number, the same
        // number With() packs into a weapon value; a slot that is not filled means that the weapon
        // lacks that attachment.
        full->attachments[0] = bg_weaponAttachmentDefault;
        for (WeaponAttachment *attachment : attachments)
            full->attachments[attachment->attachmentType] = attachment;
    }
    // Parses a unique record and puts it in the given slot. Slot 0 is the base, a low slot goes
    // with the attachment of that number, and a combination can sit further up, such as 64. The
    // returned part lies inside the owned full record.
    WeaponAttachmentUnique *Unique(WeaponFullDef *full, int slot, const WeaponFields &fields)
    {
        m_uniques.push_back(std::make_unique<WeaponAttachmentUniqueFull>());
        WeaponAttachmentUniqueFull *unique = m_uniques.back().get();
        std::memset(unique, 0, sizeof(*unique));
        unique->attachment.szInternalName = "test_unique";
        EXPECT_TRUE(BG_ParseAttachmentUniqueFromString(unique, WeaponDef_ConfigString(fields).c_str()));
        full->attachmentUniques[slot] = &unique->attachment;
        return &unique->attachment;
    }
    // Packs the numbers just as given, without sorting or checking them, so a test can build
    // values out of order, with duplicates or with a number such as 45 that names no attachment.
    static Weapon With(int index, int a1, int a2 = 0, int a3 = 0)
    {
        Weapon weapon = BG_MakeWeapon(index);
        weapon = BG_SetWeaponAttachmentField(weapon, 1, a1);
        weapon = BG_SetWeaponAttachmentField(weapon, 2, a2);
        return BG_SetWeaponAttachmentField(weapon, 3, a3);
    }
    // Writes the slot directly and skips the checks of BG_HoldWeapon, so even a weapon the table
    // does not know can be put in a slot.
    static void Hold(player_state_t *ps, int slot, Weapon weapon, int clip, int reserve)
    {
        ps->heldWeapons[slot].weapon = weapon;
        ps->ammoInClip[slot] = clip;
        ps->ammoNotInClip[slot] = reserve;
    }

    // Whether the set-up starts the weapons; a fixture that serves its own tables starts them later.
    bool m_startWeapons = true;
    int m_hunkMark = 0;
    std::vector<std::unique_ptr<WeaponFullDef>> m_weapons;
    std::vector<std::unique_ptr<WeaponAttachment>> m_attachments;
    std::vector<std::unique_ptr<WeaponAttachmentUniqueFull>> m_uniques;
};

// Looks only among the registered weapons and gives 0 for an unknown name, so resolving a name
// here never goes on to load a file.
int FakeLookup(const char *name)
{
    return BG_FindWeaponIndexForName(name);
}

} // namespace

// ---- definitions from text --------------------------------------------------------------------

TEST_F(BgWeaponsTest, FieldTablesCoverTheRecords)
{
    // The counts are pinned, so a field added to or lost from a table shows up here.
    EXPECT_EQ(121, flameTableFieldCount);
    EXPECT_EQ(76, attachmentFieldCount);
    EXPECT_GT(weaponDefFieldCount, 1000);
    EXPECT_EQ(203, attachmentUniqueFieldCount);
}

TEST_F(BgWeaponsTest, EnumerationsMatchWholeNamesInAnyCase)
{
    EXPECT_EQ(1, Parse("w_a", {{"fireType", "sINGLE sHOT"}})->weapDef.fireType);
    // The projectile type needs a speed above 0, or the parse would drop for that reason before
    // the fire type could be checked.
    EXPECT_EQ(3, Parse("w_b", {{"fireType", "3-Round Burst"}, {"weaponType", "projectile"}, {"projectileSpeed", "10"}})
                     ->weapDef.fireType);
    // "Single" is only the start of "Single Shot"; a part of a name does not match, and the load
    // drops.
    EXPECT_TRUE(EngineEnv_Raises([&] { Parse("w_c", {{"fireType", "Single"}}); }));
    EXPECT_STREQ("Unknown weapon fire type \"Single\" in \"w_c\"\n", com_errorMessage);
    EXPECT_TRUE(EngineEnv_Raises([&] { Parse("w_d", {{"hudIconRatio", "3:1"}}); }));
    EXPECT_STREQ("Unknown icon ratio type \"3:1\" in \"w_d\"\n", com_errorMessage);
}

TEST_F(BgWeaponsTest, HideTagsNotetracksAndCamo)
{
    std::string tags;
    // Exactly 32 tags fill the array, so the last, tag_31, must land in entry 31. The list ends in
    // a space, so the test can append one more name and get a 33rd tag.
    for (int i = 0; i < 32; ++i)
        tags += "tag_" + std::to_string(i) + " ";
    WeaponFullDef *full = Parse("w_tags", {{"hideTags", tags}, {"notetrackSoundMap", "Bolt snd_bolt dangling"},
                                           {"camo", "camo_gold"}});
    EXPECT_NE(0, full->hideTags[31]);
    // The camo is kept as a name on the full record, while the definition's own camo pointer stays
    // null.
    EXPECT_STREQ("camo_gold", full->weaponCamo);
    EXPECT_EQ(nullptr, full->weapDef.camo);
    EXPECT_NE(0, full->notetrackSoundMapKeys[0]);
    EXPECT_EQ(0, full->notetrackSoundMapKeys[1]) << "a name without a sound stores nothing";
    EXPECT_TRUE(EngineEnv_Raises([&] { Parse("w_many", {{"hideTags", tags + "tag_extra"}}); }));
    EXPECT_STREQ("maximum hide tags (tag_extra) exceeded: 33 > 32", com_errorMessage);
}

// The two one-byte flags keep the low byte of their integer and leave their neighbours, as a
// file parses them and as a live edit of a loaded weapon changes one of them alone.
TEST_F(BgWeaponsTest, TheByteFlagsKeepTheLowByteAndLeaveTheirNeighbours)
{
    WeaponFullDef *full = Parse("w_fuel", {{"coolWhileFiring", "257"}, {"fuelTankWeapon", "1"}, {"tankLifeTime", "0.2"}});
    // The live edits below find the weapon by its name, so it has to be in the table first.
    ASSERT_NE(0, BG_RegisterWeaponVariantDef(&full->weapVariantDef));
    const WeaponDef &def = full->weapDef;
    // 257 is 256 + 1, so its low byte is 1. In the cases below 513 is 2 * 256 + 1 and gives 1 as
    // well.
    EXPECT_EQ(1, def.coolWhileFiring);
    EXPECT_EQ(1, def.fuelTankWeapon);
    EXPECT_EQ(200, def.tankLifeTime);
    struct Case {
        const char *edit;
        int coolWhileFiring;
        int fuelTankWeapon;
    };
    // The edits run in order on one weapon, so each row also expects what the earlier edits left:
    // coolWhileFiring stays 0 after the second one.
    const Case cases[] = {
        {"bulletweapon w_fuel \\fuelTankWeapon\\0", 1, 0},
        {"bulletweapon w_fuel \\coolWhileFiring\\0", 0, 0},
        {"bulletweapon w_fuel \\fuelTankWeapon\\513", 0, 1},
    };
    for (const Case &c : cases) {
        GDT_RunCommand(c.edit);
        EXPECT_EQ(c.coolWhileFiring, def.coolWhileFiring) << c.edit;
        EXPECT_EQ(c.fuelTankWeapon, def.fuelTankWeapon) << c.edit;
        EXPECT_EQ(200, def.tankLifeTime) << c.edit;
    }
}

TEST_F(BgWeaponsTest, DerivedValuesAndRangeChecks)
{
    WeaponFullDef *full = Parse("w_rates", {{"adsTransInTime", "0.25"}, {"ammoName", "AmmO_Big"}});
    // A time in seconds becomes a rate per millisecond: 0.25 s is 250 ms, so 1/250. The out time
    // is not given and comes out as 0.002, that is 1/500.
    EXPECT_FLOAT_EQ(1.0f / 250.0f, full->weapVariantDef.adsTransInRate);
    EXPECT_FLOAT_EQ(0.002f, full->weapVariantDef.adsTransOutRate);
    // Ammo names are stored in lower case, so spellings that differ only in case give one name.
    EXPECT_STREQ("ammo_big", full->weapVariantDef.ammoName);
    EXPECT_FLOAT_EQ(999999.0f, full->weapDef.maxDamageRange);

    // A third range of 0.001 lies below the second one and still parses, while 150 after 200 drops
    // the load: a distance this close to zero does not count as a step backwards.
    Parse("w_tiny", {{"maxDamageRange", "100"}, {"damageRange2", "200"}, {"damageRange3", "0.001"}});
    EXPECT_TRUE(EngineEnv_Raises(
        [&] { Parse("w_back", {{"maxDamageRange", "100"}, {"damageRange2", "200"}, {"damageRange3", "150"}}); }));
    EXPECT_STREQ("Damage range distances went backwards for weapon w_back ", com_errorMessage);
    EXPECT_TRUE(EngineEnv_Raises([&] { Parse("w_proj", {{"weaponType", "projectile"}, {"displayName", "Proj"}}); }));
    EXPECT_STREQ("Projectile speed for WeapType Proj must be greater than 0.0", com_errorMessage);
}

// Numbers that are no number fail the parse (the weapon is then missing); counts and times the
// weapon code cannot take drop the load naming the field.
TEST_F(BgWeaponsTest, NumbersTheWeaponCodeCannotTakeAreRefused)
{
    // The limits belong to the range: 32767 rounds and 3600 s, which is 3600000 ms, still parse.
    // Times are checked after the conversion, so the messages name milliseconds: -0.05 appears as
    // -50.
    const struct {
        const char *key;
        const char *value;
        const char *error; // null: the parse fails; "": it succeeds
    } cases[] = {
        {"fireTime", "1e30", nullptr},
        {"reloadTime", "nan", nullptr},
        {"maxDamageRange", "nan", nullptr},
        {"adsZoomFov1", "1e39", nullptr},
        {"clipSize", "-7", "clipSize of w_value is -7; it must be from 0 to 32767"},
        {"maxAmmo", "40000", "maxAmmo of w_value is 40000; it must be from 0 to 32767"},
        {"shotCount", "-1", "shotCount of w_value is -1; it must be from 0 to 32767"},
        {"fireTime", "-0.05", "fireTime of w_value is -50; it must be from 0 to 3600000"},
        {"reloadTime", "3601", "reloadTime of w_value is 3601000; it must be from 0 to 3600000"},
        {"clipSize", "32767", ""},
        {"fireTime", "3600", ""},
        {"reticleMinOfs", "-4", ""},
    };
    for (const auto &c : cases) {
        // The record is only parsed and never registered, so it can live on the stack of one pass.
        WeaponFullDef full;
        BG_InitWeaponFullDef(&full);
        const std::string text = WeaponDef_ConfigString({{c.key, c.value}});
        // A raised error skips the assignment, so the result needs a value beforehand.
        bool parsed = false;
        const bool raised =
            EngineEnv_Raises([&] { parsed = BG_ParseWeaponDefFromString(&full, "w_value", text.c_str()); });
        if (!c.error) {
            EXPECT_FALSE(raised) << c.key << " " << c.value;
            EXPECT_FALSE(parsed) << c.key << " " << c.value;
        } else if (!*c.error) {
            EXPECT_TRUE(parsed) << c.key << " " << c.value;
        } else {
            EXPECT_TRUE(raised) << c.key << " " << c.value;
            EXPECT_STREQ(c.error, com_errorMessage);
        }
    }
}

TEST_F(BgWeaponsTest, AttachmentScalesMustKeepTheWeaponsValuesAboveZero)
{
    // A clip size scale of 0 is refused, but a fire time scale may be 0 and only fails below it.
    // The two messages name the different limits.
    EXPECT_TRUE(EngineEnv_Raises([&] { Attachment("grip", {{"clipSizeScale", "0"}}); }));
    EXPECT_STREQ("clipSizeScale of test_attachment is 0; it must be above 0", com_errorMessage);
    EXPECT_TRUE(EngineEnv_Raises([&] { Attachment("grip", {{"fireTimeScale", "-1"}}); }));
    EXPECT_STREQ("fireTimeScale of test_attachment is -1; it must be 0 or more", com_errorMessage);
    EXPECT_EQ(0.0f, Attachment("grip", {{"fireTimeScale", "0"}})->fireTimeScale);
    EXPECT_EQ(0.0f, Attachment("grip", {})->adsMoveSpeedScale) << "only the values given are checked";

    // Records that come ready-made (a fast file's) are checked when their weapon registers.
    WeaponFullDef *full = Parse("w_scaled", {});
    WeaponAttachment *grip = Attachment("grip", {});
    Attach(full, {grip});
    // The value changes after the parse accepted the record, so only the check at registration can
    // find it.
    grip->clipSizeScale = 0.0f;
    EXPECT_TRUE(EngineEnv_Raises([&] { BG_RegisterWeaponVariantDef(&full->weapVariantDef); }));
    EXPECT_STREQ("clipSizeScale of test_attachment is 0; it must be above 0", com_errorMessage);
    // The refusal comes before the weapon enters the table: its name is still unknown, and the
    // same record can be registered once the scale is put right.
    EXPECT_EQ(0, BG_FindWeaponIndexForName("w_scaled"));
    grip->clipSizeScale = 1.0f;
    EXPECT_NE(0, BG_RegisterWeaponVariantDef(&full->weapVariantDef)) << "a move speed scale of 0 overrides nothing";
}

// A refused live update leaves the weapon in use as it was.
TEST_F(BgWeaponsTest, ALiveUpdateWithARefusedValueChangesNothing)
{
    const int index = Register("w_live", {{"clipSize", "30"}, {"fireTime", "0.1"}});
    // The good fireTime comes before the refused clipSize. If values were stored as they are read,
    // the weapon would be left with 200 ms; it must still have 100.
    EXPECT_TRUE(EngineEnv_Raises([] { BG_UpdateWeaponDefFromString("w_live", "\\fireTime\\0.2\\clipSize\\-7"); }));
    EXPECT_EQ(30, bg_weaponVariantDefs[index]->clipSize);
    EXPECT_EQ(100, bg_weaponVariantDefs[index]->weapDef->fireTime);
    // A value that is no number returns false without raising, so here the result has to be
    // checked and not the error.
    EXPECT_FALSE(BG_UpdateWeaponDefFromString("w_live", "\\fireTime\\nan"));
    EXPECT_EQ(100, bg_weaponVariantDefs[index]->weapDef->fireTime);
}

TEST_F(BgWeaponsTest, AttachmentAndUniqueRecords)
{
    EXPECT_EQ(12, Attachment("grip", {})->attachmentType);
    EXPECT_EQ(12, Attachment("GRIP", {})->attachmentType);
    // "gripper" begins with the known name "grip" and still has to be refused, with the record's
    // own name in the message.
    EXPECT_TRUE(EngineEnv_Raises([&] { Attachment("gripper", {}); }));
    EXPECT_STREQ("Unknown attachment type \"gripper\" in \"test_attachment\"\n", com_errorMessage);
    WeaponFullDef *full = Parse("w_u", {});
    WeaponAttachmentUnique *unique = Unique(full, 0, {{"camo", "anything"}, {"hideTags", "a b"}, {"fireAnim", "f"}});
    // A camo name in a unique record leaves the pointer null, as it does in a weapon definition.
    EXPECT_EQ(nullptr, unique->camo);
    EXPECT_NE(0, unique->hideTags[1]);
    EXPECT_STREQ("f", unique->szXAnims[4]);
}

TEST_F(BgWeaponsTest, WeaponFileBuffersAreCheckedBeforeParsing)
{
    WeaponFullDef full;
    const std::string good = WeaponDef_WeaponFile({{"clipSize", "30"}});
    EXPECT_TRUE(BG_ParseWeaponFileBuffer(&full, "w_file", good.data(), static_cast<int>(good.size())));
    EXPECT_EQ(30, full.weapVariantDef.clipSize);
    // Three ways to fail: a header one letter short, a ';' inside a value, and a text longer than
    // the parse buffer. Each prints a warning and returns false; none of them drops the load.
    const struct {
        std::string text;
        const char *warning;
    } bad[] = {
        {"WEAPONFIL", "does not appear to be a weapon file"},
        {"WEAPONFILE\\clipSize\\3;0", "is not a valid weapon file"},
        {"WEAPONFILE" + std::string(WEAPON_FILE_BUFFER_SIZE, 'x'), "Is too long of a weapon file to parse"},
    };
    for (const auto &c : bad) {
        EnginePrintCapture prints;
        EXPECT_FALSE(BG_ParseWeaponFileBuffer(&full, "w_bad", c.text.data(), static_cast<int>(c.text.size())));
        EXPECT_TRUE(prints.Saw(c.warning)) << c.warning;
    }
    flameTable table;
    const std::string flame = WeaponDef_FlameTableFile({{"name", "ft"}, {"flameVar_fireLife", "2.5"}});
    EXPECT_TRUE(BG_ParseFlameTableFileBuffer(&table, "ft", flame.data(), static_cast<int>(flame.size())));
    EXPECT_FLOAT_EQ(2.5f, table.flameVar_fireLife);
}

// ---- the weapon value and the table -----------------------------------------------------------

TEST_F(BgWeaponsTest, NamesGivePackedValuesInCanonicalOrder)
{
    WeaponFullDef *full = Parse("smg_test", {});
    // The attachments are given out of order on purpose. Attach files them by type number, so the
    // order of this list has no effect on the packed values.
    Attach(full, {Attachment("grip", {}), Attachment("acog", {}), Attachment("silencer", {}),
                  Attachment("extclip", {})});
    const int index = BG_RegisterWeaponVariantDef(&full->weapVariantDef);
    // acog is 1 and grip is 12. Both orders pack as 1, 12, and a name that is no attachment is
    // passed over without using up one of the three places.
    for (const char *name : {"smg_test+grip+acog", "smg_test+acog+grip", "smg_test+acog+notattach+grip"})
        EXPECT_EQ(With(index, 1, 12).weaponData, BG_GetWeaponForName(name, FakeLookup).weaponData) << name;
    // fmj is a real attachment, but this weapon has no record for it, so the value is the bare
    // index.
    EXPECT_EQ(index, static_cast<int>(BG_GetWeaponForName("smg_test+fmj", FakeLookup).weaponData));

    EnginePrintCapture prints;
    const Weapon four = BG_GetWeaponForName("smg_test+silencer+grip+acog+extclip", FakeLookup);
    // The first three names count and are then sorted: 23, 12, 1 becomes 1, 12, 23. extclip comes
    // fourth and is lost, although its number 6 would sort ahead of two that stay.
    EXPECT_EQ(With(index, 1, 12, 23).weaponData, four.weaponData);
    EXPECT_EQ(1, prints.Count("More than 3 attachments on weapon named smg_test+silencer+grip+acog+extclip\n"));

    // Empty fields move to the end while the rest rise: 0, 5, 3 becomes 3, 5, 0.
    EXPECT_EQ(With(0, 3, 5).weaponData, BG_NormalizeWeaponAttachmentOrder(With(0, 0, 5, 3)).weaponData);
    EXPECT_EQ(With(0, 2, 7).weaponData, BG_NormalizeWeaponAttachmentOrder(With(0, 7, 0, 2)).weaponData);
    EXPECT_EQ(3, BG_GetWeaponAttachmentCount(With(index, 1, 12, 23)));
}

TEST_F(BgWeaponsTest, NoneAndEmptyNamesLeaveTheTableAlone)
{
    for (const char *name : {static_cast<const char *>("none"), "NONE", "", static_cast<const char *>(nullptr)})
        EXPECT_EQ(0, BG_GetWeaponIndexForName(name));
    // Still 0: asking for none, in either case, for an empty name or for null registers nothing.
    EXPECT_EQ(0, bg_lastParsedWeaponIndex);
    EXPECT_EQ(0, BG_GetWeaponIndexForName("not_loaded_mp")) << "nothing loads without a file system";
}

TEST_F(BgWeaponsTest, LookupsConfirmTheNameBehindTheHash)
{
    // "waaar" and "waac0" have one hash.
    const int index = Register("waaar", {});
    EXPECT_EQ(index, BG_FindWeaponIndexForName("WAAAR"));
    // The lookup reaches the entry through the shared hash, and the comparison of names then turns
    // it down. Without that comparison "waac0" would give the index of another weapon.
    EXPECT_EQ(0, BG_FindWeaponIndexForName("waac0"));
    const int other = Register("waac0", {});
    // Both names now stand in the table under one hash, so a search must go on past an entry whose
    // name differs.
    EXPECT_EQ(other, BG_FindWeaponIndexForName("waac0"));
    EXPECT_EQ(index, BG_FindWeaponIndexForName("waaar"));
    // "grk." shares the hash of "grip".
    EXPECT_EQ(ATTACHMENT_INVALID, BG_GetAttachmentIndexFromName("grk."));
    EXPECT_EQ(ATTACHMENT_GRIP, BG_GetAttachmentIndexFromName("Grip"));
    EXPECT_EQ(ATTACHMENT_INVALID, BG_GetAttachmentIndexFromName(""));
    EXPECT_EQ(ATTACHMENT_NONE, BG_GetAttachmentIndexFromName("none"));
}

TEST_F(BgWeaponsTest, AFullTableRefusesRegistrationAndStrayIndicesReadTheDefault)
{
    WeaponFullDef *full = Parse("w_full", {});
    // One record can be registered again and again, and each call takes the next slot. That fills
    // slots 1 to 255 without parsing 255 weapons.
    for (int i = 1; i < MAX_WEAPONS; ++i)
        ASSERT_EQ(i, BG_RegisterWeaponVariantDef(&full->weapVariantDef));
    EnginePrintCapture prints;
    // One registration too many prints and returns 0, and the last index stays at 255, so slot 255
    // keeps its record.
    EXPECT_EQ(0, BG_RegisterWeaponVariantDef(&full->weapVariantDef));
    EXPECT_TRUE(prints.Saw("bg_lastParsedWeaponIndex doesn't index ARRAY_COUNT( bg_weaponVariantDefs )"));
    EXPECT_EQ(255, bg_lastParsedWeaponIndex);
    EXPECT_STREQ("none", BG_GetWeaponVariantDef(BG_MakeWeapon(0))->szInternalName);

    // The table is started again with a single weapon, so that indices 7 and 200 lie past the
    // registered ones. Both then read entry 0 and not a null pointer.
    BG_ClearWeaponDefs();
    InitWeaponDefs();
    Register("w_one", {});
    EXPECT_STREQ("none", BG_GetWeaponVariantDef(BG_MakeWeapon(7))->szInternalName);
    EXPECT_EQ(BG_GetWeaponDef(BG_MakeWeapon(0)), BG_GetWeaponDef(BG_MakeWeapon(200)));
}

// ---- the weapon checks ------------------------------------------------------------------------

// Indices come from packets, fast files and scripts. Only a slot with a definition is a weapon:
// none (0) and "not given" (0xFF) never are, even in a full table where slot 255 has a record.
TEST_F(BgWeaponsTest, TheWeaponChecksKnowOnlyALoadedSlot)
{
    WeaponFullDef *full = Parse("w_full", {});
    for (int i = 1; i < MAX_WEAPONS; ++i)
        ASSERT_EQ(i, BG_RegisterWeaponVariantDef(&full->weapVariantDef));
    // A slot inside the used range can also be empty, so comparing an index with the last
    // registered one is not enough.
    bg_weaponVariantDefs[100] = nullptr; // a slot whose record is gone
    const struct {
        int index;
        bool known;
    } cases[] = {{0, false}, {1, true}, {254, true}, {100, false}, {0xFF, false}};
    for (const auto &c : cases) {
        // The attachment field makes the packed value nonzero even for index 0.
        // BG_KnownWeaponOrNone must therefore clear the whole value when the weapon is not known,
        // and return it whole when it is.
        const Weapon weapon = With(c.index, 1);
        player_state_t ps{};
        // The value is in a held slot in every case, so a negative answer from BG_PlayerHasWeapon
        // comes from the weapon being unknown and not from an empty slot.
        Hold(&ps, 3, weapon, 1, 0);
        EXPECT_EQ(c.known, BG_IsKnownWeapon(weapon)) << c.index;
        EXPECT_EQ(c.known || c.index == 0, BG_IsKnownWeaponOrNone(weapon)) << c.index;
        EXPECT_EQ(c.known ? full->weapVariantDef.weapDef : nullptr, BG_GetKnownWeaponDef(weapon)) << c.index;
        EXPECT_EQ(c.known ? weapon.weaponData : 0u, BG_KnownWeaponOrNone(weapon).weaponData) << c.index;
        EXPECT_EQ(c.known, BG_PlayerHasWeapon(&ps, weapon)) << c.index << ": held only when known";
    }

    // Past the registered weapons the plain look-up reads entry 0; the checked one has nothing.
    BG_ClearWeaponDefs();
    InitWeaponDefs();
    ASSERT_EQ(1, Register("w_one", {}));
    // 2 is the first index after the only registered weapon, and 200 lies far beyond it.
    for (int index : {2, 200}) {
        EXPECT_FALSE(BG_IsKnownWeaponOrNone(BG_MakeWeapon(index))) << index;
        EXPECT_EQ(nullptr, BG_GetKnownWeaponDef(BG_MakeWeapon(index))) << index;
        EXPECT_EQ(BG_GetWeaponDef(BG_MakeWeapon(0)), BG_GetWeaponDef(BG_MakeWeapon(index))) << index;
    }
}

// A command's weapons come from the client: "not given" in a full table was taken as weapon 255.
TEST_F(BgWeaponsTest, ACommandWeaponTheTablesDoNotKnowIsNone)
{
    // The table is filled so that slot 255 has a record; only then does a refusal of 0xFF show
    // that the number itself is turned down.
    WeaponFullDef *full = Parse("w_full", {});
    for (int i = 1; i < MAX_WEAPONS; ++i)
        ASSERT_EQ(i, BG_RegisterWeaponVariantDef(&full->weapVariantDef));
    user_cmd_t cmd{};
    cmd.weapon = BG_MakeWeapon(0xFF);
    cmd.offHandWeapon = BG_MakeWeapon(0xFF);
    EXPECT_EQ(0u, BG_CommandWeapon(&cmd).weaponData);
    EXPECT_EQ(0u, BG_CommandOffhandWeapon(&cmd).weaponData);
    // An ordinary loaded index passes through unchanged.
    cmd.weapon = BG_MakeWeapon(7);
    EXPECT_EQ(7u, BG_CommandWeapon(&cmd).weaponData);
}

TEST_F(BgWeaponsTest, AFullAmmoRegistryRefusesTheNextType)
{
    WeaponFullDef *full = Parse("w_ammo", {});
    const int index = BG_RegisterWeaponVariantDef(&full->weapVariantDef);
    EnginePrintCapture prints;
    // An ammoIndex of -1 marks the weapon as having no ammo type yet, so each pass adds one. The
    // loop relies on that: it ends only when the registry is full.
    while (bg_numAmmoTypes < MAX_AMMO_TYPES) {
        full->weapVariantDef.ammoIndex = -1;
        BG_SetupWeaponAmmo(index);
    }
    full->weapVariantDef.ammoIndex = -1;
    BG_SetupWeaponAmmo(index);
    EXPECT_EQ(MAX_AMMO_TYPES, bg_numAmmoTypes);
    // When the registry refuses a type, the weapon gets ammo index 0 and not -1, which would be no
    // valid array index.
    EXPECT_EQ(0, full->weapVariantDef.ammoIndex);
    EXPECT_TRUE(prints.Saw("bg_numAmmoTypes doesn't index ARRAY_COUNT( bg_weapAmmoTypes )"));
}

// ---- attachments ------------------------------------------------------------------------------

class BgAttachmentTableTest : public BgWeaponsTest {
protected:
    // Loaded tables stay cached on the hunk under their name: each test starts from an empty hunk.
    void SetUp() override
    {
        Hunk_Clear();
        BgWeaponsTest::SetUp();
    }
    void TearDown() override
    {
        // The base clears the weapon table first, since it still points into the hunk; only then
        // is the hunk emptied.
        BgWeaponsTest::TearDown();
        Hunk_Clear();
    }
    // With the start switched off, the base set-up leaves the weapons alone until Load has served
    // the table.
    BgAttachmentTableTest() { m_startWeapons = false; }
    // The weapon start reads the table as its merge table: the table is served before it, as
    // a table once loaded stays for the map.
    void Load(const std::vector<AttachmentTableRow> &rows)
    {
        m_fs.Write("main_shared/mp/attachmenttable.csv", WeaponDef_AttachmentTableCsv(rows));
        m_fs.Start();
        InitWeaponDefs();
        BG_LoadAttachmentTable();
    }
    LocFileSystem m_fs;
};

TEST_F(BgAttachmentTableTest, TableRowsGiveEntriesCompatibilityAndOptions)
{
    EnginePrintCapture prints;
    Load({{0, "none", "none", ""},
          {5, "muzzle", "extbarrel", "extclip fastads"},
          {6, "bottom", "extclip", "extbarrel fastads"},
          {8, "gunperk", "fastads", "extbarrel extclip"},
          {1, "top", "wrongnumber", ""},
          {0, "lens", "lens_red", "", "weaponoption"},
          {1, "LENS", "lens_blue", "", "weaponoption"},
          {2, "lensy", "lens_odd", "", "weaponoption"}});
    // The four are none, extbarrel, extclip and fastads. "wrongnumber" carries the number 1, which
    // belongs to another name, so its row is left out.
    EXPECT_EQ(4, BG_GetNumAttachmentEntries());
    EXPECT_TRUE(prints.Saw("attachment ordering in attachmenttable.csv is incorrect - attachment wrongnumber"));
    EXPECT_TRUE(BG_AttachmentsAreCompatible(5, 6));
    // None goes with grip although grip has no row of its own, while none with the invalid number
    // 30 is refused.
    EXPECT_TRUE(BG_AttachmentsAreCompatible(0, 12));
    EXPECT_FALSE(BG_AttachmentsAreCompatible(0, 30));
    EXPECT_FALSE(BG_AttachmentsAreCompatible(5, 9));
    EXPECT_EQ(4, BG_GetAttachmentPoint(5));
    // Entries are counted by their place in the table and not by attachment number: entry 2 is
    // extclip, whose number is 6.
    EXPECT_STREQ("display_extclip", BG_GetAttachmentDisplayName(2));
    EXPECT_EQ(WEAPONOPTION_GROUP_LENS, BG_GetWeaponOptionGroup(1));
    // Options 0 and 1 share a group although one row says "lens" and the other "LENS". "lensy" is
    // no group, so option 2 has no place in one and gives -1.
    EXPECT_EQ(1, BG_GetWeaponOptionGroupIndex(1));
    EXPECT_EQ(1, BG_GetWeaponOptionForGroupIndex(WEAPONOPTION_GROUP_LENS, 1));
    EXPECT_EQ(-1, BG_GetWeaponOptionGroupIndex(2));
    EXPECT_TRUE(prints.Saw("Unrecognized weaponoption name 'lens_odd' in mp/attachmenttable.csv row 7.\n"));
    EXPECT_EQ(4, BG_GetWeaponOptionUnlockLevel(0));
    EXPECT_EQ(2, BG_GetWeaponOptionUnlockPLevel(0));
    EXPECT_EQ(1, BG_GetWeaponOptionFlag(0));
    EXPECT_EQ(1, BG_GetWeaponOptionFromName("LENS_BLUE"));
}

TEST_F(BgAttachmentTableTest, OneSidedCompatibilityAndMissingReferencesAreSkipped)
{
    EnginePrintCapture prints;
    // extbarrel names extclip, but extclip does not name it back. The pair is printed and counts
    // as incompatible. The third row has no name and gives no entry, which leaves two.
    Load({{5, "muzzle", "extbarrel", "extclip"}, {6, "bottom", "extclip", ""}, {7, "bottom", "", ""}});
    EXPECT_TRUE(prints.Saw("compatable attachments don't match for attachments extbarrel extclip"));
    EXPECT_TRUE(prints.Saw("missing reference in attachmenttable.csv displayname display_"));
    EXPECT_FALSE(BG_AttachmentsAreCompatible(5, 6));
    EXPECT_EQ(2, BG_GetNumAttachmentEntries());
}

// The unknown name's number is the "invalid" one: it matches the row's number but no name.
TEST_F(BgAttachmentTableTest, ARowNumberedThirtyWithAnUnknownNameIsPrintedAndSkipped)
{
    EnginePrintCapture prints;
    Load({{30, "top", "bogus", ""}, {5, "muzzle", "extbarrel", ""}});
    EXPECT_TRUE(prints.Saw("Unknown attachment 'bogus' in mp/attachmenttable.csv row 0.\n"));
    EXPECT_EQ(1, BG_GetNumAttachmentEntries());
    EXPECT_STREQ("extbarrel", BG_GetAttachmentReferenceName(0));
    // The invalid attachment has no point, and the count of points stands for that.
    EXPECT_EQ(ATTACHMENT_POINT_COUNT, BG_GetAttachmentPoint(ATTACHMENT_INVALID));
}

TEST_F(BgAttachmentTableTest, AnEmptyTableDropsTheLoad)
{
    m_fs.Write("main_shared/mp/attachmenttable.csv", "");
    m_fs.Start();
    // The file is found but holds no rows, and that drops the load just as an absent file would.
    EXPECT_TRUE(EngineEnv_Raises([] { BG_LoadAttachmentTable(); }));
    EXPECT_STREQ("Couldn't load file or file is invalid 'mp/attachmenttable.csv'", com_errorMessage);
}

TEST_F(BgAttachmentTableTest, SanitisingRepairsCombinations)
{
    SetBool(tu5_check_unique_attachments_enabled, true);
    Load({{5, "muzzle", "extbarrel", "extclip fastreload"},
          {6, "bottom", "extclip", "extbarrel"},
          {9, "trigger", "fastreload", "extbarrel extclip"}});
    const int index = Register("w_san", {});
    const struct {
        int in[3];
        int out[3];
    } cases[] = {
        {{5, 5, 0}, {5, 0, 0}},
        {{5, 6, 6}, {5, 6, 0}},
        {{5, 6, 9}, {5, 6, 0}},
    };
    for (const auto &c : cases) {
        Weapon weapon = With(index, c.in[0], c.in[1], c.in[2]);
        BG_SanitizeWeaponAttachments(&weapon);
        EXPECT_EQ(With(index, c.out[0], c.out[1], c.out[2]).weaponData, weapon.weaponData) << c.in[2];
    }
}

// A weapon a class or a script gives is repaired before the hold test: the held record is the
// repaired value, and the same combination sent again is already held.
TEST_F(BgAttachmentTableTest, AGivenWeaponIsHeldWithItsRepairedAttachments)
{
    SetBool(tu5_check_unique_attachments_enabled, true);
    Load({{5, "muzzle", "extbarrel", "extclip fastreload"},
          {6, "bottom", "extclip", "extbarrel"},
          {9, "trigger", "fastreload", "extbarrel extclip"}});
    const int index = Register("w_give", {});
    player_state_t ps = {};
    // The value 5, 5, 6 is repaired to 5, 6 before it is stored, and 1 says that the weapon was
    // added. The second call brings 6, 5, 6, which repairs to the same combination, so it adds
    // nothing and slot 1 stays empty.
    ASSERT_EQ(1, G_GivePlayerWeapon(&ps, With(index, 5, 5, 6), 0, 0));
    EXPECT_EQ(BG_NormalizeWeaponAttachmentOrder(With(index, 5, 6)).weaponData, ps.heldWeapons[0].weapon.weaponData);
    EXPECT_EQ(0, G_GivePlayerWeapon(&ps, With(index, 6, 5, 6), 0, 0)) << "the same weapon once repaired";
    EXPECT_EQ(0, BG_GetWeaponIndex(ps.heldWeapons[1].weapon));
}

TEST_F(BgAttachmentTableTest, IncompatiblePairTakesTheThirdCompatibleWithBoth)
{
    SetBool(tu5_check_unique_attachments_enabled, true);
    Load({{5, "muzzle", "extbarrel", "fastreload"}, {6, "bottom", "extclip", "fastreload"},
          {9, "trigger", "fastreload", "extbarrel extclip"}});
    const int index = Register("w_san2", {});
    Weapon weapon = With(index, 5, 6, 9);
    BG_SanitizeWeaponAttachments(&weapon);
    // 5 and 6 do not go together, while 9 goes with both. The first attachment stays, the third
    // takes the place of the second, and the last field is left empty.
    EXPECT_EQ(With(index, 5, 9).weaponData, weapon.weaponData);
}

TEST_F(BgWeaponsTest, UniquesCombinationsAndStrayAttachmentNumbers)
{
    WeaponFullDef *full = Parse("w_combo", {});
    Attach(full, {Attachment("acog", {}), Attachment("grip", {})});
    WeaponAttachmentUnique *base = Unique(full, 0, {});
    WeaponAttachmentUnique *acog = Unique(full, 1, {});
    WeaponAttachmentUnique *combo = Unique(full, 64, {});
    acog->firstComboUniqueIndex = 64;
    // The mask names the partners by bit number: bit 12 is grip. The chain starts at the acog's
    // unique, so acog with grip leads to slot 64 in place of slot 1.
    combo->comboAttachmentMask = 1u << 12;
    combo->nextComboUniqueIndex = 64; // a loop in the asset
    const int index = BG_RegisterWeaponVariantDef(&full->weapVariantDef);
    EXPECT_EQ(64, BG_GetAttachmentUniqueIndex(With(index, 1, 12), &full->weapVariantDef, 1));
    // An empty mask matches no partner, so the search follows the link back to 64 again and again.
    // It has to give up and return the acog's own slot 1.
    combo->comboAttachmentMask = 0;
    EXPECT_EQ(1, BG_GetAttachmentUniqueIndex(With(index, 1, 12), &full->weapVariantDef, 1)) << "the loop ends";
    // A link past the unique table must end the chain as well, with the same fallback.
    combo->nextComboUniqueIndex = 200;
    EXPECT_EQ(1, BG_GetAttachmentUniqueIndex(With(index, 1, 12), &full->weapVariantDef, 1));

    WeaponAttachmentUnique *uniques[3];
    BG_GetWeaponAttachmentUniques(With(index, 1, 12), uniques);
    EXPECT_EQ(acog, uniques[0]);
    // Slot 12 was never filled, so the grip reads the base record, and the third field, which is
    // empty, is not looked at here.
    EXPECT_EQ(base, uniques[1]) << "a missing unique falls back to the base";
    WeaponAttachment *attachments[3];
    BG_GetWeaponAttachments(With(index, 45), attachments);
    EXPECT_EQ(nullptr, attachments[0]) << "number 45 reads as the invalid attachment";
    char name[64];
    BG_GetWeaponName(With(index, 1, 12), name, sizeof(name));
    EXPECT_STREQ("w_combo+acog+grip", name);
}

TEST_F(BgWeaponsTest, TheFirstRaiseOfAnAttachmentWithoutItsRecordIsSkipped)
{
    WeaponFullDef *full = Parse("w_first_raise", {});
    WeaponAttachment *grip = Attachment("grip", {});
    Attach(full, {grip});
    Unique(full, 0, {});
    const char *anims[NUM_WEAP_ANIMS] = {};
    anims[WEAP_ANIM_FIRST_RAISE] = "acog_first_raise";
    WeaponAttachmentUnique *acog = Unique(full, 1, {});
    // The record only points at this local array, so the array has to live as long as the lookups
    // below.
    acog->szXAnims = anims;
    // The override bits lie in words of 32, so the animation number gives the word by division and
    // the bit by remainder.
    acog->animOverrideBits[WEAP_ANIM_FIRST_RAISE / 32] |= 1u << (WEAP_ANIM_FIRST_RAISE % 32);
    const int index = BG_RegisterWeaponVariantDef(&full->weapVariantDef);
    EXPECT_STREQ("", BG_GetWeaponAnim(With(index, 1), &full->weapVariantDef, WEAP_ANIM_FIRST_RAISE, 0))
        << "the asset gives no acog record";
    // The unique alone was not enough. With the attachment record in slot 1 the same call finds
    // the animation.
    full->attachments[1] = Attachment("acog", {});
    EXPECT_STREQ("acog_first_raise", BG_GetWeaponAnim(With(index, 1), &full->weapVariantDef, WEAP_ANIM_FIRST_RAISE, 0));
}

// ---- ammo -------------------------------------------------------------------------------------

TEST_F(BgWeaponsTest, ClipSizesFollowScalesAndStackFire)
{
    // 30 * 1.5 = 45. 2 * 0.25 and 10 * 0.01 fall below one round and are held at 1. A clip of 1
    // stays 1 even at four times the size, and a huge product is held at WEAPON_MAX_COUNT before
    // it can leave the range of an integer.
    const struct {
        const char *clipSize;
        const char *scale;
        int expected;
    } cases[] = {{"30", "1.5", 45}, {"2", "0.25", 1}, {"1", "4", 1}, {"10", "0.01", 1},
                 {"30000", "3e38", WEAPON_MAX_COUNT}};
    for (const auto &c : cases) {
        WeaponFullDef *full = Parse(std::string("w_clip") + c.clipSize + c.scale, {{"clipSize", c.clipSize}});
        Attach(full, {Attachment("extclip", {{"clipSizeScale", c.scale}})});
        const int index = BG_RegisterWeaponVariantDef(&full->weapVariantDef);
        EXPECT_EQ(c.expected, BG_GetClipSize(With(index, 6))) << c.clipSize << " x " << c.scale;
    }
    WeaponFullDef *stack = Parse("w_stack", {{"clipSize", "30"}});
    Attach(stack, {Attachment("extclip", {{"clipSizeScale", "2"}}),
                   Attachment("stackfire", {{"clipSize", "7"}, {"fireType", "Stacked Fire"}})});
    const int index = BG_RegisterWeaponVariantDef(&stack->weapVariantDef);
    // The stack fire attachment brings its own clip of 7, which is taken in place of the scaled 30
    // * 2 = 60.
    EXPECT_EQ(7, BG_GetClipSize(With(index, 6, 24)));
    EXPECT_EQ(6, BG_GetWeaponFireType(With(index, 6, 24)));
}

TEST_F(BgWeaponsTest, OneCapNameSharesOnePool)
{
    // The ammo names differ, so only the cap name joins the two weapons, and it does so in either
    // case.
    const int a = Register("w_cap_a", {{"sharedAmmoCapName", "launchers"}, {"sharedAmmoCap", "10"}, {"ammoName", "a"}});
    const int b = Register("w_cap_b", {{"sharedAmmoCapName", "LAUNCHERS"}, {"sharedAmmoCap", "10"}, {"ammoName", "b"}});
    EXPECT_EQ(BG_GetWeaponDef(BG_MakeWeapon(a))->sharedAmmoCapIndex, BG_GetWeaponDef(BG_MakeWeapon(b))->sharedAmmoCapIndex);
    player_state_t ps{};
    Hold(&ps, 0, BG_MakeWeapon(a), 1, 3);
    Hold(&ps, 4, BG_MakeWeapon(b), 1, 4);
    // The reserves count together, 3 + 4 = 7, so 3 rounds are left under the cap of 10. The rounds
    // in the clips do not count.
    EXPECT_EQ(3, BG_GetAmmoRoomLeft(&ps, BG_MakeWeapon(a)));
    EXPECT_EQ(7, BG_GetSharedAmmoTotal(&ps, BG_MakeWeapon(b)));
    EXPECT_EQ(10, BG_GetMaxPoolAmmo(&ps, BG_MakeWeapon(b), Weapon{0}));

    // A third weapon may join the pool only with the same cap. The message names the first weapon,
    // which set the cap to 10.
    EXPECT_TRUE(EngineEnv_Raises(
        [&] { Register("w_cap_c", {{"sharedAmmoCapName", "launchers"}, {"sharedAmmoCap", "12"}}); }));
    EXPECT_STREQ("Shared ammo cap mismatch for \"launchers\" shared ammo cap: 'w_cap_c\" set it to 12, but \"w_cap_a\" "
                 "already set it to 10.\n",
                 com_errorMessage);
}

TEST_F(BgWeaponsTest, ReloadTransfersOneRoundOrAllInAVehicle)
{
    const int index = Register("w_shotgun", {{"clipSize", "6"}, {"reloadAmmoAdd", "1"}});
    player_state_t ps{};
    ps.weapon = BG_MakeWeapon(index);
    ps.weaponstate = WEAPON_RELOADING;
    Hold(&ps, 2, ps.weapon, 2, 20);
    // This flag is set beforehand only to show that the reload clears it.
    ps.eFlags2 = 0x400;
    EXPECT_TRUE(BG_ReloadAmmo(&ps));
    // reloadAmmoAdd is 1, so one call moves one round: the clip goes from 2 to 3 and the reserve
    // from 20 to 19.
    EXPECT_EQ(3, BG_GetAmmoInClip(&ps, ps.weapon));
    EXPECT_EQ(19, BG_GetAmmoNotInClip(&ps, ps.weapon));
    EXPECT_EQ(0, ps.eFlags2 & 0x400);
    // The sequence counts on without end and its low bits pick the place in the ring, so the
    // newest event stands at the sequence minus one.
    EXPECT_EQ(EV_RELOAD_ADDAMMO, ps.predictableEvents[(ps.predictableEventSequence - 1) & (MAX_PS_EVENTS - 1)]);

    ps.eFlags |= EF_VEHICLE;
    SetBool(player_disableWeaponsOnVehicle, false);
    EXPECT_TRUE(BG_ReloadAmmo(&ps));
    // In a vehicle with weapons allowed one call fills the clip, from 3 to 6, whatever
    // reloadAmmoAdd says.
    EXPECT_EQ(6, BG_GetAmmoInClip(&ps, ps.weapon));
    EXPECT_FALSE(BG_ReloadAmmo(&ps)) << "a full clip takes nothing";
}

TEST_F(BgWeaponsTest, AmmoOnAWeaponNotHeldWritesNothing)
{
    const int index = Register("w_loose", {{"clipSize", "5"}});
    player_state_t ps{};
    EnginePrintCapture prints;
    BG_SetAmmoInClip(&ps, BG_MakeWeapon(index), 4);
    BG_AddAmmoToClip(&ps, BG_MakeWeapon(index), 4);
    BG_AddAmmoToPool(&ps, BG_MakeWeapon(index), 4);
    // The three calls before this one have no checked result, so the empty slots below are what
    // shows that they wrote nothing.
    EXPECT_EQ(nullptr, BG_SetAmmoInPool(&ps, BG_MakeWeapon(index), 4));
    EXPECT_TRUE(prints.Saw("Tried to set ammo but we are not holding the weapon w_loose\n"));
    for (int slot = 0; slot < MAX_HELD_WEAPONS; ++slot)
        EXPECT_EQ(0, ps.ammoInClip[slot] + ps.ammoNotInClip[slot]);
    EXPECT_EQ(0, BG_GetAmmoInClip(&ps, BG_MakeWeapon(index)));

    Hold(&ps, 0, BG_MakeWeapon(index), 1, 0);
    // The clip holds one round, so taking one twice would reach -1 if nothing held it at zero.
    EXPECT_EQ(0, BG_AddAmmoToClip(&ps, BG_MakeWeapon(index), -1));
    EXPECT_EQ(0, BG_AddAmmoToClip(&ps, BG_MakeWeapon(index), -1));
}

// ---- property accessors -----------------------------------------------------------------------

TEST_F(BgWeaponsTest, AccessorsCombineAttachmentsByTheirRules)
{
    WeaponFullDef *full = Parse("w_props", {{"fireTime", "0.1"}, {"adsZoomFov1", "50"}, {"adsZoomInFrac", "0.5"}});
    Attach(full, {Attachment("acog", {{"fireTimeScale", "0.9"}, {"adsZoomFov1", "30"}, {"adsZoomInFrac", "0.2"}}),
                  Attachment("grip", {{"fireTimeScale", "0.9"}, {"adsZoomFov1", "20"}, {"adsZoomInFrac", "0.7"}}),
                  Attachment("fmj", {{"fireTimeScale", "0.333"}})});
    const int index = BG_RegisterWeaponVariantDef(&full->weapVariantDef);
    // Scales multiply: 100 ms * 0.9 * 0.9 = 81. With the single scale 0.333 the product 33.3 loses
    // its fraction and gives 33.
    EXPECT_EQ(81, BG_GetFireTime(With(index, 1, 12)));
    EXPECT_EQ(33, BG_GetFireTime(With(index, 10)));
    full->attachments[ATTACHMENT_GRIP]->fireTimeScale = 3e38f;
    EXPECT_EQ(WEAPON_MAX_TIME_MS, BG_GetFireTime(With(index, 1, 12))) << "scales past the range of a time";
    float fov[3];
    BG_GetAdsZoomFov(With(index, 1, 12), fov);
    // The zoom values are not multiplied. The result is 20 from the attachments' 30 and 20, and
    // for the fraction 0.2 from 0.2 and 0.7; the weapon's own 0.5 counts when no attachment is
    // fitted.
    EXPECT_FLOAT_EQ(20.0f, fov[0]);
    EXPECT_FLOAT_EQ(0.2f, BG_GetAdsZoomInFrac(With(index, 1, 12)));
    EXPECT_FLOAT_EQ(0.5f, BG_GetAdsZoomInFrac(BG_MakeWeapon(index)));
}

TEST_F(BgWeaponsTest, DamageFallsOffBetweenRanges)
{
    const int index = Register("w_range", {{"damage", "50"}, {"damage2", "30"}, {"minDamage", "10"},
                                           {"maxDamageRange", "100"}, {"damageRange2", "200"},
                                           {"minDamageRange", "300"}});
    const float origin[3] = {0, 0, 0};
    const float at[][3] = {{100, 0, 0}, {150, 0, 0}, {301, 0, 0}};
    EXPECT_EQ(50, BG_GetWeaponDamageForRange(BG_MakeWeapon(index), origin, at[0]));
    // 150 lies halfway between 100 and 200, so the damage is halfway between 50 and 30. At exactly
    // 100 it is still the full 50, and past 300 it is the minimum of 10.
    EXPECT_EQ(40, BG_GetWeaponDamageForRange(BG_MakeWeapon(index), origin, at[1]));
    EXPECT_EQ(10, BG_GetWeaponDamageForRange(BG_MakeWeapon(index), origin, at[2]));
}

TEST_F(BgWeaponsTest, BurstsCompleteByFireType)
{
    const int burst = Register("w_burst", {{"fireType", "3-Round Burst"}});
    const int full = Register("w_auto", {{"fireType", "Full Auto"}});
    EXPECT_FALSE(BG_IsBurstComplete(BG_MakeWeapon(burst), 2));
    EXPECT_TRUE(BG_IsBurstComplete(BG_MakeWeapon(burst), 3));
    // Full automatic fire has no last shot, so no count completes it, not even 0.
    for (int shots : {0, 1, 50})
        EXPECT_FALSE(BG_IsBurstComplete(BG_MakeWeapon(full), shots));
    // Type 8 counts as a burst; type 6, the stacked fire, does not.
    EXPECT_TRUE(BG_IsBurstFireType(8));
    EXPECT_FALSE(BG_IsBurstFireType(6));
}

TEST_F(BgWeaponsTest, HideTagsKeepVariantTagsEveryUniqueHolds)
{
    WeaponFullDef *full = Parse("w_hide", {{"hideTags", "tag_a tag_b"}});
    Attach(full, {Attachment("acog", {}), Attachment("grip", {})});
    Unique(full, 0, {});
    Unique(full, 1, {{"hideTags", "tag_a tag_c"}});
    Unique(full, 12, {{"hideTags", "tag_a tag_d"}});
    const int index = BG_RegisterWeaponVariantDef(&full->weapVariantDef);
    uint16_t tags[WEAP_HIDE_TAGS_OUT];
    // The three are tag_a, tag_c and tag_d. tag_b is only on the variant and is dropped, and tag_a
    // appears once although three records name it. The entry after the last tag is 0.
    EXPECT_EQ(3, BG_GetWeaponHideTags(With(index, 1, 12), tags));
    EXPECT_EQ(full->hideTags[0], tags[0]) << "tag_a is on both uniques";
    EXPECT_EQ(0, tags[3]);
}

// ---- end to end -------------------------------------------------------------------------------

TEST_F(BgWeaponsTest, AWeaponFileWithAnAlternateRegistersBothAndFeedsAHeldWeapon)
{
    WeaponFullDef alt;
    const std::string altText = WeaponDef_WeaponFile({{"inventoryType", "altmode"}, {"clipSize", "1"}});
    ASSERT_TRUE(BG_ParseWeaponFileBuffer(&alt, "gl_test_mp", altText.data(), static_cast<int>(altText.size())));
    // The alternate goes into the table first, so that registering the rifle can resolve the name
    // to an index.
    const int altIndex = BG_RegisterWeaponVariantDef(&alt.weapVariantDef);

    WeaponFullDef rifle;
    // With reloadAmmoAdd at 0 the reload is not limited to single rounds and fills the clip.
    const std::string text = WeaponDef_WeaponFile({{"displayName", "Rifle"}, {"altWeapon", "gl_test_mp"},
                                                   {"clipSize", "30"}, {"reloadAmmoAdd", "0"},
                                                   {"fireSound", "wpn_rifle_fire"}, {"maxAmmo", "90"}});
    ASSERT_TRUE(BG_ParseWeaponFileBuffer(&rifle, "rifle_test_mp", text.data(), static_cast<int>(text.size())));
    const int index = BG_RegisterWeaponVariantDef(&rifle.weapVariantDef);
    EXPECT_EQ(altIndex, rifle.weapVariantDef.altWeaponIndex);
    EXPECT_EQ(index, BG_GetWeaponIndexForName("RIFLE_TEST_MP"));
    EXPECT_EQ(altIndex, BG_GetWeaponIndex(BG_GetAltWeapon(BG_MakeWeapon(index))));

    player_state_t ps{};
    ps.weapon = BG_MakeWeapon(index);
    ps.weaponstate = WEAPON_RELOADING;
    Hold(&ps, 0, ps.weapon, 5, 40);
    EXPECT_EQ(30, BG_GetClipSize(ps.weapon));
    EXPECT_TRUE(BG_ReloadAmmo(&ps));
    // The clip takes 25 rounds, 5 to 30, and the reserve falls from 40 to 15.
    EXPECT_EQ(30, BG_GetCurrentClipAmmo(&ps));
    EXPECT_EQ(15, BG_GetAmmoNotInClip(&ps, ps.weapon));
    EXPECT_EQ(SND_HashName("wpn_rifle_fire"), BG_GetWeaponFireSound(ps.weapon));
}

TEST_F(BgWeaponsTest, AMissingAlternateDropsTheRegistration)
{
    WeaponFullDef *full = Parse("w_lonely", {{"altWeapon", "gl_missing_mp"}});
    // The parse accepts the name as it stands; only registration looks the alternate up and drops
    // the load when it cannot be found.
    EXPECT_TRUE(EngineEnv_Raises([&] { BG_RegisterWeaponVariantDef(&full->weapVariantDef); }));
    EXPECT_STREQ("could not find altWeapon 'gl_missing_mp' for weapon 'w_lonely'", com_errorMessage);
}

TEST_F(BgWeaponsTest, TheWeaponStartReadsThePlayerAnimTypeNamesAndMarksTheSpecialOnes)
{
    // The fixture's list: default, rifle, pistol, sniper, revivee.
    ASSERT_EQ(5, g_playerAnimTypeNamesCount);
    EXPECT_STREQ("pistol", BG_GetPlayerAnimTypeName(2));
    // The special types are found by name and stored as places in the list, counted from 0. One
    // that the list lacks gives -1, so a caller has to expect that value.
    EXPECT_EQ(4, BG_GetSpecialPlayerAnimType(0)) << "revivee";
    EXPECT_EQ(3, BG_GetSpecialPlayerAnimType(1)) << "sniper";
    EXPECT_EQ(-1, BG_GetSpecialPlayerAnimType(2)) << "rearclipsniper";
}

// The game's shutdown clears its hunk: nothing of the weapon start may point there afterwards.
TEST_F(BgWeaponsTest, ClearingTheWeaponsForgetsEveryTextOnTheHunk)
{
    // The name and sound give the weapon text of its own, so there is something for the clear to
    // forget.
    const int index = Register("w_cleared", {{"bounceSound", "grenade_bounce"}});
    BG_ResetPlayerAnimTypeNames(); // as the anim script's parse does
    ASSERT_NE(nullptr, weaponStrings[0].string);
    BG_ClearWeaponDefs();
    EXPECT_EQ(0, g_playerAnimTypeNamesCount);
    for (const char *name : g_playerAnimTypeNames)
        EXPECT_EQ(nullptr, name);
    EXPECT_EQ(-1, BG_GetSpecialPlayerAnimType(0));
    EXPECT_EQ(nullptr, weaponStrings[0].string) << "the anim script's copy of the names";
    EXPECT_EQ(nullptr, bg_weaponVariantDefs[index]);
    EXPECT_EQ(0, BG_FindWeaponIndexForName("w_cleared"));
    EXPECT_EQ(0, bg_numAmmoTypes);
    EXPECT_EQ(nullptr, bg_weapAmmoTypes[1]) << "the weapon's own ammo type";
}

// Without fast files the weapon start sets up its own default weapon in entry 0.
TEST_F(BgWeaponsTest, TheBuiltInDefaultWeaponHoldsTheHoldAnimTypeAndTheNoWeaponGraphs)
{
    FilesTestFileSystem fs;
    // The hunk must not be cleared here, because the fixture's mark and its first weapon start
    // still stand on it.
    fs.Begin({.clearHunk = false, .looseFiles = true});
    fs.Write(kPlayerAnimTypesPath, "default\nrifle\nhold\n");
    for (const auto &[path, text] : WeaponMergeTableFiles())
        fs.Write(path, text);
    // The two graphs have 2 and 3 knots, so the counts below show that each one came from its own
    // folder.
    fs.Write("main_shared/accuracy/aivsai/noweapon.accu", AccuracyGraph_Text(2, 2, 1.0f));
    fs.Write("main_shared/accuracy/aivsplayer/noweapon.accu", AccuracyGraph_Text(3, 3, 1.0f));
    // The fixture's set-up has already started the weapons, so the table is cleared before it is
    // started again with these files.
    BG_ClearWeaponDefs();
    BG_InitWeaponDefs();
    const WeaponVariantDef *none = bg_weaponVariantDefs[0];
    EXPECT_STREQ("none", none->szInternalName);
    EXPECT_EQ(2, none->weapDef->playerAnimType) << "hold";
    EXPECT_STREQ("noweapon.accu", none->weapDef->aiVsAiAccuracyGraph);
    EXPECT_STREQ("noweapon.accu", none->weapDef->aiVsPlayerAccuracyGraph);
    EXPECT_EQ(1.75f, none->weapDef->sprintDurationScale);
    EXPECT_EQ(2, none->weapDef->aiVsAiAccuracyGraphKnotCount);
    EXPECT_EQ(3, none->weapDef->aiVsPlayerAccuracyGraphKnotCount);
    // The graphs lie on the hunk the game clears.
    BG_ClearWeaponDefs();
    // The default record itself can still be read after the clear; its graph pointer has to be
    // null, because the memory behind it may go.
    EXPECT_EQ(nullptr, none->weapDef->aiVsAiAccuracyGraphKnots);

    // A list without "hold" gives the first type.
    fs.Write(kPlayerAnimTypesPath, "default\nrifle\n");
    BG_InitWeaponDefs();
    EXPECT_EQ(0, bg_weaponVariantDefs[0]->weapDef->playerAnimType);
}

TEST_F(BgWeaponsTest, AMissingOrOverlongAnimTypeListDropsTheWeaponStart)
{
    FilesTestFileSystem fs;
    fs.Begin({.clearHunk = false, .looseFiles = true});
    BG_ClearWeaponDefs();
    // The new file system holds no anim type list, so the start stops at that file.
    EXPECT_TRUE(EngineEnv_Raises([] { BG_InitWeaponDefs(); }));
    EXPECT_STREQ("Couldn't load file 'mp/playeranimtypes.txt'", com_errorMessage);

    std::string names;
    for (int i = 0; i < 33; ++i)
        names += "type" + std::to_string(i) + "\n";
    // 33 names are more than the array takes. The loader is called directly here, so the rest of
    // the weapon start plays no part in the error.
    fs.Write(kPlayerAnimTypesPath, names);
    EXPECT_TRUE(EngineEnv_Raises([] { BG_LoadPlayerAnimTypes(); }));
    EXPECT_STREQ("Player anim type array size exceeded", com_errorMessage);
}

// Without fast files a weapon start reads the merge tables, and game data that lacks one does
// not start.
TEST_F(BgWeaponsTest, ALooseWeaponStartWithoutAMergeTableDrops)
{
    struct Case {
        const char *missing;
        const char *error;
    };
    const Case cases[] = {
        {kWeaponAttachmentTablePath, "Couldn't load file or file is invalid 'mp/attachmenttable.csv'"},
        {kWeaponGripAnimsPath, "Couldn't load file 'weapon_gripanims.csv'"},
    };
    for (const Case &c : cases) {
        FilesTestFileSystem fs;
        // Tables once loaded stay on the hunk under their name. Without an empty hunk the second
        // pass could find a table that its files lack.
        fs.Begin({.clearHunk = true, .looseFiles = true});
        fs.Write(kPlayerAnimTypesPath, PlayerAnimTypesFile());
        for (const auto &[path, text] : WeaponMergeTableFiles()) {
            if (path != c.missing)
                fs.Write(path, text);
        }
        // Run before the start to drop the previous weapons, and again after the failed start, so
        // that no entry points into the hunk when the next pass clears it.
        BG_ClearWeaponDefs();
        EXPECT_TRUE(EngineEnv_Raises([] { BG_InitWeaponDefs(); })) << c.missing;
        EXPECT_STREQ(c.error, com_errorMessage);
        BG_ClearWeaponDefs();
    }
    // Each start cleared the hunk, and with it what the fixture's mark stood above.
    m_hunkMark = Hunk_GetMarkHigh();
}
