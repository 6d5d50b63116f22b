/*
 * Keeps the rules of the current game type in one byte buffer laid out by a DDL definition,
 * reached by member name or through states resolved once at start-up. Com_GametypeSettings_Init
 * has to find that definition first; until then lookups by name fail and the network block is
 * empty. Choosing a game type rebuilds the buffer, runs configuration files whose commands write
 * into it, and copies the result as the defaults. Data from a peer or a download is gathered in a
 * separate buffer and replaces the current settings only after validation.
 */
#include "qcommon/com_gametype_settings.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "bgame/bg_weapon_attachments.h"
#include "bgame/bg_unlockable_items.h"
#include "bgame/bg_unlockable_items_mp.h"
#include "bgame/bg_weapons.h"
#include "ddl/ddl_runtime.h"
#include "live/live_base.h"
#include "live/live_fileshare.h"
#include "qcommon/cmd.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "qcommon/msg.h"
#include "universal/assertive.h"
#include "universal/com_largelocal.h"
#include "universal/q_shared.h"

const char *const GAMETYPE_SETTINGS_DDL_NAME = "ddl_mp/gametype_settings.ddl";

enum : int {
    GAMETYPE_UPLOAD_NAME_SIZE = 22,
    GAMETYPE_UPLOAD_DESCRIPTION_SIZE = 64,
    GAMETYPE_UPLOAD_FILENAME_SIZE = 256,
    GAMETYPE_METADATA_SIZE = 255,
    GAMETYPE_DOWNLOAD_NAME_SIZE = 5,
    GAMETYPE_FILE_KIND = 2,
    GAMETYPE_CATEGORY_MP = 5,
    GAMETYPE_CATEGORY_ZM = 54,
};

// Entry i names the member whose state goes into s_ddlStateSettings[i], and
// Com_GametypeSettings_GetSetting indexes by the same number. The order must therefore follow the
// GAMETYPE_SETTINGS_ constants; swapping two names would swap two settings without any error.
static const char *const s_settingNames[GAMETYPE_SETTINGS_NUM] = {
    "disallowaimslowdown", "disallowprone", "allowSpectating",
    "autoTeamBalance", "teamCount", "presetClassesPerTeam",
    "maxAllocation", "hardcoreMode", "disableThirdPersonSpectating",
};

// Null means the settings are absent, and most functions test it before using a state. It becomes
// non-null for good only once all members have been resolved.
static const ddlDef_t *s_gametypeSettingsDDL;
static bool s_gametypeSettingsInitialized;
static uint8_t s_gametypeSettings[GAMETYPE_SETTINGS_BUFFER_SIZE];
// The settings as the configuration files left them. Only a resetting
// Com_GametypeSettings_SetGametype fills it, so later console changes, network blocks and
// downloads leave it alone, and callers can compare both through fromDefault.
static uint8_t s_gametypeSettingsDefault[GAMETYPE_SETTINGS_BUFFER_SIZE];
// The states describe a place in the definition and not in a particular buffer, so one state
// serves both the current and the default settings.
static ddlState_t s_ddlRootState;
static ddlState_t s_ddlStateSettings[GAMETYPE_SETTINGS_NUM];
// Root 0 holds the classes shared by all teams; root n belongs to team n, as
// Com_GametypeSettings_GetCACRoot picks them.
static ddlState_t s_ddlStateCACRoots[GAMETYPE_SETTINGS_CAC_ROOT_COUNT];
static ddlState_t s_ddlStateRestrictedItems;
static ddlState_t s_ddlStateRestrictedAttachments;

// The write request points into these arrays, so they are static and outlive the call that starts
// the upload. The name and description are set beforehand and stay until they are replaced or
// cleared.
static struct {
    char customName[GAMETYPE_UPLOAD_NAME_SIZE];
    char customDescription[GAMETYPE_UPLOAD_DESCRIPTION_SIZE];
    char fileName[GAMETYPE_UPLOAD_FILENAME_SIZE];
    uint8_t metadata[GAMETYPE_METADATA_SIZE];
    LiveFileShareSearchTag searchTags[GAMETYPE_SETTINGS_MAX_SEARCH_TAGS];
    int tagCount;
} s_uploadInfo;

static struct {
    char gametype[GAMETYPE_DOWNLOAD_NAME_SIZE];
    bool inProgress;
    // A download lands here and replaces the current settings only once it validates.
    uint8_t buffer[GAMETYPE_SETTINGS_BUFFER_SIZE];
} s_downloadInfo;

// Each registered command name gets its own record, which is why "gts" has one although it shares
// its handler with "gametype_setting".
static cmd_function_t Com_GametypeSettings_SetGametype_f_VAR;
static cmd_function_t Com_GametypeSettings_Setting_f_VAR;
static cmd_function_t Com_GametypeSettings_Gts_f_VAR;
static cmd_function_t Com_GametypeSettings_RestrictItem_f_VAR;
static cmd_function_t Com_GametypeSettings_RestrictAttachment_f_VAR;
static cmd_function_t Com_GametypeSettings_Upload_f_VAR;
static cmd_function_t Com_GametypeSettings_Download_f_VAR;
static cmd_function_t Com_GametypeSettings_ClearUploadInfo_f_VAR;

static const uint8_t *Com_GametypeSettings_Buffer(bool fromDefault)
{
    return fromDefault ? s_gametypeSettingsDefault : s_gametypeSettings;
}

static bool Com_GametypeSettings_FindMember(const char *name, ddlState_t *state)
{
    // Also false for a null name or an absent definition, so the callers need no checks of their
    // own. On false, state must not be read.
    return s_gametypeSettingsDDL && name && DDL_MoveToName(&s_ddlRootState, name, state);
}

static bool Com_GametypeSettings_IsFloatType(int type)
{
    return type == DDL_FLOAT_TYPE || type == DDL_FIXEDPOINT_TYPE;
}

// ---------------------------------------------------------------------------------------------
// Reading and setting
// ---------------------------------------------------------------------------------------------

uint32_t Com_GametypeSettings_GetSetting(int setting)
{
    ASSERT((setting >= GAMETYPE_SETTINGS_FIRST));
    ASSERT((setting < GAMETYPE_SETTINGS_NUM));
    // The checks are repeated because asserts may be compiled out. The zero given for an absent
    // definition counts as fewer than three teams in Com_GetFactionForTeam, which then takes the
    // two-team path.
    if (setting < GAMETYPE_SETTINGS_FIRST || setting >= GAMETYPE_SETTINGS_NUM || !s_gametypeSettingsDDL)
        return 0;
    return DDL_GetUInt(&s_ddlStateSettings[setting], s_gametypeSettings);
}

int Com_GametypeSettings_GetType(const char *name)
{
    ddlState_t state;
    if (!Com_GametypeSettings_FindMember(name, &state)) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "Invalid setting name: %s\n", name);
        return -1;
    }
    return DDL_GetType(&state);
}

bool Com_GametypeSettings_HasMember(const char *name)
{
    ddlState_t state;
    return Com_GametypeSettings_FindMember(name, &state);
}

// The name must exist: an unknown one asserts and then reads as 0, which a caller can't tell from
// a stored 0. Com_GametypeSettings_HasMember answers that question beforehand.
uint32_t Com_GametypeSettings_GetValueByName(const char *name, bool fromDefault)
{
    ddlState_t state;
    const bool success = Com_GametypeSettings_FindMember(name, &state);
    ASSERT((success));
    if (!success)
        return 0;
    return DDL_GetUInt(&state, Com_GametypeSettings_Buffer(fromDefault));
}

float Com_GametypeSettings_GetFloatByName(const char *name, bool fromDefault)
{
    ddlState_t state;
    const bool success = Com_GametypeSettings_FindMember(name, &state);
    ASSERT((success));
    if (!success)
        return 0.0f;
    const uint8_t *buffer = Com_GametypeSettings_Buffer(fromDefault);
    // Fixed-point members have their own accessor, so the type is asked for first; the setter
    // below makes the same choice, and the two must agree.
    if (DDL_GetType(&state) == DDL_FIXEDPOINT_TYPE)
        return DDL_GetFixedPoint(&state, buffer);
    return DDL_GetFloat(&state, buffer);
}

// The quiet form, for the console command, which prints its own warning when the name or kind
// doesn't fit. Code that must name an existing member goes through
// Com_GametypeSettings_SetValueByName, which asserts it.
static bool Com_GametypeSettings_TrySetValue(const char *name, uint32_t value)
{
    ddlState_t state;
    return Com_GametypeSettings_FindMember(name, &state) && DDL_SetUInt(&state, value, s_gametypeSettings);
}

static bool Com_GametypeSettings_TrySetFloat(const char *name, float value)
{
    ddlState_t state;
    if (!Com_GametypeSettings_FindMember(name, &state))
        return false;
    return DDL_GetType(&state) == DDL_FIXEDPOINT_TYPE ? DDL_SetFixedPoint(&state, value, s_gametypeSettings)
                                                      : DDL_SetFloat(&state, value, s_gametypeSettings);
}

// The caller names a member that exists (scripts check the name first); whether the member
// takes a value of that kind is the definition's, which a fast file brings: refused with a
// warning.
static bool Com_GametypeSettings_ReportSet(const char *name, bool set)
{
    if (!set) {
        // Looks the name up again to tell the two failures apart: an unknown name trips the
        // assert, while a known member that refuses the value only gets the warning.
        const bool success = Com_GametypeSettings_HasMember(name);
        ASSERT((success));
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "Could not set gametype setting: %s\n", name);
    }
    return set;
}

bool Com_GametypeSettings_SetValueByName(const char *name, uint32_t value)
{
    return Com_GametypeSettings_ReportSet(name, Com_GametypeSettings_TrySetValue(name, value));
}

bool Com_GametypeSettings_SetFloatByName(const char *name, float value)
{
    return Com_GametypeSettings_ReportSet(name, Com_GametypeSettings_TrySetFloat(name, value));
}

static bool Com_GametypeSettings_IsRestricted(const ddlState_t *root, int index, bool fromDefault)
{
    if (!s_gametypeSettingsDDL || index < 0)
        return false;
    char element[16];
    // Array elements are reached by their decimal index as a name, so item 12 is looked up as
    // "12". An index the definition doesn't have fails the move and counts as not restricted.
    I_snprintf(element, sizeof(element), "%d", index);
    ddlState_t state;
    if (!DDL_MoveToName(root, element, &state))
        return false;
    return DDL_GetUInt(&state, Com_GametypeSettings_Buffer(fromDefault)) != 0;
}

bool Com_GametypeSettings_IsItemRestricted(int itemIndex, bool fromDefault)
{
    return Com_GametypeSettings_IsRestricted(&s_ddlStateRestrictedItems, itemIndex, fromDefault);
}

bool Com_GametypeSettings_IsAttachmentRestricted(int attachmentIndex, bool fromDefault)
{
    return Com_GametypeSettings_IsRestricted(&s_ddlStateRestrictedAttachments, attachmentIndex, fromDefault);
}

// Hands out the position of a team's classes together with the live buffer, not a copy: whatever
// the caller writes through it changes the current settings. Team 0 takes root 0, the shared
// classes.
void Com_GametypeSettings_GetCACRoot(int team, ddlState_t *state, uint8_t **buffer)
{
    int rootIndex = 0;
    if (team != 0) {
        ASSERT((team >= TEAM_FIRST_PLAYING_TEAM));
        // The cast to unsigned turns a negative team into a huge number, so one comparison catches
        // both ends of the range.
        ASSERT_MSG(static_cast<unsigned>(team) < static_cast<unsigned>(GAMETYPE_SETTINGS_CAC_ROOT_COUNT),
                   "rootIndex doesn't index ARRAY_COUNT( s_ddlStateCACRoots )\n\t%i not in [0, %i)", team,
                   static_cast<int>(GAMETYPE_SETTINGS_CAC_ROOT_COUNT));
        // No root beyond the seventh exists: such teams read the shared classes.
        if (team >= TEAM_FIRST_PLAYING_TEAM && team < GAMETYPE_SETTINGS_CAC_ROOT_COUNT)
            rootIndex = team;
    }
    *state = s_ddlStateCACRoots[rootIndex];
    *buffer = s_gametypeSettings;
}

int Com_GametypeSettings_GetClassSlotBase()
{
    return GAMETYPE_SETTINGS_CLASS_SLOT_BASE;
}

bool Com_GametypeSettings_WereChanged()
{
    // Bit 0 of the flags byte is the change mark. Com_GametypeSettings_ReadFromMsg sets it when a
    // peer's block really differs, and it stays set until cleared.
    return (s_gametypeSettings[DDL_FLAGS_BYTE] & 1) != 0;
}

void Com_GametypeSettings_ClearChanged()
{
    // The mask is 0xFE, so the other seven flags survive: 0x05 becomes 0x04.
    s_gametypeSettings[DDL_FLAGS_BYTE] &= static_cast<uint8_t>(~1u);
}

// Gives every class root, the shared one and each team's, the same set of default custom classes.
// It writes into the live buffer, so it overwrites classes already set there and has to run before
// the configuration files.
void Com_GametypeSettings_InitCustomClasses()
{
    if (!s_gametypeSettingsDDL)
        return;
    for (const ddlState_t &root : s_ddlStateCACRoots) {
        for (int i = 0; i < GAMETYPE_SETTINGS_CUSTOM_CLASS_COUNT; ++i) {
            // The same class has two numbers: i counts within the custom classes and names the
            // array element, classSlot counts from the slot base. For i = 2 the element is "2" and
            // the slot is the base plus 2.
            const int classSlot = GAMETYPE_SETTINGS_CLASS_SLOT_BASE + i;
            const cacRoot classRoot = {s_gametypeSettings, root};
            BG_UnlockablesEquipDefaultClass(&classRoot, i, classSlot, true);
            char element[8];
            I_snprintf(element, sizeof(element), "%d", i);
            ddlState_t name;
            // The name lies two steps below the root, first "customClassName", then the element.
            // If the definition has no such place, the class simply keeps no name.
            if (DDL_MoveToPath(&root, &name, 2, "customClassName", element))
                DDL_SetString(&name, BG_UnlockablesGetClassName(classSlot), s_gametypeSettings);
        }
    }
}

// Game-type names end up in configuration file names: letters, digits and '_' only.
static bool Com_GametypeSettings_IsValidGametypeName(const char *gametype)
{
    // Accepts 1 to 63 characters. Because the name is pasted into an exec command, a space or ';'
    // would change the command and a '/' or '.' the path; the loop below refuses them all.
    if (!*gametype || strlen(gametype) >= 64)
        return false;
    for (const char *c = gametype; *c; ++c) {
        if (!I_isalnum(*c) && *c != '_')
            return false;
    }
    return true;
}

static void Com_GametypeSettings_SetGametypeDvars(const char *gametype)
{
    // A dvar that isn't registered is skipped, so this also works when only one of the two exists.
    if (const dvar_t *uiGametype = Dvar_FindByName("ui_gametype"))
        Dvar_SetString(uiGametype, gametype);
    if (const dvar_t *gGametype = Dvar_FindByName("g_gametype"))
        Dvar_SetString(gGametype, gametype);
}

// Without resetSettings, or without the definition, only the dvars change and the rules stay as
// they are. With both, the settings are built anew and become the defaults too.
void Com_GametypeSettings_SetGametype(const char *gametype, bool resetSettings)
{
    ASSERT((gametype));
    if (!gametype)
        return;
    Com_GametypeSettings_SetGametypeDvars(gametype);
    if (!resetSettings || !s_gametypeSettingsDDL)
        return;

    // The order matters: zeroing removes the previous game type's values, DDL_InitBuffer prepares
    // the buffer for the definition, and the default classes go in before the configuration files,
    // which can then override them.
    memset(s_gametypeSettings, 0, sizeof(s_gametypeSettings));
    DDL_InitBuffer(s_gametypeSettings, GAMETYPE_SETTINGS_BUFFER_SIZE, s_gametypeSettingsDDL);
    Com_GametypeSettings_InitCustomClasses();

    const char *prefix = Com_SessionMode_IsZombiesGame() ? "zm/gamesettings_" : "mp/gamesettings_";
    // The common file runs first so that the game type's own file wins. For "tdm" outside zombies
    // these are "mp/gamesettings_default.cfg" and then "mp/gamesettings_tdm.cfg". Commands in them
    // such as gametype_setting come back into the handlers below and write to the live buffer.
    Cbuf_ExecuteBufferForClient(0, 0, va("exec %sdefault.cfg\n", prefix));
    if (Com_GametypeSettings_IsValidGametypeName(gametype))
        Cbuf_ExecuteBufferForClient(0, 0, va("exec %s%s.cfg\n", prefix, gametype));
    else
        Com_PrintError(CON_CHANNEL_SYSTEM, "Invalid gametype name for its settings file: %s\n", gametype);

    // Has to come after both files, since the defaults are meant to include what they set; copied
    // earlier, they would hold only the initial values.
    memcpy(s_gametypeSettingsDefault, s_gametypeSettings, sizeof(s_gametypeSettingsDefault));
}

// ---------------------------------------------------------------------------------------------
// Network form
// ---------------------------------------------------------------------------------------------

void Com_GametypeSettings_WriteToMsg(msg_t *msg)
{
    // The block is a short with the compressed size, followed by that many bytes. A size of 0
    // stands for no settings, which Com_GametypeSettings_ReadFromMsg accepts as success.
    if (!s_gametypeSettingsDDL) {
        MSG_WriteShort(msg, 0);
        return;
    }
    LargeLocal compressed(GAMETYPE_SETTINGS_BUFFER_SIZE);
    uint8_t *data = static_cast<uint8_t *>(compressed.GetBuf());
    // Compresses only the bytes the definition uses, not the whole array, so the receiver may
    // inflate fewer bytes than its buffer holds.
    const int size = Com_ZlibCompress(s_gametypeSettings, DDL_GetBufferSize(s_gametypeSettingsDDL), data,
                                      GAMETYPE_SETTINGS_BUFFER_SIZE);
    MSG_WriteShort(msg, size);
    MSG_WriteData(msg, data, size);
    ASSERT((!msg->overflowed));
}

bool Com_GametypeSettings_ReadFromMsg(msg_t *msg)
{
    const int compressedBufferSize = MSG_ReadShort(msg);
    // The size comes from a peer: a bad one drops the block, it never stops the process.
    if (compressedBufferSize < 0 || compressedBufferSize > GAMETYPE_SETTINGS_BUFFER_SIZE || msg->overflowed) {
        Com_PrintWarning(CON_CHANNEL_NETWORK, "Game type settings of %d compressed bytes refused\n",
                         compressedBufferSize);
        return false;
    }
    // A program without the settings definition writes an empty block: nothing to take, whether
    // or not this one has the definition.
    if (compressedBufferSize == 0)
        return true;
    LargeLocal compressed(GAMETYPE_SETTINGS_BUFFER_SIZE);
    uint8_t *data = static_cast<uint8_t *>(compressed.GetBuf());
    // The bytes are read before the definition is tested, so even a program without one moves past
    // the block and the rest of the message is read from the right place.
    MSG_ReadData(msg, data, compressedBufferSize);
    if (msg->overflowed || !s_gametypeSettingsDDL)
        return false;

    // Inflated and validated aside; the current settings change only once all checks pass.
    LargeLocal scratch(GAMETYPE_SETTINGS_BUFFER_SIZE);
    uint8_t *incoming = static_cast<uint8_t *>(scratch.GetBuf());
    // Starts from the current settings because the inflated block can be shorter than the buffer.
    // If 1000 bytes arrive, those from 1000 on keep their present values instead of being
    // undefined when the whole buffer is copied back.
    memcpy(incoming, s_gametypeSettings, GAMETYPE_SETTINGS_BUFFER_SIZE);
    const int bufferSize = Com_ZlibDecompress(data, compressedBufferSize, incoming, GAMETYPE_SETTINGS_BUFFER_SIZE);
    if (bufferSize <= 0) {
        Com_PrintWarning(CON_CHANNEL_NETWORK, "Game type settings could not be inflated\n");
        return false;
    }
    // May alter the buffer it is given, as its name says, which is one more reason to run it on
    // the scratch copy.
    if (!DDL_ValidateOrResetBuffer(incoming, GAMETYPE_SETTINGS_BUFFER_SIZE, s_gametypeSettingsDDL,
                                   GAMETYPE_SETTINGS_DDL_NAME, nullptr))
        return false;

    // Only the bytes after the header are compared, so a difference in the header alone is no
    // change. The size test comes first: a block no longer than the header holds no settings, and
    // the subtraction would otherwise give memcmp a huge length.
    if (bufferSize <= DDL_HEADER_SIZE ||
        !memcmp(incoming + DDL_HEADER_SIZE, s_gametypeSettings + DDL_HEADER_SIZE, bufferSize - DDL_HEADER_SIZE))
        return true;

    // A match that uses stats keeps its rules.
    if (Dvar_IsOnByName("gts_validation_enabled", false) && Com_GameMode_IsUsingStats())
        return false;

    // Copies the header along with the settings, so the change mark has to be set afterwards; set
    // before, it would be overwritten by the peer's flags byte.
    memcpy(s_gametypeSettings, incoming, GAMETYPE_SETTINGS_BUFFER_SIZE);
    s_gametypeSettings[DDL_FLAGS_BYTE] |= 1;
    return true;
}

// ---------------------------------------------------------------------------------------------
// File share
// ---------------------------------------------------------------------------------------------

void Com_GametypeSettings_SetUploadName(const char *text)
{
    // Longer text is cut to fit: 21 characters and the terminator.
    I_strlcpy(s_uploadInfo.customName, text, sizeof(s_uploadInfo.customName));
}

void Com_GametypeSettings_SetUploadDescription(const char *text)
{
    I_strlcpy(s_uploadInfo.customDescription, text, sizeof(s_uploadInfo.customDescription));
}

// Fills the description that travels with an upload. It stops at the first member that can't be
// set, and the caller then sends nothing, so a half-filled block never goes out.
static bool Com_GametypeSettings_FillMetadata(int controller)
{
    const ddlDef_t *def = nullptr;
    ddlState_t root;
    uint8_t *metadata = s_uploadInfo.metadata;
    // The size test protects the fixed metadata array: a definition that needs more than 255 bytes
    // is refused before anything is written.
    if (!LiveFileShare_GetMetadataDDL(&def, &root) || DDL_GetBufferSize(def) > GAMETYPE_METADATA_SIZE) {
        Com_PrintError(CON_CHANNEL_SYSTEM, "Could not set '%s' in the file share ddl.\n", "isPooled");
        return false;
    }
    DDL_InitBuffer(metadata, GAMETYPE_METADATA_SIZE, def);

    const bool isPooled = false;
    if (!LiveFileShare_SetMetadataMember(&root, "isPooled", metadata, LiveFileShare_MetadataBool,
                                          &isPooled))
        return false;
    if (!LiveFileShare_SetMetadataMember(&root, "authorName", metadata, LiveFileShare_MetadataString,
                                          LiveWin_GetControllerData(controller)->gamertag))
        return false;
    // The member is set as a signed 64-bit value, so the id is converted first; its bits stay the
    // same.
    const int64_t xuid = static_cast<int64_t>(Live_GetXuid(controller));
    if (!LiveFileShare_SetMetadataMember(&root, "authorXuid", metadata, LiveFileShare_MetadataInt64,
                                          &xuid))
        return false;
    const uint32_t modified = 1;
    // An empty name is left out together with its "isModifiedName" mark, so the mark is set only
    // when a name goes with it. The description below follows the same rule.
    if (s_uploadInfo.customName[0]) {
        if (!LiveFileShare_SetMetadataMember(&root, "name", metadata, LiveFileShare_MetadataString,
                                              s_uploadInfo.customName) ||
            !LiveFileShare_SetMetadataMember(&root, "isModifiedName", metadata,
                                              LiveFileShare_MetadataUInt, &modified))
            return false;
    }
    if (s_uploadInfo.customDescription[0]) {
        if (!LiveFileShare_SetMetadataMember(&root, "description", metadata,
                                              LiveFileShare_MetadataString,
                                              s_uploadInfo.customDescription) ||
            !LiveFileShare_SetMetadataMember(&root, "isModifiedDescription", metadata,
                                              LiveFileShare_MetadataUInt, &modified))
            return false;
    }
    const uint32_t createTime = LiveStorage_GetUTCTime();
    return LiveFileShare_SetMetadataMember(&root, "createTime", metadata, LiveFileShare_MetadataUInt,
                                            &createTime);
}

static void Com_GametypeSettings_UploadSuccess(int controller, uint64_t fileId)
{
    Com_Printf(CON_CHANNEL_SYSTEM, "Game type settings successfully uploaded for controller %d. New file ID: %" PRIu64 "\n",
               controller, fileId);
    // Listings fetched earlier don't contain the new file, so they are dropped.
    LiveFileShare_ResetListings();
}

static void Com_GametypeSettings_UploadFailure(int controller)
{
    Com_PrintError(CON_CHANNEL_SYSTEM, "Game type settings upload error for controller %d.\n", controller);
}

void Com_GametypeSettings_Upload(int controller, int slot)
{
    const bool zombies = Com_SessionMode_IsZombiesGame();
    const int tagId = Live_GetGameTypeId(Dvar_GetStringByName("ui_gametype"),
                                         Dvar_GetStringByName("ui_zm_mapstartlocation"));
    // Each LiveFileShare_AddSearchTag call works with this count and the shared array. Starting
    // from 0 keeps the tags of an earlier upload from piling up.
    s_uploadInfo.tagCount = 0;
    LiveFileShareSearchTag *tags = s_uploadInfo.searchTags;
    LiveFileShare_AddSearchTag(3, zombies ? GAMETYPE_CATEGORY_ZM : GAMETYPE_CATEGORY_MP, &s_uploadInfo.tagCount, tags,
                               GAMETYPE_SETTINGS_MAX_SEARCH_TAGS);
    LiveFileShare_AddSearchTag(13, zombies ? 1 : 0, &s_uploadInfo.tagCount, tags, GAMETYPE_SETTINGS_MAX_SEARCH_TAGS);
    LiveFileShare_AddSearchTag(1, tagId, &s_uploadInfo.tagCount, tags, GAMETYPE_SETTINGS_MAX_SEARCH_TAGS);
    LiveFileShare_AddSearchTag(15, static_cast<int64_t>(Live_GetXuid(controller)), &s_uploadInfo.tagCount, tags,
                               GAMETYPE_SETTINGS_MAX_SEARCH_TAGS);

    if (!Com_GametypeSettings_FillMetadata(controller)) {
        Com_PrintError(CON_CHANNEL_SYSTEM, "Could not set gametypesetting metadata.\n");
        return;
    }
    // Slot 3 gives "CustomGame_3".
    I_snprintf(s_uploadInfo.fileName, sizeof(s_uploadInfo.fileName), "CustomGame_%d", slot);

    // The request itself is local, but the pointers in it lead to static storage, so the data
    // still exists if the write finishes after this function returns. The result arrives through
    // one of the two callbacks.
    LiveStorageFileShareWriteRequest request = {};
    request.slot = slot;
    request.data = s_gametypeSettings;
    request.dataSize = GAMETYPE_SETTINGS_BUFFER_SIZE;
    request.fileName = s_uploadInfo.fileName;
    request.category = zombies ? GAMETYPE_CATEGORY_ZM : GAMETYPE_CATEGORY_MP;
    request.tags = tags;
    request.tagCount = s_uploadInfo.tagCount;
    request.metadata = s_uploadInfo.metadata;
    request.metadataSize = GAMETYPE_METADATA_SIZE;
    request.fileKind = GAMETYPE_FILE_KIND;
    request.onSuccess = Com_GametypeSettings_UploadSuccess;
    request.onFailure = Com_GametypeSettings_UploadFailure;
    LiveStorage_FileShare_WriteFile(controller, &request);
}

static void Com_GametypeSettings_DownloadSuccess(int controller, uint64_t fileId)
{
    (void)controller;
    // Cleared before the validation so that a refused file ends the download as well; otherwise
    // Com_GametypeSettings_IsDownloadInProgress would stay true.
    s_downloadInfo.inProgress = false;
    if (!s_gametypeSettingsDDL || !DDL_ValidateOrResetBuffer(s_downloadInfo.buffer, GAMETYPE_SETTINGS_BUFFER_SIZE,
                                                             s_gametypeSettingsDDL, GAMETYPE_SETTINGS_DDL_NAME,
                                                             nullptr)) {
        Com_PrintError(CON_CHANNEL_SYSTEM, "Com_GametypeSetting_DownloadFailure\n");
        return;
    }
    memcpy(s_gametypeSettings, s_downloadInfo.buffer, GAMETYPE_SETTINGS_BUFFER_SIZE);
    Com_Printf(CON_CHANNEL_SYSTEM, "Com_GametypeSetting_DownloadSuccess: %" PRIu64 "\n", fileId);
    // Sets only the dvars. Com_GametypeSettings_SetGametype with a reset would rebuild the buffer
    // and lose the settings just copied in.
    Com_GametypeSettings_SetGametypeDvars(s_downloadInfo.gametype);
}

static void Com_GametypeSettings_DownloadFailure(int controller)
{
    (void)controller;
    Com_PrintError(CON_CHANNEL_SYSTEM, "Com_GametypeSetting_DownloadFailure\n");
    s_downloadInfo.inProgress = false;
}

void Com_GametypeSettings_Download(uint64_t fileID, const char *gametype)
{
    // The game type is kept here until the file has arrived and validated; only then does it reach
    // the dvars.
    I_strlcpy(s_downloadInfo.gametype, gametype, sizeof(s_downloadInfo.gametype));
    // Set before the read starts, so that a callback running inside the call can clear it and the
    // flag isn't raised again afterwards.
    s_downloadInfo.inProgress = true;
    LiveStorageFileShareReadRequest request = {};
    request.fileId = fileID;
    request.fileKind = GAMETYPE_FILE_KIND;
    request.buffer = s_downloadInfo.buffer;
    request.bufferSize = GAMETYPE_SETTINGS_BUFFER_SIZE;
    request.onSuccess = Com_GametypeSettings_DownloadSuccess;
    request.onFailure = Com_GametypeSettings_DownloadFailure;
    LiveStorage_FileShare_ReadFile(0, &request);
}

bool Com_GametypeSettings_IsDownloadInProgress()
{
    return s_downloadInfo.inProgress;
}

// ---------------------------------------------------------------------------------------------
// Console commands
// ---------------------------------------------------------------------------------------------

static void Com_GametypeSettings_SetGametype_f()
{
    if (Cmd_Argc() < 2) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: %s <gametype>\n", Cmd_Argv(0));
        return;
    }
    // The command always resets, so settings changed by hand before it are lost.
    Com_GametypeSettings_SetGametype(Cmd_Argv(1), true);
}

static void Com_GametypeSettings_Setting_f()
{
    if (Cmd_Argc() < 2) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: %s <variable> [<value>]\n", Cmd_Argv(0));
        return;
    }
    const char *name = Cmd_Argv(1);
    const int type = Com_GametypeSettings_GetType(name);
    if (type < 0) {
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "Could not find gametype setting: %s\n", name);
        return;
    }
    // "gametype_setting teamCount 4" has three arguments and stores 4; "gametype_setting
    // teamCount" has two, falls through and prints the current value.
    if (Cmd_Argc() >= 3) {
        // The name comes from the console or a settings file: a member that holds no single value
        // (a structure, an array) is refused here.
        const char *value = Cmd_Argv(2);
        // The member's type decides how the text is read: "0.5" becomes 0.5 for a float or
        // fixed-point member, but 0 for an integer one.
        const bool set = Com_GametypeSettings_IsFloatType(type)
                             ? Com_GametypeSettings_TrySetFloat(name, static_cast<float>(atof(value)))
                             : Com_GametypeSettings_TrySetValue(name, static_cast<uint32_t>(atoi(value)));
        if (!set)
            Com_PrintWarning(CON_CHANNEL_SYSTEM, "Could not set gametype setting: %s\n", name);
        return;
    }
    if (Com_GametypeSettings_IsFloatType(type))
        Com_Printf(CON_CHANNEL_DONT_FILTER, "GAMETYPESETTING: %s %g\n", name,
                   static_cast<double>(Com_GametypeSettings_GetFloatByName(name, false)));
    else
        Com_Printf(CON_CHANNEL_DONT_FILTER, "GAMETYPESETTING: %s %u\n", name,
                   Com_GametypeSettings_GetValueByName(name, false));
}

// Marks one array element with 1. The restrict commands only ever add marks; a resetting
// Com_GametypeSettings_SetGametype starts again from none. An index the definition lacks is
// ignored without a message.
static void Com_GametypeSettings_Restrict(const ddlState_t *root, int index)
{
    char element[16];
    I_snprintf(element, sizeof(element), "%d", index);
    ddlState_t state;
    if (DDL_MoveToName(root, element, &state))
        DDL_SetUInt(&state, 1, s_gametypeSettings);
}

static void Com_GametypeSettings_RestrictItem_f()
{
    if (Cmd_Argc() != 2) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: %s <itemRef>\n", Cmd_Argv(0));
        return;
    }
    const int itemIndex = BG_UnlockablesGetItemIndexFromRef(Cmd_Argv(1));
    if (itemIndex < 0) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s: No item index found for reference %s\n", Cmd_Argv(0), Cmd_Argv(1));
        return;
    }
    Com_GametypeSettings_Restrict(&s_ddlStateRestrictedItems, itemIndex);
}

static void Com_GametypeSettings_RestrictAttachment_f()
{
    if (Cmd_Argc() != 2) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "USAGE: %s <attachmentRef>\n", Cmd_Argv(0));
        return;
    }
    const int attachmentIndex = BG_GetAttachmentIndexFromName(Cmd_Argv(1));
    if (attachmentIndex == ATTACHMENT_INVALID) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s: No attachment found for reference %s\n", Cmd_Argv(0), Cmd_Argv(1));
        return;
    }
    Com_GametypeSettings_Restrict(&s_ddlStateRestrictedAttachments, attachmentIndex);
}

static void Com_GametypeSettings_Upload_f()
{
    if (Cmd_Argc() != 2) {
        Com_PrintError(CON_CHANNEL_SYSTEM, "gamesettings_upload usage: gamesettings_upload <slot number>");
        return;
    }
    Com_GametypeSettings_Upload(0, atoi(Cmd_Argv(1)));
}

static void Com_GametypeSettings_Download_f()
{
    if (Cmd_Argc() != 3) {
        Com_PrintError(CON_CHANNEL_SYSTEM, "gamesettings_download usage: gamesettings_download <fileID> <gametype>");
        return;
    }
    // File ids have 64 bits, more than atoi can return. Text that doesn't start with a number
    // gives id 0.
    Com_GametypeSettings_Download(strtoull(Cmd_Argv(1), nullptr, 10), Cmd_Argv(2));
}

// With the texts empty, the next upload leaves out name and description. The metadata bytes need
// no clearing here, as Com_GametypeSettings_FillMetadata initialises them for each upload.
static void Com_GametypeSettings_ClearUploadInfo_f()
{
    s_uploadInfo.customDescription[0] = 0;
    s_uploadInfo.customName[0] = 0;
    s_uploadInfo.fileName[0] = 0;
    s_uploadInfo.tagCount = 0;
    memset(s_uploadInfo.searchTags, 0, sizeof(s_uploadInfo.searchTags));
}

// ---------------------------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------------------------

// The definition comes from a fast file: a member it lacks is reported, and the settings stay
// absent.
static bool Com_GametypeSettings_Resolved(bool success, const char *member)
{
    // Passes the result through unchanged, so a lookup can be reported and collected in one
    // expression.
    if (!success)
        Com_PrintError(CON_CHANNEL_SYSTEM, "Com_GametypeSettings_Init: \"%s\" has no member \"%s\"\n",
                       GAMETYPE_SETTINGS_DDL_NAME, member);
    return success;
}

static bool Com_GametypeSettings_ResolveStates()
{
    // Must come first, because the moves below all start from the root state.
    DDL_GetRootState(&s_ddlRootState, s_gametypeSettingsDDL);
    bool resolved = true;
    for (int setting = 0; setting < GAMETYPE_SETTINGS_NUM; ++setting) {
        // Uses &= instead of returning at once, so that one run reports every missing member.
        resolved &= Com_GametypeSettings_Resolved(
            DDL_MoveToName(&s_ddlRootState, s_settingNames[setting], &s_ddlStateSettings[setting]),
            s_settingNames[setting]);
    }
    for (int root = 0; root < GAMETYPE_SETTINGS_CAC_ROOT_COUNT; ++root) {
        char element[8];
        I_snprintf(element, sizeof(element), "%d", root);
        // The path has two steps, "cacLoadouts" and then the index as text, so root 0 is found at
        // "cacLoadouts", "0".
        resolved &= Com_GametypeSettings_Resolved(
            DDL_MoveToPath(&s_ddlRootState, &s_ddlStateCACRoots[root], 2, "cacLoadouts", element), "cacLoadouts");
    }
    resolved &= Com_GametypeSettings_Resolved(
        DDL_MoveToName(&s_ddlRootState, "restrictedItems", &s_ddlStateRestrictedItems), "restrictedItems");
    resolved &= Com_GametypeSettings_Resolved(
        DDL_MoveToName(&s_ddlRootState, "restrictedAttachments", &s_ddlStateRestrictedAttachments),
        "restrictedAttachments");
    return resolved;
}

void Com_GametypeSettings_Init()
{
    // Does its work once. The flag is set only after success, so a call made before the definition
    // was loaded can be repeated later.
    if (s_gametypeSettingsInitialized || !Dvar_IsOnByName("useFastFile", true))
        return;
    s_gametypeSettingsDDL = DDL_FindDef(GAMETYPE_SETTINGS_DDL_NAME);
    if (!s_gametypeSettingsDDL) {
        // Only the fast files carry the definition; until one is loaded the feature is absent.
        Com_PrintWarning(CON_CHANNEL_SYSTEM, "Com_GametypeSettings_Init: no definition \"%s\"\n",
                         GAMETYPE_SETTINGS_DDL_NAME);
        return;
    }
    if (!Com_GametypeSettings_ResolveStates()) {
        // Some states may already be filled; setting the definition back to null makes the other
        // functions treat the settings as absent instead of using an incomplete set.
        s_gametypeSettingsDDL = nullptr;
        return;
    }
    s_gametypeSettingsInitialized = true;
    // Gives the current settings a valid form before any game type is chosen. The default copy
    // stays all zero until the first resetting Com_GametypeSettings_SetGametype.
    DDL_InitBuffer(s_gametypeSettings, GAMETYPE_SETTINGS_BUFFER_SIZE, s_gametypeSettingsDDL);

    // The commands are added only after the definition has resolved, which is why a handler such
    // as Com_GametypeSettings_RestrictItem_f can use its state without testing for one.
    Cmd_AddCommand("set_gametype", Com_GametypeSettings_SetGametype_f, &Com_GametypeSettings_SetGametype_f_VAR);
    Cmd_AddCommand("gametype_setting", Com_GametypeSettings_Setting_f, &Com_GametypeSettings_Setting_f_VAR);
    Cmd_AddCommand("gts", Com_GametypeSettings_Setting_f, &Com_GametypeSettings_Gts_f_VAR);
    Cmd_AddCommand("restrict_item", Com_GametypeSettings_RestrictItem_f, &Com_GametypeSettings_RestrictItem_f_VAR);
    Cmd_AddCommand("restrict_attachment", Com_GametypeSettings_RestrictAttachment_f,
                   &Com_GametypeSettings_RestrictAttachment_f_VAR);
    Cmd_AddCommand("gamesettings_upload", Com_GametypeSettings_Upload_f, &Com_GametypeSettings_Upload_f_VAR);
    Cmd_AddCommand("gamesettings_download", Com_GametypeSettings_Download_f, &Com_GametypeSettings_Download_f_VAR);
    Cmd_AddCommand("gamesettings_clearuploadinfo", Com_GametypeSettings_ClearUploadInfo_f,
                   &Com_GametypeSettings_ClearUploadInfo_f_VAR);
}
