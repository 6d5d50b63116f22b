/*
 * Keeps per-controller player settings in two DDL buffers, common and exe, and reads or writes
 * them by setting number or by name. A lookup picks the buffer, moves a DDL state to the member
 * and hands both to a typed read or write; a changed number then triggers its effect, such as
 * running a binding config or setting the brightness. The shared state is s_gpGlob, whose
 * definitions and name hashes come from GamerProfile_Init. Lookups fail until GamerProfile_LogIn
 * marks the profile initialised, so the order is Init, LogIn, then Reset or single writes. Saving
 * ciphers copies of both buffers and writes them to files.
 */
#include "game/g_gamerprofile.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "Nimbrel/bdCore/bdCypher.h"
#include "client/cl_cgame.h"
#include "client/client.h"
#include "database/db_registry.h"
#include "ddl/livestats_storage.h"
#include "game/g_dvars.h"
#include "gfx_d3d/r_utils.h"
#include "qcommon/cmd.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_startup.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "stringed/stringed_hooks.h"
#include "universal/assertive.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"

namespace {

// The position in this table is the setting number, counted from zero: "quick_launch_mode" is 0
// and "r_gamma" is 15. The same numbers appear in s_defaults and in
// GamerProfile_ResetExeVarsToDefault, so inserting a name in the middle shifts what those rows
// refer to. The text is also the member name looked up in the DDL definition.
const char *const s_settingNames[PROFILE_SETTINGS_COUNT] = {
    "quick_launch_mode", "gpad_rumble", "session_rejoin", "input_invertpitch", "input_viewSensitivity",
    "input_autoAim", "team_indicator", "ui_menuCamoUnlocks", "ui_menuAttachUnlocks", "cg_mature",
    "cg_blood", "gpad_buttonsConfig", "gpad_sticksConfig", "gpad_button_lstick_deflect_max",
    "gpad_button_rstick_deflect_max", "r_gamma", "snd_menu_voice", "snd_menu_music", "snd_menu_sfx",
    "snd_menu_master", "snd_menu_cinematic", "snd_menu_hearing_impaired", "snd_menu_presets",
    "snd_menu_speaker_setup", "speaker_left_front", "speaker_left", "speaker_center", "speaker_right_front",
    "speaker_right", "speaker_left_surround", "speaker_left_surround_back", "speaker_right_surround",
    "speaker_right_surround_back", "speaker_lfe", "party_privacyStatus", "geographicalMatchmaking",
    "safeAreaTweakable_horizontal", "safeAreaTweakable_vertical", "demo_controllerConfig",
    "cg_drawCrosshair3D", "start_in_3d", "mouseSensitivity", "r_texFilterAnisoMin",
    "flipped_control_config", "commonInitialized", "snd_shoutcast_voip", "snd_shoutcast_game",
    "colorblind_assist", "inviteXuidDecimal", "snd_voicechat_volume", "snd_voicechat_record_level",
    "ver43defaults", "com_first_time", "cg_playerState", "email_address", "cg_subtitles", "sv_lastSaveGame",
    "g_gameskill", "missionHighestDifficulty", "missions_unlocked", "takeCoverWarnings", "bg_collectibles",
    "skillSet", "missionGlobals", "input_targetAssist", "cg_spectateThirdPerson", "motd",
    "playlist_leaguematch", "playlist_wagermatch", "playlist_playermatch", "playlist_solomatch",
    "cacLoadouts", "lastLoadoutSystemlink", "lastLoadoutOnline", "lastLoadoutLeague", "exeInitialized",
    "loadoutInitialized", "party_maxplayers", "map", "gametype", "map_zm", "gametype_zm", "unlock_crumbs_zm",
    "emblem", "com_first_time_mission_select", "shoutcaster_scorepanel", "shoutcaster_nameplate",
    "shoutcaster_perks", "shoutcaster_inventory", "shoutcaster_scorestreaks",
    "shoutcaster_scorestreaksnotification", "shoutcaster_minimap", "shoutcaster_killfeed",
    "shoutcaster_calloutcards", "shoutcaster_teamscore", "shoutcaster_playernotifications",
    "shoutcaster_voipdock", "shoutcaster_map_icon_colors", "com_first_time_privategame_host_zm",
    "zuvanEmblemUploadRequested", "zuvanWelcomePopupShown", "demo_shoutcaster_nameplate",
    "zuvanPostMatchRecordLastUploadTime", "zuvanRegistrationPopupLastShownTime",
    "zuvanRegistrationPopupTimesShown", "zuvanRegistratonSigninCounter", "shoutcaster_map_in_player_column",
    "PreferredPing",
};

// Indexed by the stored button setting. The "_alt" entries start at 5 and repeat the order of the
// first four, so 1 runs "buttons_experimental" and 6 runs "buttons_experimental_alt";
// "buttons_charlie" at 4 has no such partner.
const char *const s_buttonConfigs[] = {
    "buttons_default",     "buttons_experimental",     "buttons_lefty",     "buttons_nomad",     "buttons_charlie",
    "buttons_default_alt", "buttons_experimental_alt", "buttons_lefty_alt", "buttons_nomad_alt",
};
const char *const s_stickConfigs[] = {
    "thumbstick_default",
    "thumbstick_southpaw",
    "thumbstick_legacy",
    "thumbstick_legacysouthpaw",
};

// The settings the save prints before it writes.
const char *const s_dumpSettings[] = {
    "start_in_3d",     "r_gamma",          "snd_menu_voice",    "snd_menu_music",
    "snd_menu_sfx",    "snd_menu_master",  "snd_menu_cinematic", "quick_launch_mode",
    "safeAreaTweakable_horizontal",
};

// Defaults, one row a group of settings, in the order they are written.
enum DefaultKind { DEFAULT_INT, DEFAULT_FLOAT, DEFAULT_STRING };
// One value shared by a list of settings. Only the field matching kind is used, and settings must
// end in -1: unfilled slots are zero, which is itself a valid setting number, so a list without
// the end mark would run on into setting 0 and beyond.
struct ProfileDefault {
    DefaultKind kind;
    int intValue;
    float floatValue;
    const char *text;
    int settings[24];
};
// The first float row already fills all 24 slots, 23 settings and the closing -1, so adding one
// more there means enlarging ProfileDefault::settings. The kind should suit the DDL type of each
// listed member, since it alone decides which setter GamerProfile_SetDefaults calls.
const ProfileDefault s_defaults[] = {
    {DEFAULT_INT, 1, 0.0f, nullptr, {1, 5, 9, 10, 42, 51, 85, 86, 87, 88, 89, 91, 92, 93, 106, -1}},
    {DEFAULT_INT, 0, 0.0f, nullptr, {2, 21, 22, 23, 38, 47, 90, 94, 95, 96, 97, 101, -1}},
    {DEFAULT_FLOAT, 0, 1.0f, nullptr, {4, 13, 14, 16, 17, 18, 19, 20, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 36, 37, 45, 49, 50, -1}},
    {DEFAULT_FLOAT, 0, 0.9f, nullptr, {15, -1}},
    {DEFAULT_FLOAT, 0, 0.25f, nullptr, {46, -1}},
    {DEFAULT_FLOAT, 0, 5.0f, nullptr, {41, -1}},
    {DEFAULT_STRING, 0, 0.0f, "0", {7, 8, 48, -1}},
    {DEFAULT_STRING, 0, 0.0f, "", {78, 79, -1}},
};

constexpr const char *EXE_DDL_MP = "ddl_mp/profile_mp.ddl";
constexpr const char *COMMON_DDL = "ddl/profile_common.ddl";
// CipherBuffers accepts a key only when its length is exactly bdCypher3Des::KEY_SIZE, so a default
// of another length would stop the files from being written.
constexpr const char *DEFAULT_CIPHER_KEY = "Tq4hWn7zRk2pXv9bLm3cJf6s";
constexpr const char *DEFAULT_CIPHER_IV = "8Gkv3Rt0Qh5Ln2Zw7Mb4Xc1D";

// These values index the buffers, defs, rootStates, cipherOut and s_bufferNames arrays, so their
// order has to agree with the names below.
enum ProfileBuffer { BUFFER_COMMON, BUFFER_EXE, BUFFER_COUNT };
const char *const s_bufferNames[BUFFER_COUNT] = {"common", "exe"};

// The state of one controller. Clearing the whole struct returns it to "never set up", because the
// three flags then read as false.
struct GamerProfileData {
    uint8_t buffers[BUFFER_COUNT][GAMERPROFILE_BUFFER_SIZE];
    // Set by GamerProfile_LogIn. While it is zero, FindSettingState refuses the lookup, even if
    // the buffers have been prepared.
    uint8_t isInitialized;
    // GamerProfile_SaveChanges goes past its printout only when this is non-zero and
    // wasErrorOnRead is zero.
    uint8_t isLoggedIn;
    uint8_t wasErrorOnRead;
};

// One instance serves all controllers. Only the profiles array is per controller; definitions,
// root states and hashes describe the layout and are shared, which is why a lookup returns a state
// and a buffer separately.
struct GamerProfileGlob {
    GamerProfileData profiles[MAX_GPAD_COUNT];
    // Filled by GamerProfile_Init from s_settingNames, entry for entry. Until then the entries are
    // zero and names do not resolve.
    int32_t settingHashes[PROFILE_SETTINGS_COUNT];
    // mature, blood and startIn3D are cached copies of controller 0's settings, refreshed by
    // ApplySettingEffect, so GamerProfile_GetGlobalBool needs no DDL lookup.
    bool mature;
    bool blood;
    bool startIn3D;
    // Null until GamerProfile_Init finds the definition, and null again after
    // GamerProfile_Shutdown. A null entry makes lookups in that buffer fail and InitBuffer do
    // nothing.
    const ddlDef_t *defs[BUFFER_COUNT];
    ddlState_t rootStates[BUFFER_COUNT];
    // Meaningful only while hasCacLoadouts is true. It is derived from the exe root state, so it
    // has to be found again after that root state is rebuilt.
    ddlState_t cacLoadouts;
    bool hasCacLoadouts;
    // The ciphered output goes here and not back into the profile, so the live buffers stay
    // readable after a save.
    uint8_t cipherOut[BUFFER_COUNT][GAMERPROFILE_BUFFER_SIZE];
};

// The values are positional: the two true entries are mature and blood, the false after them is
// startIn3D. A field added to the struct must be matched here, and GamerProfile_Shutdown restores
// the same three values by hand.
GamerProfileGlob s_gpGlob = {{}, {}, true, true, false, {}, {}, {}, false, {}};

const dvar_t *gamerprofile_cipherKey;
const dvar_t *gamerprofile_cipherIV;

cmd_function_t s_setProfileCmd;
cmd_function_t s_updateProfileCmd;
cmd_function_t s_setProfileLocClassCmd;
cmd_function_t s_resetProfileCmd;
cmd_function_t s_getProfileCmd;

// Hashes the lower-cased name as h * 33 + c from 5381, with unsigned wrap-around on overflow. For
// "map" the steps are 177682, 5863603 and 193499011, and "MAP" gives the same result. Folding the
// case is needed because GamerProfile_FindSetting compares names without regard to case.
int32_t HashSettingName(const char *name)
{
    uint32_t h = 5381;
    // The cast to unsigned char keeps tolower defined for bytes above 127, which are negative
    // where char is signed.
    for (const char *c = name; *c; ++c)
        h = h * 33 + static_cast<uint32_t>(std::tolower(static_cast<unsigned char>(*c)));
    return static_cast<int32_t>(h);
}

// The range is only asserted, so callers check the controller first, mostly through ProfileUsable.
GamerProfileData *Profile(int controller)
{
    ASSERT(static_cast<unsigned>(controller) < static_cast<unsigned>(MAX_GPAD_COUNT));
    return &s_gpGlob.profiles[controller];
}

// The unsigned comparison rejects negative controllers too: -1 becomes 4294967295. Without fast
// files no profile is usable, and the getters fall back to zero, false or empty text.
bool ProfileUsable(int controller)
{
    return IsFastFileLoad() && static_cast<unsigned>(controller) < static_cast<unsigned>(MAX_GPAD_COUNT);
}

// The split is purely by number, so moving a name across the PROFILE_COMMON_SETTINGS_COUNT
// boundary in s_settingNames also moves it to the other buffer and the other file.
ProfileBuffer BufferOfSetting(int setting)
{
    return setting < PROFILE_COMMON_SETTINGS_COUNT ? BUFFER_COMMON : BUFFER_EXE;
}

// The member of a setting in its buffer. A profile never set up has no members at all, so a
// lookup before initialisation fails as a missing setting does.
bool FindSettingState(int setting, int controller, ddlState_t *state, uint8_t **buffer)
{
    // This must come first: the message further down indexes s_settingNames with the setting, and
    // callers pass on the -1 that GamerProfile_FindSetting returns for an unknown name. Such a
    // number fails here without a message.
    if (!ProfileUsable(controller) || static_cast<unsigned>(setting) >= PROFILE_SETTINGS_COUNT)
        return false;
    GamerProfileData *profile = Profile(controller);
    const ProfileBuffer which = BufferOfSetting(setting);
    if (!profile->isInitialized || !s_gpGlob.defs[which]
        || !DDL_MoveToName(&s_gpGlob.rootStates[which], s_settingNames[setting], state)) {
        Com_Printf(CON_CHANNEL_USERPROFILE, "Gamerprofile Setting %s not found in %s buffer\n",
                   s_settingNames[setting], s_bufferNames[which]);
        return false;
    }
    *buffer = profile->buffers[which];
    return true;
}

// An array element is named by its index.
bool MoveToElement(const ddlState_t *array, int index, ddlState_t *element)
{
    // The longest int, "-2147483648", takes 12 bytes with its terminator, so 16 are enough.
    char indexText[16];
    std::snprintf(indexText, sizeof(indexText), "%d", index);
    return DDL_MoveToName(array, indexText, element);
}

// Resolves a setting and, for an index of 0 or more, one element of it. A negative index means the
// whole member, which is the convention behind the -1 passed throughout the by-name functions.
bool FindElementState(int setting, int controller, int index, ddlState_t *state, uint8_t **buffer)
{
    ddlState_t member;
    if (!FindSettingState(setting, controller, &member, buffer))
        return false;
    if (index < 0)
        return (*state = member), true;
    return MoveToElement(&member, index, state);
}

bool IsIntegerType(int type)
{
    return type == DDL_BYTE_TYPE || type == DDL_SHORT_TYPE || type == DDL_UINT_TYPE || type == DDL_INT_TYPE
        || type == DDL_ENUM_TYPE;
}

// Runs "exec" for the controller's local client, when it has one.
void ExecForController(int controller, const char *config)
{
    const int localClientNum = Com_ControllerIndex_GetLocalClientNum(controller);
    if (localClientNum == INVALID_LOCAL_CLIENT)
        return;
    // Longer lines are cut to fit by snprintf; the config names used here are far below that
    // limit.
    char line[256];
    std::snprintf(line, sizeof(line), "exec %s\n", config);
    Cmd_ExecuteLineForClient(localClientNum, controller, line, false);
}

// Settings read from the profile stay trusted only inside the tables' ranges: anything else
// names no configuration and runs nothing.
void ApplyButtonsConfig(int controller)
{
    // GamerProfile_GetInt returns 0 when the lookup fails, so an uninitialised profile selects
    // "buttons_default" and does not skip the exec. A stored -1 turns into a huge unsigned number
    // and fails the range check below, as does 9, the first value past the table.
    const unsigned config = static_cast<unsigned>(GamerProfile_GetInt(PROFILE_GPAD_BUTTONS_CONFIG, controller));
    if (config < sizeof(s_buttonConfigs) / sizeof(s_buttonConfigs[0]))
        ExecForController(controller, s_buttonConfigs[config]);
}

void ApplySticksConfig(int controller)
{
    const unsigned config = static_cast<unsigned>(GamerProfile_GetInt(PROFILE_GPAD_STICKS_CONFIG, controller));
    if (config < sizeof(s_stickConfigs) / sizeof(s_stickConfigs[0]))
        ExecForController(controller, s_stickConfigs[config]);
}

// Reads controller 0 whichever controller was written, and yields true while that profile is not
// initialised. The cached flags therefore stay on until a real value can be read.
bool ReadGlobalBool(int setting)
{
    return !GamerProfile_IsProfileInitialized(0) || GamerProfile_GetInt(setting, 0) != 0;
}

// The immediate effect of writing a setting, found by the member's name.
void ApplySettingEffect(int setting, int controller)
{
    // The effects read the value back from the profile, so the write has to come before this call.
    // Settings without a case, and the -1 of a nested member, do nothing.
    switch (setting) {
    case PROFILE_CG_MATURE:
        s_gpGlob.mature = ReadGlobalBool(PROFILE_CG_MATURE);
        break;
    case PROFILE_CG_BLOOD:
        s_gpGlob.blood = ReadGlobalBool(PROFILE_CG_BLOOD);
        break;
    case PROFILE_GPAD_BUTTONS_CONFIG:
    case PROFILE_FLIPPED_CONTROL_CONFIG:
        ApplyButtonsConfig(controller);
        break;
    case PROFILE_GPAD_STICKS_CONFIG:
        ApplySticksConfig(controller);
        break;
    case PROFILE_START_IN_3D:
        // The 3D flag and the brightness are single values for the whole game, so a write for
        // another controller is stored in its profile but does not change them.
        if (controller == 0)
            s_gpGlob.startIn3D = GamerProfile_GetInt(PROFILE_START_IN_3D, controller) != 0;
        break;
    case PROFILE_R_GAMMA:
        if (controller == 0)
            R_SetBrightness(GamerProfile_GetFloat(PROFILE_R_GAMMA, controller));
        break;
    case PROFILE_SAFE_AREA_HORIZONTAL:
    case PROFILE_SAFE_AREA_VERTICAL: {
        // The safe area is the client game's: recomputed only while one runs for the controller.
        const int localClientNum = Com_ControllerIndex_GetLocalClientNum(controller);
        if (localClientNum != INVALID_LOCAL_CLIENT && CL_LocalClient_IsCGameInitialized(localClientNum))
            CL_SetupViewports();
        break;
    }
    default:
        break;
    }
}

// Maps a DDL state back to its setting number by member name. It gives -1 for a state without a
// member and for nested members whose names are not in s_settingNames, such as "loadoutVersion".
int SettingOfState(const ddlState_t *state)
{
    return state->member ? GamerProfile_FindSetting(state->member->name) : -1;
}

// An int or float write: nothing when the member already holds the value, else the write and,
// for a whole setting, its effect.
template <typename T>
void WriteNumber(const ddlState_t *state, uint8_t *buffer, int controller, T value,
                 T (*get)(const ddlState_t *, const uint8_t *), bool (*set)(const ddlState_t *, T, uint8_t *))
{
    // Rewriting the held value skips the effect as well as the write, so storing the same button
    // config twice runs its exec once. It also means a write cannot be used to force an effect;
    // GamerProfile_LogIn calls ApplySettingEffect directly for that.
    if (get(state, buffer) == value)
        return;
    const int setting = SettingOfState(state);
    if (!set(state, value, buffer)) {
        Com_Printf(CON_CHANNEL_USERPROFILE, "profile DDL write failed for %d\n", setting);
        return;
    }
    // A negative arrayIndex marks a whole member. Writing one element of an array changes the data
    // but runs no effect.
    if (state->arrayIndex < 0)
        ApplySettingEffect(setting, controller);
}

void WriteUInt(const ddlState_t *state, uint8_t *buffer, int controller, uint32_t value)
{
    WriteNumber<uint32_t>(state, buffer, controller, value, DDL_GetUInt, DDL_SetUInt);
}

void WriteFloat(const ddlState_t *state, uint8_t *buffer, int controller, float value)
{
    WriteNumber<float>(state, buffer, controller, value, DDL_GetFloat, DDL_SetFloat);
}

// Writes only when the text differs; a null current value counts as different. Unlike the numeric
// writes it has no effect step, so a string setting that needed one would have to get it here.
void WriteString(const ddlState_t *state, uint8_t *buffer, const char *value)
{
    const char *current = DDL_GetString(state, buffer);
    if (current && std::strcmp(current, value) == 0)
        return;
    if (!DDL_SetString(state, value, buffer))
        Com_Printf(CON_CHANNEL_USERPROFILE, "profile DDL write failed for %d\n", SettingOfState(state));
}

// Prepares the buffer for its definition and refreshes the shared root state. Without a definition
// both are left as they were, and since Init and Reset clear the buffer beforehand, it then stays
// zeroed.
void InitBuffer(int controller, ProfileBuffer which)
{
    if (!s_gpGlob.defs[which])
        return;
    DDL_InitBuffer(Profile(controller)->buffers[which], GAMERPROFILE_BUFFER_SIZE, s_gpGlob.defs[which]);
    DDL_GetRootState(&s_gpGlob.rootStates[which], s_gpGlob.defs[which]);
}

// Has to run after InitBuffer for the exe buffer, because it starts from the root state set there.
// With no definition the flag becomes false and GamerProfile_GetLoadoutContext hands out nothing.
void FindCacLoadouts()
{
    s_gpGlob.hasCacLoadouts = s_gpGlob.defs[BUFFER_EXE]
        && DDL_MoveToName(&s_gpGlob.rootStates[BUFFER_EXE], "CacLoadouts", &s_gpGlob.cacLoadouts);
}

void DumpSettings(int controller)
{
    char text[256];
    for (const char *name : s_dumpSettings) {
        if (GamerProfile_GetAsText(controller, name, text, sizeof(text)))
            Com_Printf(CON_CHANNEL_USERPROFILE, " \"%s\" = \"%s\".\n", name, text);
        else
            Com_Printf(CON_CHANNEL_USERPROFILE, " \"%s\" -- not found in profile.\n", name);
    }
}

// Tests bit 0 of the buffer's DDL flags byte. A missing definition is reported and counts as
// unchanged.
bool BufferChanged(int controller, ProfileBuffer which)
{
    if (!s_gpGlob.defs[which]) {
        Com_Printf(CON_CHANNEL_DDL, "DDL: Null buffer for user flag ops\n");
        return false;
    }
    return (Profile(controller)->buffers[which][DDL_FLAGS_BYTE] & 1) != 0;
}

bool CipherBuffers(int controller)
{
    const char *key = Dvar_GetString(gamerprofile_cipherKey);
    const char *ivText = Dvar_GetString(gamerprofile_cipherIV);
    // The key length must match exactly, while the start text may be longer than IV_SIZE. A
    // mismatch returns false, and WriteProfileFiles then leaves without opening a file.
    if (std::strlen(key) != bdCypher3Des::KEY_SIZE || std::strlen(ivText) < bdCypher3Des::IV_SIZE)
        return false;
    // Both buffers are ciphered before either file is opened, so a failure on the second one
    // cannot leave a new exe file beside an old common file.
    for (int which = 0; which < BUFFER_COUNT; ++which) {
        if (!bdCryptoUtils::encrypt3DES(key, ivText, Profile(controller)->buffers[which], s_gpGlob.cipherOut[which],
                                        GAMERPROFILE_BUFFER_SIZE))
            return false;
    }
    return true;
}

// Writes one full buffer and reports failures only by printing. An error in either step leads to
// the closing message, and the file is closed even after a short write.
void WriteProfileFile(int controller, const char *fileName, const uint8_t *data, const char *what)
{
    int error = 0;
    const fileHandle_t f = FS_FOpenFileWriteToDir(fileName, "players");
    if (!f) {
        // errno may be 0 although the call failed; the 1 keeps the error non-zero so that the
        // final message is still printed. That message shows it in hexadecimal: 13 appears as
        // 0x0d.
        error = errno ? errno : 1;
        Com_Printf(CON_CHANNEL_USERPROFILE, "Gamerprofile error '%i' opening file to write profile %s\n", error, fileName);
    } else {
        if (FS_Write(data, GAMERPROFILE_BUFFER_SIZE, f) != GAMERPROFILE_BUFFER_SIZE) {
            error = errno ? errno : 1;
            Com_Printf(CON_CHANNEL_USERPROFILE, "Gamerprofile error '%i' writing profile %s\n", error, fileName);
        }
        FS_FCloseFile(f);
    }
    if (error)
        Com_Printf(CON_CHANNEL_USERPROFILE, "Profile for controller %i unavailable for %s.  Error code: 0x0%x\n",
                   controller, what, error);
}

void WriteProfileFiles(int controller)
{
    // Only controller 0 has files. The file names hold no controller number, so a second
    // controller's save would overwrite the first one's.
    if (controller != 0 || !CipherBuffers(controller))
        return;
    Com_Printf(CON_CHANNEL_USERPROFILE, "Writing to profile for controller %i\n", controller);
    // The exe file depends on the game mode, while the common file below is the same for both, so
    // common settings carry over between them.
    WriteProfileFile(controller, Com_SessionMode_IsZombiesGame() ? "user_zm.cgp" : "user_mp.cgp", s_gpGlob.cipherOut[BUFFER_EXE],
                     "writing exe profile");
    WriteProfileFile(controller, "user_common.cgp", s_gpGlob.cipherOut[BUFFER_COMMON], "writing common profile");
}

void SetProfile_f()
{
    if (Cmd_Argc() < 3)
        return;
    // The name is the first argument and the value the last; arguments between them are ignored.
    // "setprofile r_gamma 0.8" stores 0.8, and "setprofile map a b" stores "b". The target is
    // controller 0.
    GamerProfile_SetFromText(Cmd_Argv(Cmd_Argc() - 1), 0, Cmd_Argv(1), -1);
}

void UpdateGamerProfile_f()
{
    GamerProfile_SaveChanges(0);
}

// Stores a class name at an index, as in "setprofilelocclass 2 NAME", after looking the name up as
// a localised string. It walks from the setting to its customClassName member and then to the
// element. An index that is no number reads as 0 through atoi.
void SetProfileLocClass_f()
{
    if (Cmd_Argc() < 3)
        return;
    const int index = std::atoi(Cmd_Argv(1));
    const char *text = Cmd_Argv(2);
    const char *translated = SEH_StringEd_GetString(text);
    ddlState_t loadouts, element, name;
    uint8_t *buffer;
    if (!FindElementState(GamerProfile_FindSetting("cacLoadouts"), 0, -1, &loadouts, &buffer)
        || !DDL_MoveToName(&loadouts, "customClassName", &name) || !MoveToElement(&name, index, &element)) {
        Com_Printf(CON_CHANNEL_USERPROFILE, "profile DDL lookup failed for customClassName[%d]\n", index);
        return;
    }
    // When there is no translation, the argument itself is stored.
    WriteString(&element, buffer, translated ? translated : text);
}

void ResetProfile_f()
{
    // The reset must come first, since it clears the buffers and would wipe out the three values
    // written below.
    GamerProfile_Reset(0);
    for (const char *name : {"com_first_time", "com_first_time_mission_select", "com_first_time_privategame_host_zm"})
        GamerProfile_SetFromText("1", 0, name, -1);
}

void GetProfile_f()
{
    if (Cmd_Argc() < 2)
        return;
    ddlState_t state;
    uint8_t *buffer;
    if (!FindSettingState(GamerProfile_FindSetting(Cmd_Argv(1)), 0, &state, &buffer)) {
        Com_Printf(CON_CHANNEL_DDL, "DDL: Could not read value.\n");
        return;
    }
    // The member's DDL type picks the read and the format. Integers print as unsigned here,
    // whereas GamerProfile_GetAsText converts them to int and can show a minus sign.
    const int type = DDL_GetType(&state);
    if (IsIntegerType(type))
        Com_Printf(CON_CHANNEL_SYSTEM, "DDL: Domain is integer. Value is %u.\n", DDL_GetUInt(&state, buffer));
    else if (type == DDL_INT64_TYPE)
        Com_Printf(CON_CHANNEL_SYSTEM, "DDL: Domain is integer 64. Value is %llu.\n",
                   static_cast<unsigned long long>(DDL_GetInt64(&state, buffer)));
    else if (type == DDL_FLOAT_TYPE || type == DDL_FIXEDPOINT_TYPE)
        Com_Printf(CON_CHANNEL_SYSTEM, "DDL: Domain is float. Value is %f.\n", DDL_GetFloat(&state, buffer));
    else if (type == DDL_STRING_TYPE)
        Com_Printf(CON_CHANNEL_SYSTEM, "DDL: Domain is string. Value is %s.\n", DDL_GetString(&state, buffer));
    else
        Com_Printf(CON_CHANNEL_DDL, "DDL: Could not read value.\n");
}

} // namespace

void TRACK_gamerprofile()
{
    track_static_alloc(&s_gpGlob, sizeof(s_gpGlob), "s_gpGlob", TRACK_MISC);
}

// Returns the setting number, or -1 for a null or unknown name. The hash only filters quickly; the
// text comparison decides, so two names with equal hashes cannot be confused.
int GamerProfile_FindSetting(const char *name)
{
    if (!name)
        return -1;
    const int32_t hash = HashSettingName(name);
    for (int i = 0; i < PROFILE_SETTINGS_COUNT; ++i) {
        if (s_gpGlob.settingHashes[i] == hash && I_stricmp(s_settingNames[i], name) == 0)
            return i;
    }
    return -1;
}

// Gives empty text for a number outside the table, which lets the failure messages below print any
// setting they were handed, including -1.
const char *GamerProfile_SettingName(int setting)
{
    return static_cast<unsigned>(setting) < PROFILE_SETTINGS_COUNT ? s_settingNames[setting] : "";
}

int GamerProfile_GetInt(int setting, int controller)
{
    ddlState_t state;
    uint8_t *buffer;
    if (!FindSettingState(setting, controller, &state, &buffer)) {
        Com_Printf(CON_CHANNEL_USERPROFILE, "profile DDL lookup failed for %s\n", GamerProfile_SettingName(setting));
        return 0;
    }
    // Read unsigned and converted back, mirroring the cast in GamerProfile_SetInt. The 0 returned
    // on failure looks the same as a stored 0, so a caller that needs to know the difference must
    // check GamerProfile_IsProfileInitialized first.
    return static_cast<int>(DDL_GetUInt(&state, buffer));
}

bool GamerProfile_GetBool(int setting, int controller)
{
    return GamerProfile_GetInt(setting, controller) != 0;
}

float GamerProfile_GetFloat(int setting, int controller)
{
    ddlState_t state;
    uint8_t *buffer;
    if (!FindSettingState(setting, controller, &state, &buffer)) {
        Com_Printf(CON_CHANNEL_USERPROFILE, "profile DDL lookup failed for %s\n", GamerProfile_SettingName(setting));
        return 0.0f;
    }
    return DDL_GetFloat(&state, buffer);
}

// Never returns null: a failed lookup and a null string from the DDL read both become empty text.
const char *GamerProfile_GetString(int setting, int controller)
{
    ddlState_t state;
    uint8_t *buffer;
    const char *text = nullptr;
    if (FindSettingState(setting, controller, &state, &buffer))
        text = DDL_GetString(&state, buffer);
    if (!text) {
        Com_Printf(CON_CHANNEL_USERPROFILE, "profile DDL lookup failed for %d\n", setting);
        return "";
    }
    return text;
}

void GamerProfile_SetInt(int setting, int controller, int value)
{
    ddlState_t state;
    uint8_t *buffer;
    if (FindSettingState(setting, controller, &state, &buffer))
        WriteUInt(&state, buffer, controller, static_cast<uint32_t>(value));
}

void GamerProfile_SetBool(int setting, int controller, bool value)
{
    GamerProfile_SetInt(setting, controller, value ? 1 : 0);
}

void GamerProfile_SetFloat(int setting, int controller, float value)
{
    ddlState_t state;
    uint8_t *buffer;
    if (FindSettingState(setting, controller, &state, &buffer))
        WriteFloat(&state, buffer, controller, value);
}

void GamerProfile_SetString(int setting, int controller, const char *value)
{
    ddlState_t state;
    uint8_t *buffer;
    if (value && FindSettingState(setting, controller, &state, &buffer))
        WriteString(&state, buffer, value);
}

// Copies one member between two profiles, both of which must be initialised. It goes through
// DDL_CopyMember and not WriteNumber, so no effect runs for the target; copied bindings take hold
// only after something like GamerProfile_ExecControllerBindings.
void GamerProfile_CopySetting(int setting, int fromController, int toController)
{
    ddlState_t from, to;
    uint8_t *fromBuffer, *toBuffer;
    if (!FindSettingState(setting, fromController, &from, &fromBuffer)
        || !FindSettingState(setting, toController, &to, &toBuffer)
        || !DDL_CopyMember(&from, &to, fromBuffer, toBuffer))
        Com_Printf(CON_CHANNEL_USERPROFILE, "profile DDL lookup failed for %d buffer copy\n", setting);
}

namespace {
// Shared lookup of the by-name functions, where index -1 means the whole setting. An unknown name
// and a failed lookup both reach the closing message, so one failure can print more than one line.
// A null name is handled as unknown.
bool FindByName(int controller, const char *name, int index, ddlState_t *state, uint8_t **buffer)
{
    const int setting = GamerProfile_FindSetting(name);
    if (setting < 0)
        Com_Printf(CON_CHANNEL_USERPROFILE, "Gamerprofile Setting %s not found\n", name ? name : "");
    else if (FindElementState(setting, controller, index, state, buffer))
        return true;
    if (index >= 0)
        Com_Printf(CON_CHANNEL_USERPROFILE, "profile DDL lookup failed for %s[%d]\n", name ? name : "", index);
    else
        Com_Printf(CON_CHANNEL_USERPROFILE, "profile DDL lookup failed for %s\n", name ? name : "");
    return false;
}

// Converts the text according to the member's type. True means the member was found and the text
// accepted; a failed DDL write is only printed, not returned.
bool SetFromText(const char *text, int controller, const char *name, int arrayIndex)
{
    ddlState_t state;
    uint8_t *buffer;
    if (!text || !FindByName(controller, name, arrayIndex, &state, &buffer))
        return false;
    const int type = DDL_GetType(&state);
    if (type == DDL_FLOAT_TYPE || type == DDL_FIXEDPOINT_TYPE) {
        // The text comes from scripts and the console: a value that is no finite number is refused.
        const float value = static_cast<float>(std::atof(text));
        // atof turns "inf" and "nan" into such values, and they stop here. Text like "abc" gives
        // 0.0, which is finite and is stored as 0.
        if (!std::isfinite(value))
            return false;
        WriteFloat(&state, buffer, controller, value);
    } else if (type == DDL_STRING_TYPE) {
        WriteString(&state, buffer, text);
    } else {
        // Anything neither float nor string goes through atoi, so "0.8" becomes 0 and "-1" is
        // passed on as 4294967295.
        WriteUInt(&state, buffer, controller, static_cast<uint32_t>(std::atoi(text)));
    }
    return true;
}
} // namespace

bool GamerProfile_IsValidSettingName(const char *name)
{
    return GamerProfile_FindSetting(name) >= 0;
}

int GamerProfile_GetIntByName(const char *name, int controller)
{
    return GamerProfile_GetArrayIntByName(name, controller, -1);
}

unsigned int GamerProfile_GetUIntByName(const char *name, int controller)
{
    return static_cast<unsigned int>(GamerProfile_GetArrayIntByName(name, controller, -1));
}

float GamerProfile_GetFloatByName(const char *name, int controller)
{
    return GamerProfile_GetArrayFloatByName(name, controller, -1);
}

const char *GamerProfile_GetStringByName(const char *name, int controller)
{
    return GamerProfile_GetArrayStringByName(name, controller, -1);
}

int GamerProfile_GetArrayIntByName(const char *name, int controller, int index)
{
    ddlState_t state;
    uint8_t *buffer;
    return FindByName(controller, name, index, &state, &buffer) ? static_cast<int>(DDL_GetUInt(&state, buffer)) : 0;
}

float GamerProfile_GetArrayFloatByName(const char *name, int controller, int index)
{
    ddlState_t state;
    uint8_t *buffer;
    return FindByName(controller, name, index, &state, &buffer) ? DDL_GetFloat(&state, buffer) : 0.0f;
}

const char *GamerProfile_GetArrayStringByName(const char *name, int controller, int index)
{
    ddlState_t state;
    uint8_t *buffer;
    return FindByName(controller, name, index, &state, &buffer) ? DDL_GetString(&state, buffer) : "";
}

bool GamerProfile_SetByName(const char *name, int controller, const char *value)
{
    return SetFromText(value, controller, name, -1);
}

bool GamerProfile_SetArrayByName(const char *name, int controller, int index, const char *value)
{
    // A negative index has to be refused here, because SetFromText would take it as a request to
    // write the whole setting.
    return index >= 0 && SetFromText(value, controller, name, index);
}

// Formats a setting for display: a float of 0.9 gives "0.900000", and other numbers print as
// signed integers. When it returns false, text is left untouched.
bool GamerProfile_GetAsText(int controller, const char *name, char *text, int size)
{
    ddlState_t state;
    uint8_t *buffer;
    // Asking for an initialised profile first avoids the lookup messages that FindByName would
    // otherwise print.
    if (!GamerProfile_IsProfileInitialized(controller) || !FindByName(controller, name, -1, &state, &buffer))
        return false;
    const int type = DDL_GetType(&state);
    if (type == DDL_FLOAT_TYPE || type == DDL_FIXEDPOINT_TYPE)
        std::snprintf(text, size, "%f", DDL_GetFloat(&state, buffer));
    else if (type == DDL_STRING_TYPE)
        I_strlcpy(text, DDL_GetString(&state, buffer), size);
    else
        std::snprintf(text, size, "%i", static_cast<int>(DDL_GetUInt(&state, buffer)));
    return true;
}

void GamerProfile_SetFromText(const char *text, int controller, const char *name, int arrayIndex)
{
    SetFromText(text, controller, name, arrayIndex);
}

// Returns the cached flags, not the stored settings, so it takes no controller and works before a
// profile exists. Only the three cases are allowed; another setting asserts and gives false.
bool GamerProfile_GetGlobalBool(int setting)
{
    switch (setting) {
    case PROFILE_CG_MATURE:
        return s_gpGlob.mature;
    case PROFILE_CG_BLOOD:
        return s_gpGlob.blood;
    case PROFILE_START_IN_3D:
        return s_gpGlob.startIn3D;
    default:
        ASSERT_MSG(false, "%s is not a global profile bool\n", GamerProfile_SettingName(setting));
        return false;
    }
}

int GamerProfile_GetTeamIndicator(int controller)
{
    return GamerProfile_GetInt(PROFILE_TEAM_INDICATOR, controller);
}

bool GamerProfile_IsColorblindAssist(int controller)
{
    return GamerProfile_GetBool(PROFILE_COLORBLIND_ASSIST, controller);
}

bool GamerProfile_IsProfileInitialized(int controller)
{
    return ProfileUsable(controller) && Profile(controller)->isInitialized;
}

bool GamerProfile_IsProfileLoggedIn(int controller)
{
    return ProfileUsable(controller) && Profile(controller)->isLoggedIn;
}

bool GamerProfile_WasErrorOnRead(int controller)
{
    return ProfileUsable(controller) && Profile(controller)->wasErrorOnRead;
}

// GamerProfile_SaveChanges sets these two flags just before it writes. Init and Reset clear them
// with the buffers, which makes the next save count as a first one.
bool GamerProfile_IsFullyInitialized(int controller)
{
    return GamerProfile_GetBool(PROFILE_COMMON_INITIALIZED, controller)
        && GamerProfile_GetBool(PROFILE_EXE_INITIALIZED, controller);
}

// Runs both configs regardless of whether the stored values changed, in contrast to the setters.
void GamerProfile_ExecControllerBindings(int controller)
{
    if (!ProfileUsable(controller))
        return;
    ApplyButtonsConfig(controller);
    ApplySticksConfig(controller);
}

// Hands out the live exe buffer together with the loadout state, so writes through them change the
// profile directly and bypass the effects. On failure the buffer is null and the state zeroed;
// callers have to test the buffer.
void GamerProfile_GetLoadoutContext(int controller, uint8_t **buffer, ddlState_t *state)
{
    if (!GamerProfile_IsProfileInitialized(controller) || !s_gpGlob.hasCacLoadouts) {
        *buffer = nullptr;
        std::memset(state, 0, sizeof(*state));
        return;
    }
    *buffer = Profile(controller)->buffers[BUFFER_EXE];
    *state = s_gpGlob.cacLoadouts;
}

void GamerProfile_GetCACRoot(cacRoot *root, int controller)
{
    GamerProfile_GetLoadoutContext(controller, &root->buffer, &root->rootState);
}

// Does not ask for an initialised profile, so the bytes may still be zeroed or hold no settings
// yet.
uint8_t *GamerProfile_GetExeBuffer(int controller)
{
    return ProfileUsable(controller) ? Profile(controller)->buffers[BUFFER_EXE] : nullptr;
}

// This is the size according to the DDL definition, not the fixed GAMERPROFILE_BUFFER_SIZE, and 0
// while no definition is loaded.
int GamerProfile_GetExeBufferSize()
{
    return s_gpGlob.defs[BUFFER_EXE] ? DDL_GetBufferSize(s_gpGlob.defs[BUFFER_EXE]) : 0;
}

void GamerProfile_Init(int controller)
{
    // Only the range is checked at first, not ProfileUsable, so the name hashes get filled even
    // when fast files are not in use.
    if (static_cast<unsigned>(controller) >= static_cast<unsigned>(MAX_GPAD_COUNT))
        return;
    // This also clears isInitialized, so after Init the settings stay unreadable until
    // GamerProfile_LogIn.
    std::memset(Profile(controller), 0, sizeof(GamerProfileData));
    for (int i = 0; i < PROFILE_SETTINGS_COUNT; ++i)
        s_gpGlob.settingHashes[i] = HashSettingName(s_settingNames[i]);
    if (!IsFastFileLoad())
        return;
    // The definitions must be in place before InitBuffer, which does nothing without them, and the
    // exe root state before FindCacLoadouts.
    s_gpGlob.defs[BUFFER_EXE] = DDL_FindDef(EXE_DDL_MP);
    s_gpGlob.defs[BUFFER_COMMON] = DDL_FindDef(COMMON_DDL);
    InitBuffer(controller, BUFFER_EXE);
    InitBuffer(controller, BUFFER_COMMON);
    FindCacLoadouts();
}

// Writes the table through the public setters, so the profile must already be initialised and
// changed values take effect at once: a new r_gamma of 0.9 on controller 0 sets the brightness.
void GamerProfile_SetDefaults(int controller)
{
    for (const ProfileDefault &row : s_defaults) {
        for (const int *setting = row.settings; *setting >= 0; ++setting) {
            if (row.kind == DEFAULT_INT)
                GamerProfile_SetInt(*setting, controller, row.intValue);
            else if (row.kind == DEFAULT_FLOAT)
                GamerProfile_SetFloat(*setting, controller, row.floatValue);
            else
                GamerProfile_SetString(*setting, controller, row.text);
        }
    }
}

// Expects a valid controller and an initialised profile, which LogIn and Reset ensure before
// calling. It sets values that depend on dvars, localised text or game mode and so cannot live in
// the s_defaults table.
void GamerProfile_ResetExeVarsToDefault(int controller)
{
    // The bare numbers are positions in s_settingNames: 52 is "com_first_time", 98
    // "com_first_time_privategame_host_zm" and 64 "input_targetAssist".
    GamerProfile_SetInt(52, controller, 1);
    GamerProfile_SetInt(PROFILE_PARTY_MAX_PLAYERS, controller, 18);
    GamerProfile_SetInt(98, controller, 1);
    GamerProfile_SetInt(64, controller, 1);
    for (const int setting : {99, 103, 104, 105})
        GamerProfile_SetInt(setting, controller, 0);
    const dvar_t *goodPing = Dvar_FindVar("goodPing");
    // 107 is "PreferredPing"; it takes the dvar's value, or 0 when the dvar does not exist.
    GamerProfile_SetInt(107, controller, goodPing ? Dvar_GetInt(goodPing) : 0);
    const char *motd = SEH_StringEd_GetString("PLATFORM_NOMOTD");
    GamerProfile_SetString(66, controller, motd ? motd : "PLATFORM_NOMOTD");
    if (!Com_SessionMode_IsZombiesGame()) {
        // The class reset config runs only while loadoutInitialized reads 0, as it does after the
        // buffers were cleared, and only if the controller has a local client.
        if (!GamerProfile_GetInt(PROFILE_LOADOUT_INITIALIZED, controller))
            ExecForController(controller, "mp/reset_classes_offline.cfg");
        ddlState_t version;
        const dvar_t *classVersion = Dvar_FindVar("classVersionNumber");
        // The version sits inside the loadouts and is no setting of its own, so it is written by
        // DDL_SetUInt directly, without the comparison and effect of WriteUInt.
        if (s_gpGlob.hasCacLoadouts && DDL_MoveToName(&s_gpGlob.cacLoadouts, "loadoutVersion", &version))
            DDL_SetUInt(&version, classVersion ? static_cast<uint32_t>(Dvar_GetInt(classVersion)) : 0,
                        Profile(controller)->buffers[BUFFER_EXE]);
    }
    Com_Printf(CON_CHANNEL_USERPROFILE, "GamerProfile_ResetExeVarsToDefault():\n");
    DumpSettings(controller);
}

void GamerProfile_LogIn(int controller)
{
    if (!ProfileUsable(controller))
        return;
    GamerProfileData *profile = Profile(controller);
    // This has to precede the two default calls, whose setters would otherwise all fail in
    // FindSettingState.
    profile->isInitialized = 1;
    profile->isLoggedIn = 0;
    profile->wasErrorOnRead = 0;
    GamerProfile_ResetExeVarsToDefault(controller);
    GamerProfile_SetDefaults(controller);
    // The developer configuration's values become the defaults of the dvars it sets.
    Com_ExecDevConfig(Com_ControllerIndex_GetLocalClientNum(controller), controller);
    // The defaults are already stored at this point; returning here skips only the explicit run of
    // effects below.
    if (G_IsConnectingPaths())
        return;
    // "flipped_control_config" runs the same button configuration as "gpad_buttonsConfig": applied
    // once here, not twice.
    for (const int setting : {PROFILE_GPAD_BUTTONS_CONFIG, PROFILE_GPAD_STICKS_CONFIG, PROFILE_CG_MATURE,
                              PROFILE_CG_BLOOD, PROFILE_START_IN_3D, PROFILE_R_GAMMA, PROFILE_SAFE_AREA_HORIZONTAL,
                              PROFILE_SAFE_AREA_VERTICAL})
        ApplySettingEffect(setting, controller);
}

// Rebuilds both buffers from zero and fills in the defaults again. It leaves the three flags
// alone, so it needs a profile that has been through LogIn; on another one the setters would find
// nothing.
void GamerProfile_Reset(int controller)
{
    if (!ProfileUsable(controller))
        return;
    GamerProfileData *profile = Profile(controller);
    std::memset(profile->buffers, 0, sizeof(profile->buffers));
    InitBuffer(controller, BUFFER_EXE);
    FindCacLoadouts();
    GamerProfile_ResetExeVarsToDefault(controller);
    // Must come before GamerProfile_SetDefaults, which writes to the common buffer as well as the
    // exe one.
    InitBuffer(controller, BUFFER_COMMON);
    GamerProfile_SetDefaults(controller);
    GamerProfile_SaveChanges(controller);
}

void GamerProfile_SaveChanges(int controller)
{
    if (!ProfileUsable(controller))
        return;
    Com_Printf(CON_CHANNEL_USERPROFILE, "GamerProfile_SaveChanges(%i):\n", controller);
    DumpSettings(controller);
    const GamerProfileData *profile = Profile(controller);
    if (!profile->isLoggedIn || profile->wasErrorOnRead)
        return;
    // Both buffers are checked, so a missing one is reported whichever changed.
    const bool exeChanged = BufferChanged(controller, BUFFER_EXE);
    const bool commonChanged = BufferChanged(controller, BUFFER_COMMON);
    const bool changed = exeChanged || commonChanged;
    // A first save goes ahead even with no change bit set, because the initialised flags still
    // read 0. Once both are 1, an unchanged profile is skipped.
    if (GamerProfile_IsFullyInitialized(controller) && !changed)
        return;
    // Both flags are set before the files are written, so that they are part of the ciphered
    // copies.
    GamerProfile_SetInt(PROFILE_COMMON_INITIALIZED, controller, 1);
    GamerProfile_SetInt(PROFILE_EXE_INITIALIZED, controller, 1);
    Com_Printf(CON_CHANNEL_USERPROFILE, "^3Saving profile %i.\n", controller);
    WriteProfileFiles(controller);
    Profile(controller)->buffers[BUFFER_EXE][DDL_FLAGS_BYTE] &= ~1u;
}

// The order matters: Init loads the definitions and hashes, LogIn marks the profile usable, and
// Reset then writes through setters that need both.
void GamerProfile_MapStart()
{
    GamerProfile_Init(0);
    GamerProfile_LogIn(0);
    GamerProfile_Reset(0);
}

// Must run before the first save, since CipherBuffers reads both dvars. The command records have
// static storage, so the addresses passed here stay valid.
void GamerProfile_RegisterCommands()
{
    gamerprofile_cipherKey = Dvar_RegisterString("gamerprofile_cipherKey", DEFAULT_CIPHER_KEY, DVAR_NOFLAG,
                                                 "Triple-DES key of the stored profile files");
    gamerprofile_cipherIV = Dvar_RegisterString("gamerprofile_cipherIV", DEFAULT_CIPHER_IV, DVAR_NOFLAG,
                                                "Text whose first 8 bytes start the stored profile files' cipher");
    Cmd_AddCommand("setprofile", SetProfile_f, &s_setProfileCmd);
    Cmd_AddCommand("updategamerprofile", UpdateGamerProfile_f, &s_updateProfileCmd);
    Cmd_AddCommand("setprofilelocclass", SetProfileLocClass_f, &s_setProfileLocClassCmd);
    Cmd_AddCommand("resetprofile", ResetProfile_f, &s_resetProfileCmd);
    Cmd_AddCommand("getprofile", GetProfile_f, &s_getProfileCmd);
}

// Drops the profiles and definitions, after which lookups fail until Init and LogIn run again. The
// hashes stay, so names still resolve to numbers.
void GamerProfile_Shutdown()
{
    std::memset(s_gpGlob.profiles, 0, sizeof(s_gpGlob.profiles));
    s_gpGlob.mature = true;
    s_gpGlob.blood = true;
    s_gpGlob.startIn3D = false;
    std::memset(s_gpGlob.defs, 0, sizeof(s_gpGlob.defs));
    s_gpGlob.hasCacLoadouts = false;
}
