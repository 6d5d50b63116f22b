/*
 * Lets players call a vote and answer it. Calling one checks the caller, copies the arguments,
 * turns them into a console line and a text to display, and then publishes both; the build steps
 * return a reply key to refuse and null to go on. The running vote lives in level, where a nonzero
 * voteTime means one is open, and its display text and counts are copied to configstrings.
 * EF_VOTED on a client marks that its answer is already counted.
 */
#include "game/g_cmds_vote.h"

#include <cstdlib>
#include <cstring>

#include "game/g_cmds.h"
#include "game/g_csindex.h"
#include "game/g_dvars.h"
#include "game/g_scr_callbacks.h"
#include "game/g_scr_levelflow.h"
#include "qcommon/cmd.h"
#include "qcommon/com_localclients.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "server/sv_init.h"
#include "universal/q_shared.h"

namespace {

enum : int {
    VOTE_ARG_SIZE = 256,
    VOTE_NAME_SIZE = 64,
};

// BuildVote sends any name it does not recognise to the kick branch, so a command added to this
// list needs its own branch there.
const char *const s_voteCommands[] = {"map_restart", "map_rotate", "typemap", "map", "g_gametype",
                                      "kick", "clientkick", "tempBanUser", "tempBanClient"};

// Holds the vote command's name and up to two operands; only typemap uses the third entry.
struct VoteArgs {
    char arg[3][VOTE_ARG_SIZE];
};

// Both buffers have the size of level.voteString, so StartVote copies the command without cutting
// it.
struct VoteText {
    char command[sizeof(level.voteString)];
    char display[sizeof(level.voteString)];
};

bool IsVoteCommand(const char *name)
{
    for (const char *command : s_voteCommands) {
        if (!I_stricmp(name, command))
            return true;
    }
    return false;
}

int ConnectedClientCount()
{
    int count = 0;
    // Counts everyone who is not disconnected, which includes clients still on their way in.
    for (int i = 0; i < level.maxclients; ++i)
        count += g_clients[i].sess.connected != CON_DISCONNECTED;
    return count;
}

// The refusals that come before the arguments are read; the reply key or null.
const char *RefusalBeforeArgs(const game_entity_t *ent)
{
    // The order of these tests decides which reply a client sees when several apply.
    if (!g_allowVote || !Dvar_GetBool(g_allowVote))
        return "GAME_VOTINGNOTENABLED";
    if (ConnectedClientCount() < 2)
        return "GAME_VOTINGNOTENOUGHPLAYERS";
    if (level.voteTime)
        return "GAME_VOTEALREADYINPROGRESS";
    // Counts of 0, 1 and 2 pass, so a client's fourth call is refused.
    if (ent->client->sess.voteCount >= MAX_VOTES_PER_CLIENT)
        return "GAME_MAXVOTESCALLED";
    if (ent->client->sess.cs.team == TEAM_SPECTATOR)
        return "GAME_NOSPECTATORCALLVOTE";
    return nullptr;
}

// Arguments that could change the console line the vote runs are refused.
bool ReadVoteArgs(VoteArgs *args)
{
    for (int i = 0; i < 3; ++i) {
        // Argument 0 is the client command itself, so reading starts at 1. The three are checked
        // even when the vote uses fewer, because the text ends up in the console buffer, where a
        // ';' would begin another command.
        SV_Cmd_ArgvBuffer(i + 1, args->arg[i], VOTE_ARG_SIZE);
        if (!G_IsSafeCommandArg(args->arg[i]))
            return false;
    }
    return true;
}

// The number of a connected client, or -1.
int ClientNumberArg(const char *text)
{
    const int number = std::atoi(text);
    // atoi returns 0 for text that is not a number, so 0 counts only when the text is exactly "0":
    // "abc" gives -1, "0" gives client 0. The range is tested before the number indexes g_clients.
    if ((!number && std::strcmp(text, "0")) || number < 0 || number >= level.maxclients)
        return -1;
    return g_clients[number].sess.connected != CON_DISCONNECTED ? number : -1;
}

// The last connected player whose tagged name matches without case, or -1.
int ClientNameArg(const char *text)
{
    int found = -1;
    for (int i = 0; i < level.maxclients; ++i) {
        char name[VOTE_NAME_SIZE];
        G_GetTaggedName(i, name, sizeof(name));
        if (g_clients[i].sess.connected != CON_DISCONNECTED && !I_stricmp(name, text))
            found = i;
    }
    return found;
}

// The reply key of a refusal, or null once the texts are built.
const char *BuildKickVote(const VoteArgs &args, VoteText *vote)
{
    // clientkick and tempBanClient take a client number; kick and tempBanUser take a name.
    const bool byNumber = !I_stricmp(args.arg[0], "clientkick") || !I_stricmp(args.arg[0], "tempBanClient");
    const int clientNum = byNumber ? ClientNumberArg(args.arg[1]) : ClientNameArg(args.arg[1]);
    if (clientNum < 0)
        return "GAME_CLIENTNOTONSERVER";
    // The vote runs by number even when it was called by name, so a later change of name does not
    // move it to someone else. "tempBanUser" for the player in slot 5 becomes tempBanClient "5".
    // The first letter is enough because only the kick and ban names arrive here.
    const char *command = (args.arg[0][0] == 't' || args.arg[0][0] == 'T') ? "tempBanClient" : "clientkick";
    I_snprintf(vote->command, sizeof(vote->command), "%s \"%d\"", command, clientNum);
    char name[VOTE_NAME_SIZE];
    G_GetTaggedName(clientNum, name, sizeof(name));
    I_snprintf(vote->display, sizeof(vote->display), "GAME_VOTE_KICK\x15(%i)%s", clientNum, name);
    return nullptr;
}

const char *GameTypeDisplayName(const char *name)
{
    const gameTypeInfo *info = Scr_GetGameTypeInfo(name);
    // A game type without an info entry is shown under its own name.
    return info ? info->description : name;
}

const char *BuildMapVote(const char *map, VoteText *vote)
{
    // A missing map is refused when the vote is called, before anyone can vote for it.
    if (!SV_MapExists(map))
        return "GAME_INVALIDVOTESTRING";
    I_snprintf(vote->command, sizeof(vote->command), "%s %s", "map", map);
    I_snprintf(vote->display, sizeof(vote->display), "GAME_VOTE_MAP\x15%s", map);
    return nullptr;
}

// A type or map equal to the current one counts as not given. A new type alone restarts the
// present map, a new map alone becomes a plain map vote, and both together set the type and then
// load the map. With neither there is nothing to vote on.
const char *BuildTypeMapVote(const VoteArgs &args, VoteText *vote)
{
    if (!Scr_IsValidGameType(args.arg[1]))
        return "GAME_INVALIDGAMETYPE";
    const bool typeGiven = I_stricmp(args.arg[1], Dvar_GetString(g_gametype)) != 0;
    const bool mapGiven = args.arg[2][0] && I_stricmp(args.arg[2], Dvar_GetString(sv_mapname)) != 0;
    if (!typeGiven && !mapGiven)
        return "GAME_TYPEMAP_NOCHANGE";
    if (!typeGiven)
        return BuildMapVote(args.arg[2], vote);
    // This path does not go through BuildMapVote when the type changes too, so the map is checked
    // here.
    if (mapGiven && !SV_MapExists(args.arg[2]))
        return "GAME_INVALIDVOTESTRING";
    const char *display = GameTypeDisplayName(args.arg[1]);
    if (mapGiven) {
        // The type is set ahead of the map command so that the load already finds it. The ';' is
        // the builder's own, as arguments holding one were refused earlier.
        I_snprintf(vote->command, sizeof(vote->command), "g_gametype %s; map %s", args.arg[1], args.arg[2]);
        I_snprintf(vote->display, sizeof(vote->display), "GAME_VOTE_GAMETYPE\x14%s\x15 - \x14GAME_VOTE_MAP\x15%s",
                   display, args.arg[2]);
    } else {
        I_snprintf(vote->command, sizeof(vote->command), "g_gametype %s; map_restart", args.arg[1]);
        I_snprintf(vote->display, sizeof(vote->display), "GAME_VOTE_GAMETYPE\x14%s", display);
    }
    return nullptr;
}

const char *BuildVote(const VoteArgs &args, VoteText *vote)
{
    const char *name = args.arg[0];
    if (!I_stricmp(name, "map_restart")) {
        // The vote is called as map_restart but runs fast_restart.
        I_strlcpy(vote->command, "fast_restart", sizeof(vote->command));
        I_strlcpy(vote->display, "GAME_VOTE_MAPRESTART", sizeof(vote->display));
        return nullptr;
    }
    if (!I_stricmp(name, "map_rotate")) {
        I_strlcpy(vote->command, "map_rotate", sizeof(vote->command));
        I_strlcpy(vote->display, "GAME_VOTE_NEXTMAP", sizeof(vote->display));
        return nullptr;
    }
    if (!I_stricmp(name, "map"))
        return BuildMapVote(args.arg[1], vote);
    if (!I_stricmp(name, "g_gametype")) {
        if (!Scr_IsValidGameType(args.arg[1]))
            return "GAME_INVALIDGAMETYPE";
        I_snprintf(vote->command, sizeof(vote->command), "%s %s; map_restart", name, args.arg[1]);
        I_snprintf(vote->display, sizeof(vote->display), "GAME_VOTE_GAMETYPE\x14%s", GameTypeDisplayName(args.arg[1]));
        return nullptr;
    }
    if (!I_stricmp(name, "typemap"))
        return BuildTypeMapVote(args, vote);
    // Relies on IsVoteCommand having passed: the names left at this point are the four kicks and
    // bans.
    return BuildKickVote(args, vote);
}

void StartVote(game_entity_t *ent, const VoteText &vote)
{
    char name[VOTE_NAME_SIZE];
    G_GetTaggedName(static_cast<int>(ent - g_entities), name, sizeof(name));
    SV_SendGameCommandToClient(-1, SV_CMD_RELIABLE, va("%c \"GAME_CALLEDAVOTE\x15%s\"", 'O', name));
    I_strlcpy(level.voteString, vote.command, sizeof(level.voteString));
    // Holds the moment the vote ends, not its length: called at 100000, it ends at 130000.
    level.voteTime = level.time + VOTE_TIME_MSEC;
    // Calling a vote counts as a yes, which is why the caller is marked as having voted below.
    level.voteYes = 1;
    level.voteNo = 0;
    for (int i = 0; i < level.maxclients; ++i)
        g_clients[i].ps.eFlags &= ~EF_VOTED;
    // Must follow the loop, which clears the marks of the previous vote from every client, the
    // caller included.
    ent->client->ps.eFlags |= EF_VOTED;
    ++ent->client->sess.voteCount;
    SV_SetConfigstring(CS_VOTE_TIME, va("%i %i", level.voteTime, sv_serverId));
    SV_SetConfigstring(CS_VOTE_STRING, vote.display);
    G_WriteVoteConfigstrings(CS_VOTE_YES);
}

} // namespace

void Cmd_CallVote_f(game_entity_t *ent)
{
    if (const char *refusal = RefusalBeforeArgs(ent)) {
        G_ReplyToClient(ent, refusal);
        return;
    }
    VoteArgs args;
    if (!ReadVoteArgs(&args)) {
        G_ReplyToClient(ent, "GAME_INVALIDVOTESTRING");
        return;
    }
    if (!IsVoteCommand(args.arg[0])) {
        G_ReplyToClient(ent, "GAME_INVALIDVOTESTRING");
        G_ReplyToClient(ent, "GAME_VOTECOMMANDSARE\x15 map_restart, map_rotate, map <mapname>, g_gametype <typename>, "
                             "typemap <typename> <mapname>, kick <player>, clientkick <clientnum>, tempBanUser "
                             "<player>, tempBanClient <clientNum>");
        return;
    }
    // An earlier vote's command may still be waiting to run. It is queued now because StartVote
    // overwrites voteString, and the time is cleared so that it does not run twice. This happens
    // even if the new vote is then refused.
    if (level.voteExecuteTime) {
        level.voteExecuteTime = 0;
        Cbuf_AddText(Com_LocalClients_GetPrimary(), va("%s\n", level.voteString));
    }
    VoteText vote;
    if (const char *refusal = BuildVote(args, &vote)) {
        G_ReplyToClient(ent, refusal);
        return;
    }
    StartVote(ent, vote);
}

void Cmd_Vote_f(game_entity_t *ent)
{
    // Without this test an answer could be added to the counts of a vote that is over.
    if (!level.voteTime) {
        G_ReplyToClient(ent, "GAME_NOVOTEINPROGRESS");
        return;
    }
    if (ent->client->ps.eFlags & EF_VOTED) {
        G_ReplyToClient(ent, "GAME_VOTEALREADYCAST");
        return;
    }
    if (ent->client->sess.cs.team == TEAM_SPECTATOR) {
        G_ReplyToClient(ent, "GAME_NOSPECTATORVOTE");
        return;
    }
    G_ReplyToClient(ent, "GAME_VOTECAST");
    ent->client->ps.eFlags |= EF_VOTED;
    // Only the first character matters: "yes" and "1" count as yes, and anything else, an empty
    // answer included, counts as no.
    const char answer = SV_Cmd_Argv(1)[0];
    if (answer == 'y' || answer == 'Y' || answer == '1') {
        ++level.voteYes;
        // Only the count that changed is published.
        SV_SetConfigstring(CS_VOTE_YES, va("%i", level.voteYes));
    } else {
        ++level.voteNo;
        SV_SetConfigstring(CS_VOTE_NO, va("%i", level.voteNo));
    }
}
