/*
 * Runs the text commands that clients send, from chat and following to menu responses, votes and
 * cheats. G_ClientCommand searches the chat table first and then, unless the player is out of
 * play, the table of the other commands; a name in neither gets a reply. A table entry pairs a
 * handler with a gate that is tested before the handler runs. Handlers read their arguments from
 * the server's current tokenised command, so they must run while that command is still in place.
 * Answers go back as reliable game commands that open with a character for their kind.
 */
#include "game/g_cmds.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bgame/bg_clientfields.h"
#include "bgame/bg_pmove.h"
#include "bgame/bg_state.h"
#include "game/actor_cmd.h"
#include "game/g_cmds_cheats.h"
#include "game/g_cmds_vote.h"
#include "game/g_csindex.h"
#include "game/g_log.h"
#include "game/g_main.h"
#include "game/g_scr_callbacks.h"
#include "game/g_scr_const.h"
#include "game/g_scr_player_spawn.h"
#include "game/g_client.h"
#include "game/g_local.h"
#include "game/g_scr_levelflow.h"
#include "game/g_spawn.h"
#include "game/g_spawnsystem_telemetry.h"
#include "game/g_utils.h"
#include "qcommon/cmd.h"
#include "qcommon/com_dvars.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/com_utils.h"
#include "qcommon/dvar.h"
#include "qcommon/dvar_table.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "server/sv_init.h"
#include "server/sv_snapshot_archive.h"
#include "server/sv_world.h"
#include "turret/turret.h"
#include "clientscript/scr_stringlist.h"
#include "qcommon/com_error.h"
#include "universal/com_vector.h"
#include "universal/info_string.h"
#include "universal/q_shared.h"

namespace {

enum : int {
    GAME_COMMAND_REPLY = 'O',
    GAME_COMMAND_SAY_ALL = '+',
    GAME_COMMAND_SAY_TEAM = 'j',
    SAY_NAME_SIZE = 64,
    SAY_TEXT_SIZE = 128,
    VOTE_ARG_SIZE = 256,
    SCRIPT_MENU_COUNT = 32,
    // FOLLOWING is tested on the spectator's own player state, FOLLOWABLE on the archived state of
    // the player to be followed.
    OTHER_FLAG_FOLLOWING = 0x2,
    OTHER_FLAG_FOLLOWABLE = 0x4,
    GAME_MODE_OUT_OF_PLAY = PM_FROZEN,
    SOUND_ENTITY_COUNT = 1024,
    SOUND_LENGTH_MAX_DEFAULT = 120000,
    FOLLOW_TRACE_MASK = 0x810011,
};

constexpr float FOLLOW_STEP_BACK = 40.0f;
constexpr float FOLLOW_STEP_UP = 10.0f;
constexpr float FOLLOW_BOX = 8.0f;
constexpr float FOLLOW_YAW_TURN = 15.0f;

// One buffer shared by all calls of G_ConcatArgs: the next call overwrites the text the last one
// returned.
char s_concatArgs[CONCAT_ARGS_SIZE];
// Null until G_RegisterClientCommandDvars has run, which must happen before a client's sound
// length is handled.
const dvar_t *g_maxSoundLength;

// Clients take the first entities, so a client's entity index is its client number. The result
// means nothing for other entities.
int ClientNumOf(const game_entity_t *ent)
{
    return static_cast<int>(ent - g_entities);
}

void Reply(const game_entity_t *ent, const char *key)
{
    SV_SendGameCommandToClient(ClientNumOf(ent), SV_CMD_RELIABLE, va("%c \"%s\"", GAME_COMMAND_REPLY, key));
}

const char *Arg(int index)
{
    return SV_Cmd_Argv(index);
}

int ArgCount()
{
    return SV_CmdArgCount();
}

// Chat

const char *SenderStateKey(const game_entity_t *ent)
{
    // The team is tested first; a spectator, who is not in the playing state, would otherwise be
    // labelled dead.
    if (ent->client->sess.cs.team == TEAM_SPECTATOR)
        return "GAME_SPECTATOR";
    return ent->client->sess.sessionState == SESS_STATE_PLAYING ? "GAME_PLAYING" : "GAME_DEAD";
}

// The color depends on the receiver's team as well as the sender's, so G_SayTo has to build the
// line anew for each receiver.
const char *NameColor(const game_entity_t *ent, const game_entity_t *other)
{
    const int team = ent->client->sess.cs.team;
    if (team < TEAM_ALLIES || team > TEAM_THREE)
        return "^3";
    return team == other->client->sess.cs.team ? "^2" : "^1";
}

bool ReachesTarget(const game_entity_t *ent, const game_entity_t *other, int mode)
{
    // G_Say offers each slot up to maxclients, so unused and half-connected ones are turned away
    // here before their team is compared.
    if (!other->r.inuse || !other->client || other->client->sess.connected != CON_CONNECTED)
        return false;
    if (mode == SAY_TEAM && other->client->sess.cs.team != ent->client->sess.cs.team)
        return false;
    if (Com_SessionMode_IsZombiesGame() || (g_deadChat && Dvar_GetBool(g_deadChat)))
        return true;
    // The living do not hear the dead: a sender who is not playing reaches just those who are not
    // playing either. A playing sender reaches both. Zombies games and g_deadChat lift this rule
    // above, but not the team rule.
    return ent->client->sess.sessionState == SESS_STATE_PLAYING ||
           other->client->sess.sessionState != SESS_STATE_PLAYING;
}

void G_SayTo(const game_entity_t *ent, const game_entity_t *other, int mode, const char *name, const char *text)
{
    if (!ReachesTarget(ent, other, mode))
        return;
    // In this line \x14 stands before a string key and \x15 before literal text. A control byte
    // left in the chat text would add another such mark, so G_Say replaces them before it calls
    // here.
    const char *line = va("%c \"\x14GAME_CHAT_MESSAGE\x15%s\x15%s\x14%s\x14%s\x15%c%c%s\"",
                          mode == SAY_TEAM ? GAME_COMMAND_SAY_TEAM : GAME_COMMAND_SAY_ALL, NameColor(ent, other), name,
                          SenderStateKey(ent), mode == SAY_TEAM ? "EXE_SV_INFO_TEAM" : "EXE_ALL", '^',
                          mode == SAY_TEAM ? '5' : '7', text);
    SV_SendGameCommandToClient(ClientNumOf(other), SV_CMD_RELIABLE, line);
}

// Control characters of a chat line never reach the log or the console.
void ReplaceControlCharacters(char *text)
{
    for (char *c = text; *c; ++c) {
        // Without the cast, bytes from 128 up would be negative where char is signed and would be
        // blanked too, which would break text outside ASCII.
        if (static_cast<unsigned char>(*c) < ' ')
            *c = ' ';
    }
}

// Following

bool MayFollow(const game_entity_t *ent, int clientNum)
{
    player_state_t archived;
    // Judged by the archived state, so a client that has none yet cannot be followed.
    if (!SV_GetArchivedPlayerState(clientNum, &archived) || !(archived.otherFlags & OTHER_FLAG_FOLLOWABLE))
        return false;
    const int team = g_clients[clientNum].sess.cs.team;
    // noSpectate holds one bit per team: a value of 8 bars players of team 3.
    return !(ent->client->sess.noSpectate & (1 << team));
}

// Higher connection state first, then the lower team, then the name without case.
void SortedClientNumbers(int *sorted, int count)
{
    for (int i = 0; i < count; ++i)
        sorted[i] = i;
    // The sort is stable over ascending numbers, so clients that compare equal keep their slot
    // order and repeated cycling meets the same sequence.
    std::stable_sort(sorted, sorted + count, [](int a, int b) {
        const clientSession_t &sa = g_clients[a].sess;
        const clientSession_t &sb = g_clients[b].sess;
        if (sa.connected != sb.connected)
            return sa.connected > sb.connected;
        if (sa.cs.team != sb.cs.team)
            return sa.cs.team < sb.cs.team;
        return I_stricmp(sa.cs.name, sb.cs.name) < 0;
    });
}

// Menu responses and sound lengths

void Cmd_MenuResponse_f(game_entity_t *ent)
{
    const char *menu = "";
    // With a wrong argument count these defaults stand, so the script is still told of a "bad"
    // response from an unnamed menu.
    const char *response = "bad";
    if (ArgCount() == 4) {
        // A response that carries another server id is dropped silently, so one sent for an
        // earlier map cannot reach this map's scripts.
        if (std::atoi(Arg(1)) != sv_serverId)
            return;
        // An index outside 0 to 31 leaves the menu name empty, but the response still goes on.
        const int index = std::atoi(Arg(2));
        if (index >= 0 && index < SCRIPT_MENU_COUNT)
            menu = SL_ConvertToString(SV_GetConfigstringConst(CS_SCRIPT_MENUS + index));
        response = Arg(3);
    }
    if (!I_stricmp(response, "badspawn"))
        SpawnSystem_RecordUserBadSpawn(ent);
    else
        GScr_MenuResponse(ent, menu, response);
}

void Cmd_SoundLength_f()
{
    if (ArgCount() != 3)
        return;
    const int entnum = std::atoi(Arg(1));
    if (entnum < 0 || entnum >= SOUND_ENTITY_COUNT)
        return;
    game_entity_t *target = &g_entities[entnum];
    const int length = std::atoi(Arg(2));
    // The length comes from the client: a negative or overlong one is not stored.
    if (length < 0 || length > Dvar_GetInt(g_maxSoundLength))
        return;
    // Just a longer length replaces the stored one and restarts its time: reports of 3000, 2000
    // and 4500 store 3000, then nothing, then 4500.
    if (length > target->soundNotifyLength) {
        target->soundNotifyLength = length;
        target->soundNotifyTime = level.time;
    }
}

// Vision sets

void Cmd_VisionSet_f(int configstring, const char *usage)
{
    int duration = 1000;
    if (ArgCount() == 3)
        duration = static_cast<int>(std::lround(std::atof(Arg(2)) * 1000.0));
    else if (ArgCount() != 2) {
        Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", usage);
        return;
    }
    char info[MAX_INFO_STRING];
    // The configstring is read back first because just its key "0" is set here; other keys in it
    // have to survive.
    SV_GetConfigstring(configstring, info, sizeof(info));
    Info_SetValueForKey(info, "0", va("\"%s\" %i", Arg(1), duration));
    SV_SetConfigstring(configstring, info);
}

void Cmd_Where_f(game_entity_t *ent)
{
    const float *o = ent->r.currentOrigin;
    SV_SendGameCommandToClient(ClientNumOf(ent), SV_CMD_RELIABLE,
                               va("%c \"\x15(%i %i %i)\n\"", GAME_COMMAND_REPLY, static_cast<int>(o[0]),
                                  static_cast<int>(o[1]), static_cast<int>(o[2])));
}

void Cmd_UnknownCommand(game_entity_t *ent)
{
    char reply[UNKNOWN_COMMAND_REPLY_SIZE];
    const int wanted = std::snprintf(reply, sizeof(reply), "%c \"GAME_UNKNOWNCLIENTCOMMAND\x15%s\"\n",
                                     GAME_COMMAND_REPLY, Arg(0));
    // snprintf returns the length it wanted, so a value of the buffer size or more means the text
    // was cut. The last four bytes then become three dots and the terminating null.
    if (wanted >= static_cast<int>(sizeof(reply)))
        std::memcpy(reply + sizeof(reply) - 4, "...", 4);
    const int clientNum = ClientNumOf(ent);
    SV_SendGameCommandToClient(clientNum, SV_CMD_RELIABLE, reply);
    // The reply goes out before the drop, which uses the same text as its reason.
    if (missingCommandWillError && Dvar_GetBool(missingCommandWillError))
        SV_GameDropClient(clientNum, reply);
}

// A spectator that stops following steps back and up from the followed player's eye.
void G_MoveViewAwayFromFollowed(game_entity_t *ent)
{
    player_state_t *ps = &ent->client->ps;
    vec3_t axis[3];
    AnglesToAxis(ps->viewangles, axis);
    // The state is the followed player's: his eye is where the view was.
    const vec3_t eye = {ps->origin[0], ps->origin[1], ps->origin[2] + ps->viewHeightCurrent};
    // With an eye at (100, 0, 60) looking level along +x, the end is (60, 0, 70). A trace stopped
    // halfway puts the spectator at (80, 0, 65).
    vec3_t end;
    for (int i = 0; i < 3; ++i)
        end[i] = eye[i] - FOLLOW_STEP_BACK * axis[0][i] + FOLLOW_STEP_UP * axis[2][i];
    const vec3_t mins = {-FOLLOW_BOX, -FOLLOW_BOX, -FOLLOW_BOX};
    const vec3_t maxs = {FOLLOW_BOX, FOLLOW_BOX, FOLLOW_BOX};
    TraceResults trace;
    G_TraceCapsule(&trace, eye, mins, maxs, end, ent->s.number, FOLLOW_TRACE_MASK, nullptr);
    for (int i = 0; i < 3; ++i) {
        ps->origin[i] = eye[i] + trace.fraction * (end[i] - eye[i]);
        ps->velocity[i] = 0.0f;
    }
    vec3_t angles = {ps->viewangles[0], ps->viewangles[1] + FOLLOW_YAW_TURN, 0.0f};
    SetClientViewAngle(ent, angles);
    // The followed player's links, view lock and turret or vehicle seat are not the spectator's.
    ps->eFlags &= ~(EF_TURRET_OR_VEHICLE | EF_LINKED);
    ps->linkFlags = 0;
    ps->viewlocked = PLAYER_VIEWLOCK_NONE;
    ps->viewlocked_entNum = ENTITYNUM_NONE;
    // Clearing this flag keeps a second G_StopFollowing from stepping the view back again.
    ps->otherFlags &= ~OTHER_FLAG_FOLLOWING;
    // The entity must have its new origin before it is linked, since linking files it in the world
    // by its position.
    for (int i = 0; i < 3; ++i)
        ent->r.currentOrigin[i] = ps->origin[i];
    SV_LinkEntity(ent);
}

} // namespace

void G_GetTaggedName(int clientNum, char *out, int size)
{
    const client_state_t *cs = &g_clients[clientNum].sess.cs;
    I_strlcpy(out, Com_FormatPlayerName(cs, 3), size);
    I_StripColorCodes(out);
}

void G_ReplyToClient(const game_entity_t *ent, const char *key)
{
    Reply(ent, key);
}

void G_RegisterClientCommandDvars()
{
    g_maxSoundLength = Dvar_RegisterInt("g_maxSoundLength", SOUND_LENGTH_MAX_DEFAULT, 0, INT_MAX, DVAR_NOFLAG,
                                        "Longest sound length in milliseconds a client may report");
}

// Console text evaluates an argument that opens with '(' and localizes one that opens with
// '@', so text a client sends must hold neither.
bool G_IsSafeCommandArg(const char *text)
{
    for (const char *c = text; *c; ++c) {
        // In console syntax a quote ends a quoted argument and a semicolon starts another command,
        // so either could turn one argument into more. Empty text passes.
        if (static_cast<unsigned char>(*c) < ' ' || *c == '"' || *c == ';' || *c == '(' || *c == '@')
            return false;
    }
    return true;
}

const char *G_ConcatArgs(int start)
{
    int length = 0;
    s_concatArgs[0] = 0;
    for (int i = start; i < ArgCount(); ++i) {
        const char *arg = Arg(i);
        // Counts the separating space for arguments after the first: "hello" needs 5 and a
        // following "there" 6, which makes 11 characters.
        const int needed = static_cast<int>(std::strlen(arg)) + (i > start ? 1 : 0);
        // An argument that does not fit whole is left out along with all that follow. The
        // comparison keeps one byte for the terminating null.
        if (length + needed >= CONCAT_ARGS_SIZE)
            break;
        if (i > start)
            s_concatArgs[length++] = ' ';
        std::memcpy(s_concatArgs + length, arg, needed - (i > start ? 1 : 0));
        length += needed - (i > start ? 1 : 0);
        s_concatArgs[length] = 0;
    }
    return s_concatArgs;
}

// Sends the refusal to the client itself, so a caller has nothing more to do on false.
bool G_CheatsOk(game_entity_t *ent)
{
    if (!sv_cheats || !Dvar_GetBool(sv_cheats)) {
        Reply(ent, "GAME_CHEATSNOTENABLED");
        return false;
    }
    const dvar_t *createfx = Dvar_FindVar("createfx");
    // A createfx dvar that holds any text waives the need to be alive.
    if (ent->health > 0 || (createfx && Dvar_GetString(createfx)[0]))
        return true;
    Reply(ent, "GAME_MUSTBEALIVECOMMAND");
    return false;
}

void G_Say(game_entity_t *ent, game_entity_t *target, int mode, const char *chatText)
{
    const int team = ent->client->sess.cs.team;
    // A sender outside these teams has no team to speak to, so his team message goes to all.
    if (team < TEAM_ALLIES || team > TEAM_EIGHT)
        mode = SAY_ALL;
    char name[SAY_NAME_SIZE];
    G_GetTaggedName(ClientNumOf(ent), name, sizeof(name));
    char raw[CONCAT_ARGS_SIZE];
    // The text is edited below, so it needs a copy: the chat handlers pass the shared buffer of
    // G_ConcatArgs.
    I_strlcpy(raw, chatText, sizeof(raw));
    ReplaceControlCharacters(raw);
    const int clientNum = ClientNumOf(ent);
    G_LogPrintf(mode == SAY_TEAM ? "sayteam;%d;%d;%s;%s\n" : "say;%d;%d;%s;%s\n", SV_GetGuid(clientNum), clientNum,
                name, raw);
    Com_Printf(CON_CHANNEL_SERVER, "%s%s\n", name, raw);
    // Log and console got the line with its color codes; receivers get at most 127 characters. The
    // cut comes before the stripping, so color codes use up part of that length.
    char text[SAY_TEXT_SIZE];
    I_strlcpy(text, raw, sizeof(text));
    I_StripColorCodes(text);
    if (target) {
        G_SayTo(ent, target, mode, name, text);
        return;
    }
    for (int i = 0; i < level.maxclients; ++i)
        G_SayTo(ent, &g_entities[i], mode, name, text);
}

void Cmd_FollowCycle_f(game_entity_t *ent, int dir)
{
    if (dir != 1 && dir != -1)
        Com_Error(ERR_DROP, "Cmd_FollowCycle_f: bad dir %i", dir);
    game_client_t *client = ent->client;
    // A client with a forced spectator target may not choose another.
    if (client->sess.sessionState != SESS_STATE_SPECTATOR || client->sess.forceSpectatorClient >= 0)
        return;
    const int count = Dvar_GetInt(com_maxclients);
    // The array bounds the sort: com_maxclients must not exceed MAX_GENTITY_CLIENTS.
    int sorted[MAX_GENTITY_CLIENTS];
    SortedClientNumbers(sorted, count);
    // A client that follows no one holds -1 and starts from client 0's place in the order.
    const int current = std::max(client->sess.spectatorClient, 0);
    int start = 0;
    while (start < count && sorted[start] != current)
        ++start;
    for (int step = 1; step <= count; ++step) {
        // The second modulo keeps a backward step in range: with 4 clients, start 1, dir -1 and
        // step 3, the sum is -2 and the index 2. The last step lands on the current client again,
        // so he is kept if no one else may be followed.
        const int candidate = sorted[((start + dir * step) % count + count) % count];
        if (!MayFollow(ent, candidate))
            continue;
        client->sess.spectatorClient = candidate;
        client->sess.sessionState = SESS_STATE_SPECTATOR;
        // The entity is pushed first as the notify's parameter; the 1 in the next call is the
        // parameter count.
        GScr_AddEntity(&g_entities[candidate]);
        GScr_Notify(ent, scr_const.spectator_cycle, 1);
        return;
    }
}

void G_StopFollowing(game_entity_t *ent)
{
    game_client_t *client = ent->client;
    // A client number of -1 means none. The kill cam target goes back to the client's own entity
    // instead.
    client->sess.spectatorClient = -1;
    client->sess.forceSpectatorClient = -1;
    client->sess.killCamEntity = -1;
    client->sess.killCamTargetEntity = ent->s.number;
    client->currentSpectatingClient = -1;
    // Without the flag the player state is the client's own, and its position must stay as it is.
    if (client->ps.otherFlags & OTHER_FLAG_FOLLOWING)
        G_MoveViewAwayFromFollowed(ent);
}

void G_SendToFollowingSpectators(int clientNum, int type, const char *text)
{
    for (int i = 0; i < level.maxclients; ++i) {
        const game_client_t *client = &g_clients[i];
        // Clients still connecting are included; just disconnected slots are left out.
        if (client->sess.connected != CON_DISCONNECTED && client->sess.cs.team == TEAM_SPECTATOR &&
            client->sess.spectatorClient == clientNum)
            SV_SendGameCommandToClient(i, type, text);
    }
}

// The command table

namespace {

void Cmd_Say_f(game_entity_t *ent)
{
    if (ArgCount() >= 2)
        G_Say(ent, nullptr, SAY_ALL, G_ConcatArgs(1));
}

void Cmd_SayTeam_f(game_entity_t *ent)
{
    if (ArgCount() >= 2)
        G_Say(ent, nullptr, SAY_TEAM, G_ConcatArgs(1));
}

void Cmd_FollowNext_f(game_entity_t *ent)
{
    Cmd_FollowCycle_f(ent, 1);
}

void Cmd_FollowPrev_f(game_entity_t *ent)
{
    Cmd_FollowCycle_f(ent, -1);
}

void Cmd_SoundLengthOf_f(game_entity_t *)
{
    Cmd_SoundLength_f();
}

void Cmd_PrintEntities_f(game_entity_t *)
{
    G_PrintEntities();
}

void Cmd_EntityCountOf_f(game_entity_t *)
{
    // This command's table entry is open to anyone, so the cheat test is made here, and a refusal
    // is silent.
    if (sv_cheats && Dvar_GetBool(sv_cheats))
        Com_Printf(CON_CHANNEL_DONT_FILTER, "entity count = %i\n", level.num_entities);
}

void Cmd_PrintClientFields_f(game_entity_t *)
{
    // Client commands run outside the frame: the fields are those of the server's shared state.
    const ServerSharedGameScope shared;
    BG_PrintClientFields("server");
}

void Cmd_VisionSetNaked_f(game_entity_t *)
{
    Cmd_VisionSet_f(CS_VISION_NAKED, "USAGE: visionSetNaked <name> <duration>\n");
}

void Cmd_VisionSetNight_f(game_entity_t *)
{
    Cmd_VisionSet_f(CS_VISION_NIGHT, "USAGE: visionSetNight <name> <duration>\n");
}

void Cmd_UserBadSpawn_f(game_entity_t *ent)
{
    SpawnSystem_RecordUserBadSpawn(ent);
}

// CMD_CHEAT goes through G_CheatsOk, which also asks for a living player and answers a refusal.
// CMD_CHEATS_DVAR tests sv_cheats alone and refuses without a word.
enum clientCommandGate_t {
    CMD_ANY = 0,
    CMD_CHEAT = 1,
    // Listed information stays with development servers, as "entitycount" does.
    CMD_CHEATS_DVAR = 2,
};

struct clientCommand_t {
    const char *name;
    // May use ent->client without a test, since G_ClientCommand turns away entities that have
    // none.
    void (*handler)(game_entity_t *ent);
    clientCommandGate_t gate;
};

// Kept apart from the other commands so that chat still works while a player is out of play.
const clientCommand_t s_chatCommands[] = {
    {"say", Cmd_Say_f, CMD_ANY},
    {"say_team", Cmd_SayTeam_f, CMD_ANY},
};

// Names are compared without case and the first match wins, so a second row with the same name
// would never run.
const clientCommand_t s_clientCommands[] = {
    {"follownext", Cmd_FollowNext_f, CMD_ANY},
    {"followprev", Cmd_FollowPrev_f, CMD_ANY},
    {"mr", Cmd_MenuResponse_f, CMD_ANY},
    {"sl", Cmd_SoundLengthOf_f, CMD_ANY},
    {"give", Cmd_Give_f, CMD_CHEAT},
    {"take", Cmd_Take_f, CMD_CHEAT},
    {"god", Cmd_God_f, CMD_CHEAT},
    {"demigod", Cmd_DemiGod_f, CMD_CHEAT},
    {"ufo", Cmd_Ufo_f, CMD_CHEAT},
    {"kill", Cmd_Kill_f, CMD_ANY},
    {"setviewpos", Cmd_SetViewpos_f, CMD_CHEAT},
    {"printentities", Cmd_PrintEntities_f, CMD_CHEATS_DVAR},
    {"entitycount", Cmd_EntityCountOf_f, CMD_ANY},
    {"printclientfields", Cmd_PrintClientFields_f, CMD_ANY},
    // The console's actor debug command, on the client's tokenised arguments.
    {"ai", [](game_entity_t *) { Cmd_AI_f(); }, CMD_CHEAT},
    {"notarget", Cmd_Notarget_f, CMD_CHEAT},
    {"noclip", Cmd_Noclip_f, CMD_CHEAT},
    {"where", Cmd_Where_f, CMD_ANY},
    {"callvote", Cmd_CallVote_f, CMD_ANY},
    {"vote", Cmd_Vote_f, CMD_ANY},
    {"visionsetnaked", Cmd_VisionSetNaked_f, CMD_ANY},
    {"visionsetnight", Cmd_VisionSetNight_f, CMD_ANY},
    {"spawndebug_user_badspawn", Cmd_UserBadSpawn_f, CMD_ANY},
};

bool PassesGate(game_entity_t *ent, clientCommandGate_t gate)
{
    switch (gate) {
    case CMD_CHEAT:
        return G_CheatsOk(ent);
    case CMD_CHEATS_DVAR:
        return sv_cheats && Dvar_GetBool(sv_cheats);
    default:
        return true;
    }
}

// True when the table had the command (whether or not it ran).
template <size_t N> bool RunFromTable(const clientCommand_t (&table)[N], game_entity_t *ent, const char *name)
{
    for (const clientCommand_t &command : table) {
        if (I_stricmp(name, command.name))
            continue;
        if (PassesGate(ent, command.gate))
            command.handler(ent);
        // A command refused by its gate still counts as found; otherwise the client would also be
        // told that it is unknown.
        return true;
    }
    return false;
}

} // namespace

void G_ClientCommand(int clientNum)
{
    game_entity_t *ent = &g_entities[clientNum];
    if (!ent->client || ArgCount() < 1)
        return;
    const char *name = Arg(0);
    // An empty name ends here as well and gets no reply about an unknown command.
    if (!name[0] || RunFromTable(s_chatCommands, ent, name))
        return;
    // Drops the command silently, even an unknown one; it must come after the chat table and
    // before the other.
    if (ent->client->ps.pm_type == GAME_MODE_OUT_OF_PLAY)
        return;
    if (!RunFromTable(s_clientCommands, ent, name))
        Cmd_UnknownCommand(ent);
}
