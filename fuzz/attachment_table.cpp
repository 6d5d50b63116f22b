// The attachment table "mp/attachmenttable.csv" as the game reads it from loose files: the input
// is the file, loaded by BG_LoadAttachmentTable, then every accessor asked about every attachment,
// position, option and group (and one past each), every pair tested for compatibility and a few
// names looked up.
#include "fuzz_harness.h"

#include "bgame/bg_weapon_attachments.h"
#include "support/weapon_def_writer.h"

void Fuzz_Init()
{
    Fuzz_StartFileSystem(true);
}

static void Fuzz_AskAttachments()
{
    for (int attachment = 0; attachment <= ATTACHMENT_TYPE_COUNT; ++attachment) {
        BG_GetAttachmentPoint(attachment);
        for (int other = 0; other <= ATTACHMENT_TYPE_COUNT; ++other)
            BG_AttachmentsAreCompatible(attachment, other);
    }
    for (int position = -1; position <= ATTACHMENT_TYPE_COUNT; ++position) {
        BG_GetAttachmentDisplayName(position);
        BG_GetAttachmentReferenceName(position);
        BG_GetAttachmentImage(position);
        BG_GetAttachmentDesc(position);
        BG_GetAttachmentAllocation(position);
        BG_GetAttachmentCompatibleAttachmentsBitMask(position);
    }
}

static void Fuzz_AskWeaponOptions()
{
    for (int option = -1; option <= MAX_WEAPON_OPTIONS; ++option) {
        BG_GetWeaponOptionName(option);
        BG_GetWeaponOptionReferenceName(option);
        BG_GetWeaponOptionImage(option);
        BG_GetWeaponOptionGroup(option);
        BG_GetWeaponOptionGroupIndex(option);
        BG_GetWeaponOptionUnlockLevel(option);
        BG_GetWeaponOptionUnlockPLevel(option);
        BG_GetWeaponOptionFlag(option);
    }
    for (int group = 0; group < WEAPONOPTION_GROUP_COUNT; ++group) {
        for (int index = -1; index <= MAX_WEAPON_OPTIONS; ++index)
            BG_GetWeaponOptionForGroupIndex(group, index);
    }
    for (const char *name : {"camo_gold", "lens_red", "none", ""})
        BG_GetWeaponOptionFromName(name);
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    // The table is cached on the hunk under its name: each input loads its own.
    FuzzHunk hunk;
    Fuzz_WriteFile("main_shared/mp/attachmenttable.csv", input, size);
    BG_LoadAttachmentTable();
    Fuzz_AskAttachments();
    Fuzz_AskWeaponOptions();
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    return {
        Fuzz_Bytes(WeaponDef_AttachmentTableCsv({{0, "none", "none", ""},
                                                 {1, "top", "acog", "grip rf"},
                                                 {12, "bottom", "grip", "acog rf"},
                                                 {21, "gunperk", "rf", "acog grip"},
                                                 {0, "camo", "camo_gold", "", "weaponoption"},
                                                 {1, "lens", "lens_red", "", "weaponoption"},
                                                 {2, "reticle_color", "reticle_red", "", "weaponoption"}})),
        Fuzz_Bytes(WeaponDef_AttachmentTableCsv({{5, "muzzle", "extbarrel", "extclip"},
                                                 {6, "bottom", "extclip", ""},
                                                 {30, "top", "bogus", "nothing"},
                                                 {7, "bottom", "", ""},
                                                 {3, "lensy", "odd", "", "weaponoption"}})),
    };
}
