/*
 * Lays out the settings and file-share metadata definitions as constant tables of bit sizes and
 * offsets, and runs the game-type settings' start-up over them. Only the names of the per-class
 * slots are filled at run time, by GametypeSettingsTest_Root, which Install calls before adding
 * the roots. Reset clears the buffer which that start-up leaves, so Install has to come first.
 */
#include "support/gametype_settings_ddl.h"

#include <mutex>

#include "bgame/bg_unlockable_items_mp.h"
#include "ddl/ddl_runtime.h"
#include "qcommon/com_gametype_settings.h"
#include "qcommon/dvar.h"
#include "support/files_test_support.h"

namespace {

// Root members of the settings: the nine pre-resolved ones, two float kinds, the restriction
// arrays and seven create-a-class roots (strings byte-aligned), each with five preset classes of
// the 40 per-class slots; then the score limit.
enum : int {
    // In bits: a class is 40 * 8 = 320; a loadout is 5 names of 128, 8 for "primary" and 5
    // classes, so 648 + 1600 = 2248. The score limit then starts at 360 + 7 * 2248 = 16096 and the
    // root ends at 16112, which is 2014 bytes.
    CAC_CLASS_SLOTS = 40,
    CAC_CLASS_BITS = CAC_CLASS_SLOTS * 8,
    CAC_LOADOUT_BITS = 648 + 5 * CAC_CLASS_BITS,
    SCORE_LIMIT_BIT = 360 + 7 * CAC_LOADOUT_BITS,
    SETTINGS_ROOT_BITS = SCORE_LIMIT_BIT + 16,
};

const ddlMemberDef_t s_cacMembers[] = {
    {"customClassName", 128, 0, DDL_STRING_TYPE, 0, 5, 0},
    {"primary", 8, 640, DDL_UINT_TYPE, 0, 1, 0},
    {"customClass", CAC_CLASS_BITS, 648, DDL_STRUCT_TYPE, 2, 5, 0},
};

// The slots of a preset class, named as the loadout slots are.
ddlMemberDef_t s_classMembers[CAC_CLASS_SLOTS];

// Offsets are written by hand, each member starting where the one before ends: restrictedItems at
// 67 takes 256 bits, so restrictedAttachments starts at 323. That one ends at 353, and the
// loadouts skip to 360, the next whole byte, to keep their strings aligned. A changed size shifts
// all later offsets.
const ddlMemberDef_t s_rootMembers[] = {
    {"disallowaimslowdown", 1, 0, DDL_UINT_TYPE, 0, 1, 0},
    {"disallowprone", 1, 1, DDL_UINT_TYPE, 0, 1, 0},
    {"allowSpectating", 1, 2, DDL_UINT_TYPE, 0, 1, 0},
    {"autoTeamBalance", 1, 3, DDL_UINT_TYPE, 0, 1, 0},
    {"teamCount", 4, 4, DDL_UINT_TYPE, 0, 1, 0},
    {"presetClassesPerTeam", 1, 8, DDL_UINT_TYPE, 0, 1, 0},
    {"maxAllocation", 8, 9, DDL_UINT_TYPE, 0, 1, 0},
    {"hardcoreMode", 1, 17, DDL_UINT_TYPE, 0, 1, 0},
    {"disableThirdPersonSpectating", 1, 18, DDL_UINT_TYPE, 0, 1, 0},
    {"timeLimit", 16, 19, DDL_FIXEDPOINT_TYPE, 0, 1, 4},
    {"scoreScale", 32, 35, DDL_FLOAT_TYPE, 0, 1, 0},
    {"restrictedItems", 1, 67, DDL_UINT_TYPE, 0, 256, 0},
    {"restrictedAttachments", 1, 323, DDL_UINT_TYPE, 0, 30, 0},
    {"cacLoadouts", CAC_LOADOUT_BITS, 360, DDL_STRUCT_TYPE, 1, 7, 0},
    {"scoreLimit", 16, SCORE_LIMIT_BIT, DDL_UINT_TYPE, 0, 1, 0},
};

// The order counts: the struct members above refer to these entries by index, 1 for the loadout
// and 2 for the class.
const ddlStructDef_t s_structs[] = {
    {"root", SETTINGS_ROOT_BITS, static_cast<int32_t>(sizeof(s_rootMembers) / sizeof(s_rootMembers[0])), s_rootMembers},
    {"cacLoadout", CAC_LOADOUT_BITS, 3, s_cacMembers},
    {"customClass", CAC_CLASS_BITS, CAC_CLASS_SLOTS, s_classMembers},
};

const ddlDef_t s_settingsDef = {3, SETTINGS_ROOT_BITS, s_structs, 3};
const ddlRoot_t s_settingsRoot = {"ddl_mp/gametype_settings.ddl", &s_settingsDef};

// The three flags use bits 0 to 2, and the rest starts at bit 8 to be byte-aligned. The last
// member ends at 1128 + 32 = 1160, the size given below.
const ddlMemberDef_t s_metadataMembers[] = {
    {"isPooled", 1, 0, DDL_UINT_TYPE, 0, 1, 0},
    {"isModifiedName", 1, 1, DDL_UINT_TYPE, 0, 1, 0},
    {"isModifiedDescription", 1, 2, DDL_UINT_TYPE, 0, 1, 0},
    {"createTime", 32, 8, DDL_UINT_TYPE, 0, 1, 0},
    {"authorXuid", 64, 40, DDL_INT64_TYPE, 0, 1, 0},
    {"authorName", 256, 104, DDL_STRING_TYPE, 0, 1, 0},
    {"name", 192, 360, DDL_STRING_TYPE, 0, 1, 0},
    {"description", 512, 552, DDL_STRING_TYPE, 0, 1, 0},
    {"origFileID", 64, 1064, DDL_INT64_TYPE, 0, 1, 0},
    {"length", 32, 1128, DDL_UINT_TYPE, 0, 1, 0},
};
const ddlStructDef_t s_metadataStruct = {"metadata", 1160, 10, s_metadataMembers};
const ddlDef_t s_metadataDef = {1, 1160, &s_metadataStruct, 1};
const ddlRoot_t s_metadataRoot = {"ddl_mp/fileshare_metadata.ddl", &s_metadataDef};

} // namespace

const ddlRoot_t &GametypeSettingsTest_Root()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Slot n takes the eight bits from n * 8, so slot 3 has bits 24 to 31.
        for (int slot = 0; slot < CAC_CLASS_SLOTS; ++slot)
            s_classMembers[slot] = {BG_UnlockablesGetLoadoutSlotName(slot), 8, slot * 8, DDL_UINT_TYPE, 0, 1, 0};
    });
    return s_settingsRoot;
}

void GametypeSettingsTest_Install()
{
    FilesTest_InitBase();
    static std::once_flag once;
    std::call_once(once, [] {
        DDL_AddRoot(&GametypeSettingsTest_Root());
        DDL_AddRoot(&s_metadataRoot);
        // The dvar may not exist yet in a small test. It is forced on just for the initialisation,
        // then set back to the value it had.
        const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
        if (!useFastFile)
            useFastFile = Dvar_RegisterBool("useFastFile", true, 0, "test");
        const bool saved = Dvar_GetBool(useFastFile);
        Dvar_SetBool(useFastFile, true);
        Com_GametypeSettings_Init();
        Dvar_SetBool(useFastFile, saved);
    });
}

void GametypeSettingsTest_Reset()
{
    // The root state is fetched only because the call also yields the buffer to be cleared.
    ddlState_t root;
    uint8_t *buffer = nullptr;
    Com_GametypeSettings_GetCACRoot(0, &root, &buffer);
    DDL_InitBuffer(buffer, GAMETYPE_SETTINGS_BUFFER_SIZE, &s_settingsDef);
}

// The class slots have no names until GametypeSettingsTest_Root or Install has run.
const ddlDef_t *GametypeSettingsTest_Def()
{
    return &s_settingsDef;
}

const ddlDef_t *GametypeSettingsTest_MetadataDef()
{
    return &s_metadataDef;
}
