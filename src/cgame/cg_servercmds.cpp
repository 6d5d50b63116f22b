/*
 * Runs the text commands a server sends to the client game. CG_ExecuteNewServerCommands walks the
 * sequence numbers not yet handled, has the command source put one command's words on the Cmd
 * argument stack, and passes it to CG_ServerCommand, which picks a handler by the first character.
 * The handlers read their words with Cmd_Argv, so they work only between that push and the
 * Cmd_PopArgs after it. Script menus outlast a single command: the open and the waiting name are
 * kept per local client, and the open, close, retry and forget functions work on both.
 * CG_MapRestart, itself reached by two commands, puts the client back to the start of a round.
 */
#include "bgame/bg_slidemove.h"
#include "client/cl_cgame_servercmds.h"
#include "cgame/cg_servercmds.h"
#include "cgame_mp/cg_compass_icons.h"
#include "cgame_mp/cg_hudelem.h"
#include "cgame_mp/cg_vehicle_hud.h"
#include "physics/phys_world.h"
#include "cgame/cg_init.h"
#include "cgame/cg_snapshot.h"
#include "cgame/cg_scripted_anim.h"
#include "cgame/cg_beam.h"
#include "cgame/cg_zbarrier.h"

#include "cgame/cg_localents.h"
#include "cgame/cg_rumble.h"
#include "cgame/cg_visionsets.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cgame/cg_camera_extra.h"
#include "cgame/cg_configstrings.h"
#include "cgame/cg_dvars.h"
#include "bgame/bg_weapon_ammo.h"
#include "bgame/bg_entity_state.h"
#include "bgame/bg_player_state.h"
#include "bgame/bg_weapon_switch.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_main.h"
#include "cgame/cg_scripts.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_spawn.h"
#include "cgame/cg_sound.h"
#include "client/cl_cgame.h"
#include "client/cl_console.h"
#include "client/cl_gamestate.h"
#include "demo/demo.h"
#include "game/g_csindex.h"
#include "DynEntity/dynent_client.h"
#include "gfx_d3d/r_cinematic.h"
#include "gfx_d3d/r_view.h"
#include "DynEntity/dynent_client_damage.h"
#include "glass/glass_client.h"
#include "live/live_eventlog.h"
#include "live/live_leaderboard.h"
#include "live/live_steam.h"
#include "ddl/livestats_client.h"
#include "clientscript/scr_main.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_native.h"
#include "clientscript/scr_vm_threads.h"
#include "qcommon/cmd.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "sound/snd_queue.h"
#include "cgame_mp/cg_offhand_mp.h"
#include "cgame_mp/cg_screen_effects_mp.h"
#include "cgame_mp/cg_weapon_widgets_mp.h"
#include "stringed/stringed_hooks.h"
#include "ui/ui_active.h"
#include "ui/ui_menus.h"
#include "universal/assertive.h"
#include "universal/info_string.h"
#include "cgame/cg_weapon_switch.h"
#include "universal/q_shared.h"

// Holds a menu whose opening failed until CG_CheckWaitingScriptMenu gets it open. An empty name
// means that nothing waits.
cg_waiting_script_menu_t cg_waitingScriptMenu[1];

namespace {

// How far back a command can still be fetched. With 300 handled and 500 the latest, the gap of 200
// is over 128, so the sequence jumps to 372 and commands 373 to 500 run.
constexpr int kServerCommandRing = 128;
// Characters in a chat line before it wraps. Colour codes and the five-character lead of a
// continued line count too, so the visible text can be shorter.
constexpr int kChatWidth = 88;
constexpr int kChatTextSize = 128;
// Covers bits 0 to 5, where the camera kinds 1, 2, 4, 8, 16 and 32 lie. A larger number from the
// server sets no bit beyond them.
constexpr uint32_t kExtraCamFlags = 0x3F;

// While this is unset, CG_ExecuteNewServerCommands still moves its sequence forward, so the
// commands it passes are lost rather than kept for later.
CG_ServerCommandSource s_serverCommandSource;
// The script menu the server last had opened, which its close command closes.
char s_openScriptMenu[MAX_LOCAL_CLIENTS][sizeof(cg_waiting_script_menu_t::name)];

void NoteOpenScriptMenu(int localClientNum, const char *name)
{
    I_strlcpy(s_openScriptMenu[localClientNum], name, sizeof(s_openScriptMenu[localClientNum]));
}

// The format must take exactly one int and end in a newline, which closes the line in the command
// buffer. The text is queued there and runs when the buffer does, not during this call.
void SendToServer(int localClientNum, const char *format, int index)
{
    char text[64];
    I_snprintf(text, sizeof(text), format, index);
    Cbuf_AddText(localClientNum, text);
}

// Argument 1 is an offset into the script menu config strings. A menu that can't open now is left
// waiting; a refused index is answered with "bad" so that the server hears of it.
void OpenScriptMenu(int localClientNum)
{
    const int index = atoi(Cmd_Argv(1));
    if (index < 0 || index >= CS_SCRIPT_MENU_COUNT) {
        Com_Printf(20, "Server tried to open a bad script menu index: %i\n", index);
        SendToServer(localClientNum, "cmd mr %i bad\n", index);
        return;
    }
    // Read whole so that a name too long for the menu record is refused, not cut.
    char name[256];
    CL_GetConfigString(CS_SCRIPT_MENUS + index, name, sizeof(name));
    // An index whose config string is empty is refused here as well, because an empty name fails
    // this check.
    if (!CG_IsSafeServerFileName(name)) {
        Com_Printf(20, "Server tried to open a non-loaded script menu index: %i\n", index);
        SendToServer(localClientNum, "cmd mr %i bad\n", index);
        return;
    }
    // A missing second argument and an empty one mean the same.
    const bool noResponse = Cmd_Argc() < 3 || !Cmd_Argv(2)[0];
    if (Menus_OpenByName(localClientNum, UI_GetContext(localClientNum), name)) {
        NoteOpenScriptMenu(localClientNum, name);
        return;
    }
    // There is room for one waiting menu. If a different one already waits, it is answered with
    // "noop" under its own index before it is overwritten; a repeat of the same name just
    // refreshes the record.
    cg_waiting_script_menu_t &waiting = cg_waitingScriptMenu[localClientNum];
    if (waiting.name[0] && std::strcmp(waiting.name, name))
        SendToServer(localClientNum, "cmd mr %i noop\n", waiting.index);
    I_strlcpy(waiting.name, name, sizeof(waiting.name));
    waiting.index = index;
    waiting.noResponse = noResponse ? 1 : 0;
}

// The scripts hear of a state change: (local client, the state's name, the state).
void StateChange(int localClientNum)
{
    // The handle is null when the client scripts do not define the callback; the command is then
    // dropped without a message.
    const char *handle = cg_scriptHandles.callbacks[CG_SCRIPT_STATECHANGE];
    if (!handle || !Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT))
        return;
    const int n = atoi(Cmd_Argv(1));
    // The state infos run from CS_STATE_INFOS to the end of the config strings, so the distance
    // between the two is the first offset that is out of range.
    if (n < 0 || n >= static_cast<int>(CG_CONFIG_STRINGS) - static_cast<int>(CS_STATE_INFOS)) {
        Com_PrintWarning(20, "Bad state change index %i from the server\n", n);
        return;
    }
    const char *stateInfo = Cmd_Argv(2);
    char info[1024];
    CL_GetConfigString(CS_STATE_INFOS + n, info, sizeof(info));
    // Both strings must pass before either is searched for a key: one comes with the command, the
    // other from the config strings.
    if (!Info_PairsFit(stateInfo) || !Info_PairsFit(info)) {
        Com_PrintWarning(20, "Malformed state change %i from the server\n", n);
        return;
    }
    char state[1024];
    // Copied out because the loop below edits the text in place.
    I_strlcpy(state, Info_ValueForKey(stateInfo, "s"), sizeof(state));
    // The server writes a space inside a state as '!', so "door!open" reaches the scripts as "door
    // open".
    for (char *c = state; *c; ++c) {
        if (*c == '!')
            *c = ' ';
    }
    char name[1024];
    I_strlcpy(name, Info_ValueForKey(info, "n"), sizeof(name));
    // Arguments are pushed in reverse, so the state goes first and the local client number last.
    Scr_AddString(SCRIPTINSTANCE_CLIENT, state);
    Scr_AddString(SCRIPTINSTANCE_CLIENT, name);
    Scr_AddInt(SCRIPTINSTANCE_CLIENT, localClientNum);
    // The count must equal the number of values pushed above. The thread handle isn't needed
    // afterwards, so it is released at once.
    Scr_FreeThread(SCRIPTINSTANCE_CLIENT, Scr_ExecThread(SCRIPTINSTANCE_CLIENT, handle, 3));
}

// The open script menu closes, and so does one still waiting to open.
void CloseScriptMenu(int localClientNum)
{
    UiContext *dc = UI_GetContext(localClientNum);
    char *open = s_openScriptMenu[localClientNum];
    if (open[0])
        Menus_CloseByName(localClientNum, dc, open);
    open[0] = 0;
    const cg_waiting_script_menu_t &waiting = cg_waitingScriptMenu[localClientNum];
    if (waiting.name[0])
        Menus_CloseByName(localClientNum, dc, waiting.name);
    // Has to come last: waiting refers to the record this empties, and the close above still reads
    // its name.
    CG_ClearWaitingScriptMenu(localClientNum);
}

// Localizes argument 1 as the given kind of message, then shows it in the chat area and prints it
// to the console.
void ChatCommand(int localClientNum, const char *messageType)
{
    char text[kChatTextSize + 1];
    SEH_LocalizeTextMessage(localClientNum, Cmd_Argv(1), messageType, text, sizeof(text),
                            CG_HudElemGetBindingForDirective);
    char *out = text;
    // Drops characters of value 25 within the same buffer. The write position can't overtake the
    // read position, so nothing unread is overwritten.
    for (const char *in = text; *in; ++in) {
        if (*in != 25)
            *out++ = *in;
    }
    *out = 0;
    CG_AddToTeamChat(localClientNum, text);
    Com_Printf(0, "%s\n", text);
}

// Client dvars the server may set, by number; null marks a number with no dvar.
const char *const s_clientDvarNames[] = {
    "aim_lockon_pitch_strength", "ammoCounterHide", nullptr, "compass", "cg_drawTalk", "cg_fov", "ui_hud_hardcore",
    "player_sprintTime", "miniscoreboardhide", "scr_numLives", "playerPushAmount", nullptr, nullptr, "cg_thirdPerson",
    "cg_thirdPersonAngle"};

// Argument 1 picks the target and argument 2 is its value: 5 sets cg_fov, for example. Numbers 2
// and 12 are not dvars but texts kept in cgameGlob, so they are handled before the table is looked
// at.
void SetClientDvar(CgameGlobals *cgameGlob)
{
    char numberText[128];
    I_strlcpy(numberText, Cmd_Argv(1), sizeof(numberText));
    const int number = atoi(numberText);
    const char *value = Cmd_Argv(2);
    if (number == 2) {
        I_strlcpy(cgameGlob->clientDvarText, value, sizeof(cgameGlob->clientDvarText));
        return;
    }
    if (number == 12) {
        I_strlcpy(cgameGlob->clientDvarShortText, value, sizeof(cgameGlob->clientDvarShortText));
        return;
    }
    const int count = static_cast<int>(sizeof(s_clientDvarNames) / sizeof(s_clientDvarNames[0]));
    // Besides numbers outside the table this refuses 11, which has a null entry and no handling of
    // its own above.
    if (number < 0 || number >= count || !s_clientDvarNames[number]) {
        Com_PrintError(25, "Attempted to set unknown dvar on client.\n");
        return;
    }
    Dvar_SetFromStringByNameFromSource(s_clientDvarNames[number], value, DVAR_SOURCE_EXTERNAL, 0);
}

// Stops at the first bad number and leaves the rest of out unwritten, so callers must not use out
// after a false. They read into a local array and copy it on success.
bool ReadFloats(int firstArg, int count, float *out)
{
    for (int i = 0; i < count; ++i) {
        out[i] = static_cast<float>(atof(Cmd_Argv(firstArg + i)));
        // atof accepts texts such as "nan" and "inf", which would otherwise spread through
        // positions and angles.
        if (!std::isfinite(out[i]))
            return false;
    }
    return true;
}

// An entity number the extra camera follows. The command runs while its snapshot's entities are
// still being taken, so whether the entity is there is asked when the camera is drawn.
bool ReadCameraEntity(int *out)
{
    const int entity = atoi(Cmd_Argv(2));
    // On failure out is left alone, so the camera keeps the entity number it had.
    if (entity < 0 || entity >= CG_MAX_ENTITIES)
        return false;
    *out = entity;
    return true;
}

// Argument 1 is both the kind of change and the flag bit it sets. A camera is built up over
// several commands, so a kind changes its own part and then clears the flags of the sources it
// replaces.
void ScriptExtraCam(CgameGlobals *cgameGlob)
{
    cg_scr_cam_t &cam = cgameGlob->scrCam;
    const int kind = atoi(Cmd_Argv(1));
    bool ok = true;
    // The bit is set before the arguments are checked. If they turn out bad, the end of the
    // function clears the active flag instead of undoing this bit.
    cam.flags |= static_cast<uint32_t>(kind) & kExtraCamFlags;
    switch (kind) {
    // Turns the camera off but leaves its position, look target and other flags in place.
    case 0:
        cam.flags &= ~CG_SCRCAM_ACTIVE;
        return;
    // Arguments 2 to 4 are the origin and 5 to 7 the angles. A fixed position replaces a followed
    // entity.
    case 2: {
        float values[6];
        ok = ReadFloats(2, 6, values);
        if (ok) {
            std::memcpy(cam.origin, values, sizeof(cam.origin));
            std::memcpy(cam.angles, values + 3, sizeof(cam.angles));
            cam.flags &= ~CG_SCRCAM_ENTITY;
        }
        break;
    }
    // A followed entity replaces the fixed position, the reverse of kind 2.
    case 4:
        ok = ReadCameraEntity(&cam.posEntityNum);
        if (ok)
            cam.flags &= ~CG_SCRCAM_FIXED;
        break;
    // Looking at a point, looking at an entity and taking the entity's angles exclude one another;
    // kinds 8, 16 and 32 each clear the other two.
    case 8: {
        float point[3];
        ok = ReadFloats(2, 3, point);
        if (ok) {
            std::memcpy(cam.lookAtPoint, point, sizeof(cam.lookAtPoint));
            cam.flags &= ~(CG_SCRCAM_LOOK_ENTITY | CG_SCRCAM_ENTITY_ANGLES);
        }
        break;
    }
    case 16:
        ok = ReadCameraEntity(&cam.lookAtEntityNum);
        if (ok)
            cam.flags &= ~(CG_SCRCAM_LOOK_POINT | CG_SCRCAM_ENTITY_ANGLES);
        break;
    case 32:
        cam.flags &= ~(CG_SCRCAM_LOOK_POINT | CG_SCRCAM_LOOK_ENTITY);
        break;
    // Kind 1 ends here: it has no arguments to read, and setting its bit above was its whole
    // effect.
    default:
        break;
    }
    if (!ok) {
        Com_PrintWarning(25, "Bad extra camera command from the server: kind %i\n", kind);
        // A camera with a bad argument is switched off rather than drawn from a mix of old and new
        // values.
        cam.flags &= ~CG_SCRCAM_ACTIVE;
    }
}

// A positive count starts now and has no end of its own. It lasts until a count of 0 or less sets
// the end time to the current time.
void HitCount(CgameGlobals *cgameGlob)
{
    const int count = atoi(Cmd_Argv(1));
    if (count <= 0) {
        cgameGlob->hitCount.endTime = cgameGlob->time;
        return;
    }
    cgameGlob->hitCount = {count, cgameGlob->time, INT_MAX};
}

void LocalSoundArgCount(int localClientNum, bool stop)
{
    if (stop) {
        Com_PrintError(25, "ERROR: LocalSoundStop(), should be called with 2 arguments.\n");
        return;
    }
    Com_PrintError(25, "ERROR: LocalSound() called with %i args (should be 2)\n", Cmd_Argc());
    CL_PrintServerCommands(localClientNum);
}

void LocalSound(int localClientNum, const CgameGlobals *cgameGlob, bool stop)
{
    // Cmd_Argc counts the command word too, so 2 means the command and one alias.
    if (Cmd_Argc() != 2) {
        LocalSoundArgCount(localClientNum, stop);
        return;
    }
    // The sound belongs to the player in the snapshot, whose number need not equal localClientNum.
    // nextSnap must be set, which CG_ExecuteNewServerCommands asserts before it runs commands.
    const int player = cgameGlob->nextSnap->ps.clientNum;
    if (player < 0 || player >= CG_MAX_CLIENTS)
        return;
    // Read as a signed number and then converted, so an alias with its top bit set has to arrive
    // negative: -1 becomes 4294967295.
    const uint32_t alias = static_cast<uint32_t>(atoi(Cmd_Argv(1)));
    if (stop)
        CG_StopSoundAlias(localClientNum, player, alias);
    else
        CG_PlaySoundAlias(localClientNum, player, nullptr, false, 0, 1.0f, alias);
}

// The scripts turn an exploder on (a positive number) or off.
void Exploder(int localClientNum)
{
    const char *activate = cg_scriptHandles.callbacks[CG_SCRIPT_ACTIVATE_EXPLODER];
    const char *deactivate = cg_scriptHandles.callbacks[CG_SCRIPT_DEACTIVATE_EXPLODER];
    // Limited to the primary local client so that split-screen players don't trigger the exploder
    // twice. Both callbacks must exist, even though one command uses just one of them.
    if (!Com_LocalClient_IsPrimary(localClientNum) || !activate || !deactivate ||
        !Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT))
        return;
    const int number = atoi(Cmd_Argv(1));
    // The scripts get the number without its sign: 12 activates exploder 12 and -12 deactivates
    // it. INT_MIN has no positive counterpart in an int, so it becomes INT_MAX; 0 goes to the
    // deactivate callback as 0.
    Scr_AddInt(SCRIPTINSTANCE_CLIENT, number > 0 ? number : (number == INT_MIN ? INT_MAX : -number));
    Scr_FreeThread(SCRIPTINSTANCE_CLIENT, Scr_ExecThread(SCRIPTINSTANCE_CLIENT, number > 0 ? activate : deactivate, 1));
}

// A float argument; a text that is no finite number counts as 0.
float ArgFloat(int arg)
{
    const float value = static_cast<float>(atof(Cmd_Argv(arg)));
    return std::isfinite(value) ? value : 0.0f;
}

int NonNegativeInt(int arg)
{
    const int value = atoi(Cmd_Argv(arg));
    return value < 0 ? 0 : value;
}

float NonNegativeFloat(int arg)
{
    const float value = ArgFloat(arg);
    return value < 0.0f ? 0.0f : value;
}

void ScreenBlur(int localClientNum)
{
    const int time = NonNegativeInt(1);
    const float blur = NonNegativeFloat(2);
    // Clearing needs both values to be 0. A blur of 0 with a time above 0 is still passed on with
    // its time.
    if (!time && blur <= 0.0f) {
        CG_ClearScreenBlur(localClientNum);
        return;
    }
    CG_SetScreenBlur(localClientNum, time, blur, atoi(Cmd_Argv(3)), atoi(Cmd_Argv(4)));
}

// A message of the server, localized as the given kind, for the game-message areas. Printed
// messages take the HUD's directive lookups, within the handler's own buffer.
void LocalizedMessage(int localClientNum, const char *messageType, char *text, size_t size)
{
    SEH_LocalizeTextMessage(localClientNum, Cmd_Argv(1), messageType, text, static_cast<int>(size),
                            CG_HudElemGetBindingForDirective);
}

void GameMessage(int localClientNum)
{
    char text[1024];
    LocalizedMessage(localClientNum, "game message", text, sizeof(text));
    CG_GameMessage(localClientNum, text);
}

void BoldGameMessage(int localClientNum, const char *messageType, int flags)
{
    char text[1024];
    LocalizedMessage(localClientNum, messageType, text, sizeof(text));
    CG_BoldGameMessage(localClientNum, text, flags);
}

// A game message that may also count towards the local user's tracker.
void TrackedGameMessage(int localClientNum)
{
    // The mark is compared without regard to case. In modes other than public and league matches
    // nothing is counted.
    if (!I_stricmp(Cmd_Argv(2), "TO")) {
        if (Com_GameMode_IsMode(GAMEMODE_PUBLIC_MATCH))
            LiveTracker_UpdateLocalUser(89, 1);
        else if (Com_GameMode_IsMode(GAMEMODE_LEAGUE_MATCH))
            LiveTracker_UpdateLocalUser(90, 1);
    }
    // The message is shown whether or not it was counted.
    GameMessage(localClientNum);
}

// A dynent the server destroyed breaks on the client: id, draw type, hit position, hit direction.
void DynEntBreak(int localClientNum)
{
    float values[6];
    // One number that isn't finite drops the whole break. The first three values are the position,
    // the last three the direction.
    if (!ReadFloats(3, 6, values)) {
        Com_PrintWarning(25, "Bad dynamic entity break from the server\n");
        return;
    }
    DynEntCl_BreakIntoPieces(localClientNum, atoi(Cmd_Argv(1)), atoi(Cmd_Argv(2)), values, values + 3);
}

// One character of an argument, given to the scripts as a text.
void AddCharArg(int arg)
{
    // An empty argument gives an empty string, since its first character is already the
    // terminator.
    const char text[2] = {Cmd_Argv(arg)[0], 0};
    Scr_AddString(SCRIPTINSTANCE_CLIENT, text);
}

void AirSupport(int localClientNum)
{
    const char *handle = cg_scriptHandles.callbacks[CG_SCRIPT_AIRSUPPORT];
    if (!handle || !Scr_IsSystemRunning(SCRIPTINSTANCE_CLIENT))
        return;
    // Pushed last argument first.
    Scr_AddInt(SCRIPTINSTANCE_CLIENT, atoi(Cmd_Argv(11)));
    Scr_AddInt(SCRIPTINSTANCE_CLIENT, atoi(Cmd_Argv(10)));
    AddCharArg(9);
    Scr_AddInt(SCRIPTINSTANCE_CLIENT, atoi(Cmd_Argv(8)));
    // Arguments 6 and 7, and also 4 and 5, are swapped against the command. The script receives
    // the local client, then arguments 1, 2, 3, 5, 4, 7, 6, 8, 9, 10 and 11. Reordering these
    // pushes changes what the script callback gets.
    AddCharArg(6);
    AddCharArg(7);
    Scr_AddInt(SCRIPTINSTANCE_CLIENT, atoi(Cmd_Argv(4)));
    AddCharArg(5);
    Scr_AddFloat(SCRIPTINSTANCE_CLIENT, ArgFloat(3));
    Scr_AddFloat(SCRIPTINSTANCE_CLIENT, ArgFloat(2));
    Scr_AddFloat(SCRIPTINSTANCE_CLIENT, ArgFloat(1));
    Scr_AddInt(SCRIPTINSTANCE_CLIENT, localClientNum);
    Scr_FreeThread(SCRIPTINSTANCE_CLIENT, Scr_ExecThread(SCRIPTINSTANCE_CLIENT, handle, 12));
}

// A time of 0 or less stops the effect: "W 3000" starts burning with 3000, "W 0" ends it.
void TimedEffect(int localClientNum, void (*start)(int, int), void (*stop)(int))
{
    const int ms = atoi(Cmd_Argv(1));
    if (ms <= 0)
        stop(localClientNum);
    else
        start(localClientNum, ms);
}

// A weapon number of the server: a known weapon, or none to clear; false for anything else.
bool ArgWeapon(Weapon *weapon)
{
    *weapon = Weapon{static_cast<uint32_t>(atoi(Cmd_Argv(1)))};
    // The weapon is written before it is checked, so after a false it holds the refused number and
    // must not be used.
    return BG_IsKnownWeaponOrNone(*weapon);
}

void OffhandWeapon(int localClientNum)
{
    Weapon weapon;
    if (!ArgWeapon(&weapon)) {
        Com_PrintWarning(25, "Bad off-hand weapon %s from the server\n", Cmd_Argv(1));
        return;
    }
    // Index 0, no weapon, clears the selection and is tested first, so no definition is looked up
    // for it. A known weapon without an off-hand class is ignored.
    if (!BG_GetWeaponIndex(weapon) || BG_GetWeaponDef(weapon)->offhandClass)
        CG_SetOffhandSelection(localClientNum, weapon);
}

void WeaponNotice(int localClientNum, const CgameGlobals *cgameGlob)
{
    Weapon weapon;
    // The weapon must be one the player in the next snapshot holds; otherwise the command has no
    // effect and prints nothing.
    if (ArgWeapon(&weapon) && BG_PlayerHasWeapon(&cgameGlob->nextSnap->ps, weapon)) {
        // The notice is the switch to the weapon.
        CG_SelectWeaponForState(localClientNum, &cgameGlob->nextSnap->ps, weapon);
    }
}

void CompareStats(int localClientNum)
{
    LiveStats_CompareStatsVsStableBuffer(localClientNum, 1);
    LiveStorage_WriteStatsIfNeeded(localClientNum);
}

void UploadStats(int localClientNum)
{
    if (!LiveLeaderboard_UploadStats(localClientNum))
        Com_PrintError(31, "there was an error uploading player stats for local client on %i Nimbrel Leaderboard\n",
                       localClientNum);
    // Runs even when the upload failed, so the comparison and the write of the stats don't depend
    // on the leaderboard.
    CompareStats(localClientNum);
}

void StatsChanged(int localClientNum)
{
    const dvar_t *caching = CG_FindDvar("live_statscaching");
    // Without the dvar the uncached path is taken. Both calls take argument 2 before argument 1,
    // the reverse of the command.
    if (caching && Dvar_GetBool(caching))
        LiveStats_HandleStatsChangedCached(localClientNum, Cmd_Argv(2), atoi(Cmd_Argv(1)));
    else
        LiveStats_HandleStatsChanged(localClientNum, Cmd_Argv(2), atoi(Cmd_Argv(1)));
}

void VisionSet(int localClientNum)
{
    const char *name = Cmd_Argv(1);
    if (!CG_IsSafeServerFileName(name)) {
        Com_PrintWarning(25, "Bad vision set name from the server\n");
        return;
    }
    CG_SetVisionSet(localClientNum, 1, 2, name, atoi(Cmd_Argv(2)));
}

void PrintUnknown()
{
    Com_Printf(25, "Unknown client game command: %s\n", Cmd_Argv(0));
    const int argc = Cmd_Argc();
    if (argc <= 1)
        return;
    Com_Printf(25, "Arguments(%i):", argc - 1);
    for (int i = 1; i < argc; ++i)
        Com_Printf(25, " %s", Cmd_Argv(i));
    Com_Printf(25, "\n");
}

} // namespace

// The source returns true after pushing one set of arguments, which CG_ExecuteNewServerCommands
// pops again. When it returns false it must leave the argument stack as it was, or the nesting
// assert there fails.
void CG_SetServerCommandSource(CG_ServerCommandSource source)
{
    s_serverCommandSource = source;
}

void CG_ClearWaitingScriptMenu(int localClientNum)
{
    cg_waitingScriptMenu[localClientNum] = cg_waiting_script_menu_t{};
}

// Drops both records without closing a menu, unlike CloseScriptMenu.
void CG_ForgetScriptMenus(int localClientNum)
{
    s_openScriptMenu[localClientNum][0] = 0;
    CG_ClearWaitingScriptMenu(localClientNum);
}

void CG_CheckWaitingScriptMenu(int localClientNum)
{
    cg_waiting_script_menu_t &waiting = cg_waitingScriptMenu[localClientNum];
    // A menu that still can't open stays in the record, so a later call tries it again.
    if (waiting.name[0] && Menus_OpenByName(localClientNum, UI_GetContext(localClientNum), waiting.name)) {
        // The name lives in the waiting record, so it must be noted before the record is cleared.
        NoteOpenScriptMenu(localClientNum, waiting.name);
        CG_ClearWaitingScriptMenu(localClientNum);
    }
}

void CG_SetTeamScore(int team, int score, int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    // The team number comes from the server and indexes teamScores directly, hence the check.
    if (team < 0 || team >= CG_TEAM_COUNT) {
        Com_PrintWarning(20, "CG_SetTeamScore: bad team %i from the server\n", team);
        return;
    }
    cgameGlob->teamScores[team] = score;
}

// Brings the HUD menus of one kind into view and records when that happened. Kind 2 has no menus
// and is refused; kind 5 is handled as kind 1.
void CG_MenuShowNotify(int localClientNum, int kind)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob || kind < 0 || kind >= CG_MENU_NOTIFY_KINDS || kind == 2)
        return;
    // The weapon-info groups share one time.
    const int slot = kind == 5 ? 1 : kind;
    // Repeats at the same client time are ignored, so several requests in one frame show the group
    // once.
    if (cgameGlob->time <= cgameGlob->menuNotifyTime[slot])
        return;
    cgameGlob->menuNotifyTime[slot] = cgameGlob->time;
    if (slot == 1)
        CG_NoteWeaponInfoShown(localClientNum, cgameGlob->time);
    // Indexed by slot. Unfilled places are null, which the loop skips; rows 2 and 5 are empty
    // because those kinds can't reach the table.
    static const char *const groups[CG_MENU_NOTIFY_KINDS][3] = {
        {"Health"}, {"weaponinfo", "weaponinfo_lowdef"}, {}, {"Compass"}, {"stance"}, {},
        {"objectiveinfo"}, {"sprintMeter"}, {"RCBombHints"}};
    for (const char *group : groups[slot]) {
        if (group)
            Menus_ShowByName(UI_GetContext(localClientNum), group);
    }
    // The off-hand info keeps its own shown time (under kind 5), which its fade reads.
    if (slot == 1 && cgameGlob->time > cgameGlob->menuNotifyTime[5]) {
        cgameGlob->menuNotifyTime[5] = cgameGlob->time;
        Menus_ShowByName(UI_GetContext(localClientNum), "offhandinfo");
    }
}

void CG_AddToTeamChat(int localClientNum, const char *text)
{
    CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgs || !cgameGlob)
        return;
    const int height = cg_chatHeight ? Dvar_GetInt(cg_chatHeight) : 0;
    const int chatTime = cg_chatTime ? Dvar_GetInt(cg_chatTime) : 0;
    // A height above CG_CHAT_LINES would index past the stored lines, so it turns chat off just as
    // a missing or zero dvar does. Both positions restart at 0.
    if (height <= 0 || chatTime <= 0 || height > CG_CHAT_LINES) {
        cgs->teamChatPos = 0;
        cgs->teamLastChatPos = 0;
        return;
    }
    // Stamps the row with the current time before moving on; afterwards teamChatPos already names
    // the next row. Empty text still uses up one line this way.
    auto finishLine = [&](char *end) {
        *end = 0;
        cgs->teamChatMsgTimes[cgs->teamChatPos % height] = cgameGlob->time;
        ++cgs->teamChatPos;
    };
    char colour = '7';
    char *line = cgs->teamChatMsgs[cgs->teamChatPos % height];
    char *p = line;
    int len = 0;
    char *lastSpace = nullptr;
    const char *afterSpace = nullptr;
    const char *str = text;
    while (*str) {
        // With 100 characters and no space, the first line takes 88 and the next holds the
        // five-character lead and the remaining 12.
        if (len >= kChatWidth) {
            // Goes back to the last space, which is dropped, and copies the word after it again on
            // the next line. A word with no space before it on this line is cut at the width.
            if (lastSpace) {
                p = lastSpace;
                str = afterSpace;
            }
            finishLine(p);
            line = cgs->teamChatMsgs[cgs->teamChatPos % height];
            p = line;
            *p++ = ' ';
            *p++ = ' ';
            *p++ = ' ';
            *p++ = '^';
            *p++ = colour;
            // The lead is three spaces and a colour code, since a new line would otherwise lose
            // the colour in force.
            len = 5;
            // The old pointer lies in the finished line. Kept, it would send the next wrap back
            // into that line.
            lastSpace = nullptr;
            continue;
        }
        // Both characters of a colour code are copied together so that a wrap can't split them.
        // Starting at 87 this brings a line to 89 characters, so a row needs 90 bytes with its
        // terminator.
        if (str[0] == '^' && str[1] >= '0' && str[1] <= '9') {
            colour = str[1];
            *p++ = *str++;
            *p++ = *str++;
            len += 2;
            continue;
        }
        if (*str == ' ') {
            lastSpace = p;
            afterSpace = str + 1;
        }
        *p++ = *str++;
        ++len;
    }
    finishLine(p);
    // Keeps the older position at most one full height behind: with a height of 4, a position of
    // 10 and an old one of 3, it moves up to 6.
    if (cgs->teamChatPos - cgs->teamLastChatPos > height)
        cgs->teamLastChatPos = cgs->teamChatPos - height;
}

// Expects the command's words on the argument stack and leaves popping them to the caller. Only
// the first character of the command word is looked at.
void CG_ServerCommand(int localClientNum)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgameGlob)
        return;
    const char *cmd = Cmd_Argv(0);
    switch (cmd[0]) {
    case 0:
        return;
    case '+':
        // The dvar hides this general chat; team chat under 'j' is shown regardless.
        if (!cg_teamChatsOnly || !Dvar_GetBool(cg_teamChatsOnly))
            ChatCommand(localClientNum, "chat message");
        return;
    case 'j':
        ChatCommand(localClientNum, "team chat message");
        return;
    case '0':
        StateChange(localClientNum);
        return;
    case '2':
        CG_ConfigStringModified(localClientNum);
        return;
    case '?':
        CG_MenuShowNotify(localClientNum, atoi(Cmd_Argv(1)));
        return;
    case 'B':
    case 'C':
        LocalSound(localClientNum, cgameGlob, cmd[0] == 'C');
        return;
    // 'J' also closes the menus and resets the scores and the client order, while 'U' keeps them.
    case 'J':
        CG_MapRestart(localClientNum, false);
        return;
    case 'U':
        CG_MapRestart(localClientNum, true);
        return;
    case ':':
        Exploder(localClientNum);
        return;
    case 's':
        CG_ResetFovToDefault(localClientNum);
        return;
    case 'M':
        CloseScriptMenu(localClientNum);
        return;
    case 'N':
        OpenScriptMenu(localClientNum);
        return;
    case 'X':
        ScriptExtraCam(cgameGlob);
        return;
    case '^':
        SetClientDvar(cgameGlob);
        return;
    // Accepted without effect, so that it isn't reported as an unknown command.
    case 'c':
        return;
    case '#':
        Live_UnlockAchievement(Cmd_Argv(1));
        return;
    case '(':
        ScreenBlur(localClientNum);
        return;
    case ')':
        // The flags are optional and count as 0 when the command has no second argument.
        BoldGameMessage(localClientNum, "announcement message", Cmd_Argc() > 2 ? atoi(Cmd_Argv(2)) : 0);
        return;
    case '7':
        DynEntBreak(localClientNum);
        return;
    case ';':
        GameMessage(localClientNum);
        return;
    case '<':
        BoldGameMessage(localClientNum, "bold game message", 0);
        return;
    case '@':
        UI_SetActiveMenu(localClientNum, UIMENU_NONE);
        return;
    case 'O':
        TrackedGameMessage(localClientNum);
        return;
    case 'V':
        AirSupport(localClientNum);
        return;
    case 'W':
        TimedEffect(localClientNum, CG_StartBurning, CG_StopBurning);
        return;
    case 'Y':
        TimedEffect(localClientNum, CG_StartElectrified, CG_StopElectrified);
        return;
    case '\\':
        OffhandWeapon(localClientNum);
        return;
    case '_':
        LiveLeaderboard_SetLeagueResult(localClientNum, atoi(Cmd_Argv(1)), atoi(Cmd_Argv(2)));
        return;
    case 'd':
        // A fading blur: it starts at the value and fades out over the time.
        CG_SetScreenBlurFlash(localClientNum, NonNegativeInt(1), NonNegativeFloat(2));
        return;
    case 'e':
        StatsChanged(localClientNum);
        return;
    case 'f':
        LiveStats_SetCheckSumFromServer(Cmd_Argv(1));
        return;
    case 'h':
        WeaponNotice(localClientNum, cgameGlob);
        return;
    case 'm':
        UploadStats(localClientNum);
        return;
    case 'n':
        CompareStats(localClientNum);
        return;
    case 'o':
        VisionSet(localClientNum);
        return;
    case 'r':
        CG_SetWorldFogScriptId(atoi(Cmd_Argv(1)));
        return;
    case 'i':
        CG_SetTeamScore(atoi(Cmd_Argv(1)), atoi(Cmd_Argv(2)), localClientNum);
        return;
    case 'p':
        HitCount(cgameGlob);
        return;
    default:
        PrintUnknown();
        return;
    }
}

// Resets the client for a new round on the same map. Old state goes first and the scripts start
// again near the end, so their callbacks meet a cleared client.
void CG_MapRestart(int localClientNum, bool keepMenus)
{
    CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    if (!cgameGlob || !cgs)
        return;
    // The movement of the last round keeps no collision context into the new one.
    GjkCollision_ClearLocalClient(localClientNum);
    if (cg_showmiss && Dvar_GetInt(cg_showmiss))
        Com_Printf(25, "CG_MapRestart\n");
    cgameGlob->scrCam = cg_scr_cam_t{};
    CG_InitScriptExtraCams(localClientNum);
    // The HUD keeps its state in cgameGlob; what of it lasts one map is cleared below.
    CG_ReleaseEntity(localClientNum, &cgameGlob->predictedPlayerEntity, true);
    // A film restarting its map: the effects of the old timeline go.
    if (Demo_IsPlaying())
        CG_ClearSnapshotEffects(localClientNum);
    cgs->configString12 = 0;
    cgameGlob->mapRestart = 1;
    SND_GameReset();
    CG_ResetSounds();
    CG_InitLocalEntities(localClientNum);
    // The map's dynents start again and its broken glass goes; the vision sets of the map apply
    // again (the film's own naked sets stay during playback).
    DynEntCl_InitEntities(localClientNum);
    // The glass and the physics world are shared by the local clients, so the primary one resets
    // them once.
    if (Com_LocalClient_IsPrimary(localClientNum)) {
        GlassCl_Reset();
        // The physics world the client's start made starts again with the round.
        if (Phys_IsInited())
            Phys_Init();
    }
    // The server marks the new round's HUD targets afresh; the scripts hide cells afresh too.
    CG_ClearTargets(localClientNum);
    // The compass forgets the last round's players, vehicles, strikes and deaths.
    CG_CompassClearIcons();
    R_ResetSceneScriptState();
    // The server does not send the cull distance again when the new round's scripts set the same
    // value, so the one it holds stays.
    CG_ParseConfigString7();
    if (!Demo_IsPlaying()) {
        CG_VisionSetConfigStringModified(localClientNum, CS_VISION_NAKED);
        CG_VisionSetConfigStringModified(localClientNum, CS_VISION_NAKED + 1);
    }
    CG_VisionSetConfigStringModified(localClientNum, CS_VISION_LAST_STAND);
    CG_ClearZBarriers();
    CG_FreeAllBeamEffects(localClientNum);
    CG_SetThirdPerson(localClientNum, false);
    CL_SetStance(localClientNum, 0);
    if (!keepMenus) {
        // Besides the open script menu this forgets a waiting one, which could otherwise open in
        // the new round.
        CloseScriptMenu(localClientNum);
        Menus_CloseAll(localClientNum, UI_GetContext(localClientNum));
        // CG_MAX_CLIENTS is one past the last client number, so it marks a place in the order as
        // empty.
        for (int32_t &client : cgameGlob->sortedClients)
            client = CG_MAX_CLIENTS;
        std::memset(cgameGlob->teamScores, 0, sizeof(cgameGlob->teamScores));
        std::memset(cgameGlob->teamClientBits, 0, sizeof(cgameGlob->teamClientBits));
    }
    cgameGlob->clientDvarText[0] = 0;
    CG_StopAllRumbles(localClientNum);
    if (Com_LocalClient_IsPrimary(localClientNum)) {
        // A movie the last round's scripts started ends with it.
        R_Cinematic_StopPlayback(CINEMATIC_ID_INVALID, true);
        // Must come before the callbacks below, which are meant for the restarted scripts rather
        // than those of the last round.
        CG_RestartClientScripts(localClientNum);
        CG_RunClientCallback(localClientNum, CG_SCRIPT_MAPRESTART, false);
    } else {
        CG_ResetClientEntities(localClientNum, true);
    }
    // Runs for secondary local clients too, while the map restart callback runs for the primary
    // one.
    CG_RunClientCallback(localClientNum, CG_SCRIPT_LOCALCLIENTCONNECT, true);
    CG_InitLinkAnchorEnts(localClientNum);
    CG_ResetViewParams(cgameGlob);
    CG_ClearScreenBlur(localClientNum);
}

// Runs the commands after the last one handled, up to and including latestSequence. If that one is
// already handled, nothing runs.
void CG_ExecuteNewServerCommands(int localClientNum, int latestSequence)
{
    CgameStatic *cgs = CG_GetLocalClientStatics(localClientNum);
    const CgameGlobals *cgameGlob = CG_GetLocalClientGlobals(localClientNum);
    if (!cgs || !cgameGlob)
        return;
    ASSERT((cgameGlob->nextSnap));
    // Remembered so that the assert in the loop can catch a command that leaves the argument stack
    // deeper or shallower than it found it.
    const int nesting = Cmd_GetThreadArgs()->nesting;
    // Older commands are gone from the client's ring.
    if (latestSequence - cgs->serverCommandSequence > kServerCommandRing)
        cgs->serverCommandSequence = latestSequence - kServerCommandRing;
    while (cgs->serverCommandSequence < latestSequence) {
        // Moved on before the command is fetched, so a command that can't be fetched is skipped
        // and not tried again.
        ++cgs->serverCommandSequence;
        if (s_serverCommandSource && s_serverCommandSource(localClientNum, cgs->serverCommandSequence)) {
            CG_ServerCommand(localClientNum);
            // Comes after the handler because the handler's Cmd_Argv texts belong to the arguments
            // removed here.
            Cmd_PopArgs();
        }
        ASSERT_MSG((nesting == Cmd_GetThreadArgs()->nesting), "(nesting == Cmd_Args()->nesting)");
    }
}

void CG_GameMessage(int localClientNum, const char *text)
{
    // A width of 0 is passed when the dvar doesn't exist.
    Con_PrintText(localClientNum, CON_CHANNEL_GAMENOTIFY, text, 0, cg_gameMessageWidth ? Dvar_GetInt(cg_gameMessageWidth) : 0,
                  0);
}

void CG_BoldGameMessage(int localClientNum, const char *text, int flags)
{
    Con_PrintText(localClientNum, CON_CHANNEL_BOLDGAME, text, 0,
                  cg_gameBoldMessageWidth ? Dvar_GetInt(cg_gameBoldMessageWidth) : 0, static_cast<uint32_t>(flags));
}
