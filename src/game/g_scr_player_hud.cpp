/*
 * Turns script calls into text commands for clients and, for a few settings, writes the client or
 * player state directly. A handler resolves its player, reads its arguments by index from the
 * script VM, formats the text and hands it to the server's game command call. Values that travel
 * inside double quotes pass through QuotedValueOfArg and G_CleanQuotedValue first, so that they
 * cannot end the quotes early. UI flags, offhand visibility and location selection send no command
 * here; they change fields instead.
 */
#include "game/g_scr_player_hud.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_client_state.h"
#include "game/g_cmds.h"
#include "game/g_dvars.h"
#include "game/g_gamerprofile.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_scr_entity_team.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_main.h"
#include "game/g_scr_precache.h"
#include "game/g_team.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "sound/snd_banks.h"
#include "universal/q_shared.h"

namespace {

constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;
// Counts the terminator, so a raw message or value holds at most 1,023 characters.
constexpr int kMessageSize = 1024;
constexpr char kChatControl = '\x14';
constexpr unsigned char kTypographicApostrophe = 0x92;
constexpr float kDefaultSelectorFraction = 0.15f;
constexpr float kSelectorScaleWithoutMinimap = 0.001f;

enum : int {
    COMMAND_OPEN_MENU = 'N',
    COMMAND_LUI_NOTIFY = 'D',
    COMMAND_CLOSE_MENU = 'M',
    COMMAND_CLOSE_INGAME_MENU = '@',
    COMMAND_PLAY_LOCAL_SOUND = 'B',
    COMMAND_STOP_LOCAL_SOUND = 'C',
    COMMAND_CLIENT_VALUE = '^',
    COMMAND_PROFILE_VALUE = '`',
    COMMAND_AIR_EFFECT = 'V',
};

// The UI visibility bits of clientUIVisibilityFlags, by their names.
struct ClientFlagName {
    const char *name;
    int bit;
};
// bit is a shift count and not a mask: radar_client, bit 2, stands for mask 4.
const ClientFlagName s_clientFlags[] = {
    {"hud_visible", 0},
    {"g_compassShowEnemies", 1},
    {"radar_client", 2},
    {"killcam_nemesis", 3},
};

game_entity_t *Player(scr_entref_t entref)
{
    return GScr_GetPlayerEntityForMethod(entref);
}

void SendTo(const game_entity_t *player, int type, const char *text)
{
    SV_SendGameCommandToClient(player->s.number, type, text);
}

// The menu's index, sent with 'N'; 0 when the player's connection is not complete.
bool OpenMenu(const game_entity_t *player, int *menuIndex, const char *format)
{
    const char *name = Scr_GetString(kInst, 0);
    // On this path menuIndex keeps the caller's value and nothing is sent.
    if (player->client->sess.connected != CON_CONNECTED)
        return false;
    *menuIndex = G_MenuIndex(name);
    // The caller's format must take the command character and then the index: for menu 5, "%c %i"
    // sends "N 5" and "%c %i 1" sends "N 5 1".
    SendTo(player, SV_CMD_RELIABLE, va(format, COMMAND_OPEN_MENU, *menuIndex));
    return true;
}

// A client value or profile value: the message of all arguments from first on when that argument
// is a localized string, else the argument as text; cleaned for the quotes it travels in.
void QuotedValueOfArg(unsigned int first, const char *context, char *out, int size)
{
    char raw[kMessageSize];
    if (Scr_GetType(kInst, first) == VAR_LOCALIZED_STRING)
        Scr_ConstructMessageString(static_cast<int>(first), static_cast<int>(Scr_GetNumParam(kInst)) - 1, context,
                                   raw, sizeof(raw));
    else
        I_strlcpy(raw, Scr_GetString(kInst, first), sizeof(raw));
    // Cleaning comes last, so that quotes brought in by a composed message are replaced too.
    G_CleanQuotedValue(raw, out, size);
}

void Say(scr_entref_t entref, int mode)
{
    game_entity_t *player = Player(entref);
    // The control byte and at most 1,022 characters of the message.
    char message[kMessageSize];
    message[0] = kChatControl;
    Scr_ConstructMessageString(0, static_cast<int>(Scr_GetNumParam(kInst)) - 1, "Client Chat Message", message + 1,
                               sizeof(message) - 1);
    G_Say(player, nullptr, mode, message);
}

// The sound command to the player, and with g_broadcastLocalSound to the spectators watching it.
void SendLocalSound(scr_entref_t entref, int command)
{
    const game_entity_t *player = Player(entref);
    const char *text = va("%c %i", command, SND_GetAliasId(Scr_GetString(kInst, 0)));
    // Sent as ignorable, unlike the menu and value commands, which go out as reliable.
    SendTo(player, SV_CMD_CAN_IGNORE, text);
    if (!Dvar_GetBool(g_broadcastLocalSound))
        return;
    for (int i = 0; i < level.maxclients; ++i) {
        const game_client_t *client = &level.clients[i];
        if (client->sess.cs.team == TEAM_SPECTATOR && client->currentSpectatingClient == player->s.number)
            SV_SendGameCommandToClient(i, SV_CMD_CAN_IGNORE, text);
    }
}

// The first character of a string argument, or of its second for the airstrike's second string.
// A string too short to hold it gives 0, which ends the command text there.
char CharacterOfArg(unsigned int index, int position)
{
    const char *text = Scr_GetString(kInst, index);
    // Position 1 of "ab" gives 'b'; position 1 of "a" gives 0, because a length of 1 is not above
    // 1.
    return static_cast<int>(std::strlen(text)) > position ? text[position] : '\0';
}

// Airstrike and napalm share this path and differ in the kind character alone, 'a' or 'n'.
void PlayClientAirEffect(scr_entref_t entref, char kind)
{
    // Called for its check that the method runs on a player; the result is not needed, since the
    // command goes to every client.
    Player(entref);
    vec3_t origin;
    Scr_GetVector(kInst, 0, origin);
    const int first = Scr_GetInt(kInst, 1);
    const char a = CharacterOfArg(2, 0);
    const char b = CharacterOfArg(3, 1);
    const int fourth = Scr_GetInt(kInst, 4);
    const char c = CharacterOfArg(5, 0);
    const int sixth = Scr_GetInt(kInst, 6);
    // The order sent is not the order of the script arguments: kind is inserted after argument 1,
    // and the level time goes in before argument 6.
    SV_SendGameCommandToClient(-1, SV_CMD_RELIABLE,
                               va("%c %f %f %f %i %c %c %c %i %c %i %i", COMMAND_AIR_EFFECT, origin[0], origin[1],
                                  origin[2], first, kind, a, b, fourth, c, level.time, sixth));
}

// The selector radius as a fraction of the minimap, 0 to 1.
float SelectorFraction()
{
    if (Scr_GetNumParam(kInst) < 2)
        return kDefaultSelectorFraction;
    const float radius = Scr_GetFloat(kInst, 1);
    if (radius <= 0.0f)
        Scr_ParamError(kInst, 1, "Radius of location selector must be greater than zero\n");
    const float size = level.compassMapWorldSize[0];
    // A radius of 500 on a map 5,000 wide gives 0.1. Without a map size the division is
    // impossible, so the radius is scaled by 0.001 instead and 500 gives 0.5.
    const float fraction = size > 0.0f ? radius / size : radius * kSelectorScaleWithoutMinimap;
    // A radius larger than the map ends at 1, which keeps the packed radius in
    // PlayerCmd_BeginLocationSelectionOfType within its four bits.
    return std::clamp(fraction, 0.0f, 1.0f);
}

} // namespace

// Copies one character for one, so replacing never lengthens the text. size must be at least 1,
// since the terminator is written even when nothing is copied; text that does not fit is cut.
void G_CleanQuotedValue(const char *text, char *out, int size)
{
    const int limit = std::min(size, kMessageSize) - 1;
    int i = 0;
    for (; text[i] && i < limit; ++i) {
        const char c = text[i];
        // The cast matters where char is signed: byte 0x92 would then read as -110 and never equal
        // 146.
        out[i] = (c == '"' || static_cast<unsigned char>(c) == kTypographicApostrophe) ? '\'' : c;
    }
    out[i] = 0;
}

// Sends two commands, the menu itself and then a notify that carries the same menu index. The
// script gets 1, or 0 with nothing sent when the player is not fully connected.
void PlayerCmd_OpenMenu(scr_entref_t entref)
{
    const game_entity_t *player = Player(entref);
    int menuIndex = 0;
    if (!OpenMenu(player, &menuIndex, "%c %i")) {
        Scr_AddInt(kInst, 0);
        return;
    }
    const int event = G_LUIEventIndex("open_ingame_menu");
    SendTo(player, SV_CMD_RELIABLE, va("%c %d 1 %d", COMMAND_LUI_NOTIFY, event, menuIndex));
    Scr_AddInt(kInst, 1);
}

// Adds a trailing 1 to the menu command and sends no notify after it.
void PlayerCmd_OpenMenuNoMouse(scr_entref_t entref)
{
    const game_entity_t *player = Player(entref);
    int menuIndex = 0;
    Scr_AddInt(kInst, OpenMenu(player, &menuIndex, "%c %i 1") ? 1 : 0);
}

void PlayerCmd_CloseMenu(scr_entref_t entref)
{
    SendTo(Player(entref), SV_CMD_RELIABLE, va("%c", COMMAND_CLOSE_MENU));
}

void PlayerCmd_CloseInGameMenu(scr_entref_t entref)
{
    SendTo(Player(entref), SV_CMD_RELIABLE, va("%c", COMMAND_CLOSE_INGAME_MENU));
}

void PlayerCmd_SayAll(scr_entref_t entref)
{
    Say(entref, SAY_ALL);
}

void PlayerCmd_SayTeam(scr_entref_t entref)
{
    Say(entref, SAY_TEAM);
}

void PlayerCmd_PlayLocalSound(scr_entref_t entref)
{
    SendLocalSound(entref, COMMAND_PLAY_LOCAL_SOUND);
}

void PlayerCmd_StopLocalSound(scr_entref_t entref)
{
    SendLocalSound(entref, COMMAND_STOP_LOCAL_SOUND);
}

// Index 5 with the value 65 is sent as ^ 5 "65". The index comes from the template argument of
// PlayerCmd_SetClientValue.
void PlayerCmd_SendClientValue(scr_entref_t entref, int index)
{
    const game_entity_t *player = Player(entref);
    char value[kMessageSize];
    QuotedValueOfArg(0, "Client Dvar Value", value, sizeof(value));
    SendTo(player, SV_CMD_RELIABLE, va("%c %d \"%s\"", COMMAND_CLIENT_VALUE, index, value));
}

// Changes one bit in the player's client state and leaves the others as they are. Any nonzero
// second argument sets the bit, and a name missing from s_clientFlags raises a script error.
void PlayerCmd_SetClientFlag(scr_entref_t entref)
{
    const game_entity_t *player = Player(entref);
    const char *name = Scr_GetString(kInst, 0);
    const bool on = Scr_GetInt(kInst, 1) != 0;
    for (const ClientFlagName &flag : s_clientFlags) {
        if (I_stricmp(flag.name, name))
            continue;
        client_state_t *cs = G_GetClientState(player->s.number);
        if (on)
            cs->clientUIVisibilityFlags |= 1 << flag.bit;
        else
            cs->clientUIVisibilityFlags &= ~(1 << flag.bit);
        return;
    }
    Scr_Errorf(kInst, "PlayerCmd_SetClientFlag: Couldn't find a matching bit for flag name : %s ", name);
}

void PlayerCmd_SetClientProfileVar(scr_entref_t entref)
{
    const game_entity_t *player = Player(entref);
    const char *name = Scr_GetString(kInst, 0);
    char value[kMessageSize];
    QuotedValueOfArg(1, "Client Profile Value", value, sizeof(value));
    if (!GamerProfile_IsValidSettingName(name))
        Scr_Errorf(kInst, "Profile Variable %s has an invalid name", name);
    // The value alone is quoted and cleaned; the name is written bare.
    SendTo(player, SV_CMD_RELIABLE, va("%c %s \"%s\"", COMMAND_PROFILE_VALUE, name, value));
}

void PlayerCmd_SetOffhandVisible(scr_entref_t entref)
{
    const game_entity_t *player = Player(entref);
    G_GetClientState(player->s.number)->offhandWeaponVisible = Scr_GetInt(kInst, 0);
}

void PlayerCmd_BeginLocationSelectionOfType(scr_entref_t entref, int type)
{
    game_entity_t *player = Player(entref);
    const int selector = G_LocationSelectorIndex(Scr_GetString(kInst, 0));
    // Rounds the fraction to the nearest of 16 steps, 0 to 15. The default 0.15 gives 2.25, which
    // becomes 2.
    const int radius = static_cast<int>(std::floor(SelectorFraction() * 15.0f + 0.5f));
    player->client->ps.locationSelectionType = type;
    // The selector sits in the low four bits and the radius in the four above: selector 3 with
    // radius 2 gives 3 | 32 = 35. A selector index above 15 would run into the radius bits.
    player->client->ps.locationSelectionInfo = selector | (radius << 4);
}

// Clears the selector and radius but leaves locationSelectionType, which the next begin call
// overwrites.
void PlayerCmd_EndLocationSelection(scr_entref_t entref)
{
    Player(entref)->client->ps.locationSelectionInfo = 0;
}

void PlayerCmd_PlayClientAirstrike(scr_entref_t entref)
{
    PlayClientAirEffect(entref, 'a');
}

void PlayerCmd_PlayClientNapalm(scr_entref_t entref)
{
    PlayClientAirEffect(entref, 'n');
}
