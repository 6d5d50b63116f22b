// A merged weapon: a name with attachment parts and no file of its own, built from the base
// weapon file and one file per attachment ("gun_mp", "gun_acog_mp", "gun_grip_mp" from the
// input's parts 1 to 3) by BG_LoadWeaponVariantDefInternal, the merge rules deciding the keys
// both attachments change. Part 0 is the name asked for ("gun_grip_acog_mp" when empty).
#include "fuzz_harness.h"

#include <string>

#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_weapon_fields.h"
#include "bgame/bg_weapon_load.h"
#include "clientscript/scr_stringlist.h"
#include "support/weapon_def_writer.h"

void Fuzz_Init()
{
    Fuzz_StartFileSystem(true);
    const std::string table = WeaponDef_AttachmentTableCsv(
        {{1, "top", "acog", "grip rf"}, {12, "bottom", "grip", "acog rf"}, {21, "gunperk", "rf", "acog grip"}});
    Fuzz_WriteFile("main_shared/mp/attachmenttable.csv", reinterpret_cast<const uint8_t *>(table.data()), table.size());
    const std::string grips = "_grip\n_bipod\n";
    Fuzz_WriteFile("main_shared/weapon_gripanims.csv", reinterpret_cast<const uint8_t *>(grips.data()), grips.size());
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    const std::vector<FuzzBytes> parts = Fuzz_Split(input, size);
    if (parts.size() < 4)
        return;
    FuzzHunk hunk;
    BG_ResetWeaponLoadLists();
    const char *const files[3] = {"gun_mp", "gun_acog_mp", "gun_grip_mp"};
    for (int i = 0; i < 3; ++i)
        Fuzz_WriteFile(std::string("main_shared/weapons/mp/") + files[i], parts[i + 1].data(), parts[i + 1].size());
    BG_LoadWeaponMergeSupport();
    const std::string name = parts[0].empty() ? "gun_grip_acog_mp" : std::string(parts[0].begin(), parts[0].end());
    BG_LoadWeaponVariantDefInternal("mp", name.c_str(), "_mp");
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_Join({FuzzBytes{},
                   Fuzz_Bytes(WeaponDef_WeaponFile({{"displayName", "Gun"}, {"clipName", "clip_gun"},
                                                    {"hideTags", "tag_a tag_b"}, {"idleAnim", "gun_idle"},
                                                    {"perks0", "1"}, {"hipViewKickYawMax", "1"}})),
                   Fuzz_Bytes(WeaponDef_WeaponFile({{"displayName", "Gun A"}, {"clipName", "clip_acog_gun"},
                                                    {"hideTags", "tag_a"}, {"idleAnim", "gun_acog_idle"},
                                                    {"perks0", "2"}, {"hipViewKickYawMax", "2"}})),
                   Fuzz_Bytes(WeaponDef_WeaponFile({{"displayName", "Gun G"}, {"clipName", "clip_gun_grip"},
                                                    {"hideTags", "tag_b tag_c"}, {"idleAnim", "gun_grip_idle"},
                                                    {"perks0", "4"}, {"hipViewKickYawMax", "3"}}))}),
    };
}
