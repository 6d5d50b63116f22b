#pragma once
// The game-type settings: the rules of a custom match kept as one data-definition buffer, read
// and set by name, sent compressed to clients, lobby members and demos, and exchanged with the
// online file share.
#include <cstdint>

struct ddlState_t;
struct msg_t;

enum gametypeSetting_t : int32_t {
    GAMETYPE_SETTINGS_FIRST = 0,
    GAMETYPE_SETTINGS_DISALLOW_AIM_SLOWDOWN = 0,
    GAMETYPE_SETTINGS_DISALLOW_PRONE = 1,
    GAMETYPE_SETTINGS_ALLOW_SPECTATING = 2,
    GAMETYPE_SETTINGS_AUTO_TEAM_BALANCE = 3,
    GAMETYPE_SETTINGS_TEAM_COUNT = 4,
    GAMETYPE_SETTINGS_PRESET_CLASSES_PER_TEAM = 5,
    GAMETYPE_SETTINGS_MAX_ALLOCATION = 6,
    GAMETYPE_SETTINGS_HARDCORE_MODE = 7,
    GAMETYPE_SETTINGS_DISABLE_THIRD_PERSON_SPECTATING = 8,
    GAMETYPE_SETTINGS_NUM = 9,
};

enum : int32_t {
    GAMETYPE_SETTINGS_BUFFER_SIZE = 3 * 1024,
    GAMETYPE_SETTINGS_CAC_ROOT_COUNT = 7,
    GAMETYPE_SETTINGS_CUSTOM_CLASS_COUNT = 5,
    GAMETYPE_SETTINGS_CLASS_SLOT_BASE = 10,
    GAMETYPE_SETTINGS_MAX_SEARCH_TAGS = 60,
    TEAM_FIRST_PLAYING_TEAM = 1,
};

extern const char *const GAMETYPE_SETTINGS_DDL_NAME; // "ddl_mp/gametype_settings.ddl"

// With fast files: finds the definition, resolves the settings and registers the commands.
void Com_GametypeSettings_Init();

uint32_t Com_GametypeSettings_GetSetting(int setting);
// The DDL member type of a root member, or -1 after "Invalid setting name: %s\n".
int Com_GametypeSettings_GetType(const char *name);
// Whether the settings hold a root member of that name (quietly).
bool Com_GametypeSettings_HasMember(const char *name);
uint32_t Com_GametypeSettings_GetValueByName(const char *name, bool fromDefault);
float Com_GametypeSettings_GetFloatByName(const char *name, bool fromDefault);
bool Com_GametypeSettings_SetValueByName(const char *name, uint32_t value);
bool Com_GametypeSettings_SetFloatByName(const char *name, float value);
bool Com_GametypeSettings_IsItemRestricted(int itemIndex, bool fromDefault);
bool Com_GametypeSettings_IsAttachmentRestricted(int attachmentIndex, bool fromDefault);
// The create-a-class root of a team (0 shared, 1..6 the teams) and the current buffer.
void Com_GametypeSettings_GetCACRoot(int team, ddlState_t *state, uint8_t **buffer);
int Com_GametypeSettings_GetClassSlotBase();

// Sets the game-type dvars and, with resetSettings, rebuilds the settings from
// "<mode>/gamesettings_default.cfg" and "<mode>/gamesettings_<gametype>.cfg".
void Com_GametypeSettings_SetGametype(const char *gametype, bool resetSettings);

// The network form: a 16-bit compressed size, then the raw-deflated buffer.
void Com_GametypeSettings_WriteToMsg(msg_t *msg);
// False when the block is malformed or refused; the current settings then stay as they were.
bool Com_GametypeSettings_ReadFromMsg(msg_t *msg);
bool Com_GametypeSettings_WereChanged();
void Com_GametypeSettings_ClearChanged();

void Com_GametypeSettings_InitCustomClasses();
void Com_GametypeSettings_SetUploadName(const char *text);
void Com_GametypeSettings_SetUploadDescription(const char *text);
// Publishes the current settings to the file share as "CustomGame_<slot>".
void Com_GametypeSettings_Upload(int controller, int slot);
// Fetches settings from the file share; the game type keeps at most four characters.
void Com_GametypeSettings_Download(uint64_t fileID, const char *gametype);
bool Com_GametypeSettings_IsDownloadInProgress();
