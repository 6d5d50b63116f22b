#include "client/cl_commands.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <string>

#include "Nimbrel/bdNet/bdNetImpl.h"
#include "Nimbrel/bdSocket/bdSocketRouter.h"
#include "cgame/cg_dvars.h"
#include "client/client.h"
#include "client_mp/party_data.h"
#include "client_mp/party_services_client.h"
#include "nb/nb_services_sockets.h"
#include "qcommon/cmd.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/com_sessionmode.h"
#include "qcommon/dvar_cmds.h"
#include "qcommon/net_oob.h"
#include "universal/info_string.h"
#include "universal/q_shared.h"

// "setenv name value ...": the values joined by single blanks; "setenv name" shows it.
static void CL_Setenv_f()
{
    const int argc = Cmd_Argc();
    if (argc >= 3) {
        std::string value = Cmd_Argv(2);
        for (int i = 3; i < argc; ++i)
            value.append(" ").append(Cmd_Argv(i));
        setenv(Cmd_Argv(1), value.c_str(), 1);
    } else if (argc == 2) {
        const char *value = getenv(Cmd_Argv(1));
        if (value)
            Com_Printf(CON_CHANNEL_DONT_FILTER, "%s=%s\n", Cmd_Argv(1), value);
        else
            Com_Printf(CON_CHANNEL_DONT_FILTER, "%s undefined\n", Cmd_Argv(1));
    }
}

// The user info is shown without the password it carries to the server.
static void CL_Clientinfo_f()
{
    char userInfo[MAX_INFO_STRING];
    I_strlcpy(userInfo, Dvar_InfoString(0, 2), sizeof(userInfo));
    Info_RemoveKey(userInfo, "password");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "--------- Client Information ---------\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "state: %i\n", CL_GetLocalClientConnectionState(0));
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Server: %s\n", cls.servername);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "User info settings:\n");
    Info_Print(userInfo);
    Com_Printf(CON_CHANNEL_DONT_FILTER, "--------------------------------------\n");
}

// The marks of local client 0 in the controller layer, and its active bit.
static void CL_MarkLocalClient(bool used, bool primary, bool activate)
{
    if (used)
        Com_LocalClient_SetBeingUsed(0, true);
    if (primary)
        Com_LocalClients_SetPrimary(0, true);
    if (activate)
        CL_SetLocalClientActive(0, true);
}

static void CL_ReleaseLocalClient()
{
    CL_SetLocalClientActive(0, false);
    Com_LocalClient_SetBeingUsed(0, false);
}

static void CL_DisableAllButPrimaryClients_f()
{
    if (!Com_LocalClient_IsPrimary(0))
        CL_ReleaseLocalClient();
}

static void CL_SetClientBeingUsed_f()
{
    CL_MarkLocalClient(true, false, false);
}

static void CL_SetClientBeingUsedAndActive_f()
{
    CL_MarkLocalClient(true, false, true);
}

static void CL_SetClientBeingUsedAndPrimary_f()
{
    CL_MarkLocalClient(true, true, false);
}

static void CL_SetClientBeingUsedAndPrimaryAndActive_f()
{
    CL_MarkLocalClient(true, true, true);
}

static void CL_SetClientPrimary_f()
{
    CL_MarkLocalClient(false, true, false);
}

// "xpartyveto <0..3>": a vote outside the four choices is refused like a missing one.
static void CL_PartyVeto_f()
{
    const int vote = Cmd_Argc() > 1 ? atoi(Cmd_Argv(1)) : -1;
    if (Cmd_Argc() < 2 || vote < 0 || vote > 3) {
        Com_PrintError(CON_CHANNEL_CLIENT, "Error: xpartyveto <0|1|2|3>\n");
        return;
    }
    g_lobbyData.vetoVote = vote;
}

static void CL_PartyReady_f()
{
    if (Cmd_Argc() < 2) {
        Com_PrintError(CON_CHANNEL_CLIENT, "Error: xpartyready <1|0>\n");
        return;
    }
    g_lobbyData.ready = atoi(Cmd_Argv(1)) > 0;
}

static void CL_PartyDisbandAfterRound_f()
{
    g_lobbyData.disbandAfterRound = Com_SessionMode_IsPublicOnlineGame();
}

static void CL_Migrate_f()
{
    PartyData *party = Party_AreWeHost(&g_lobbyData)   ? &g_lobbyData
                       : Party_AreWeHost(&g_partyData) ? &g_partyData
                                                       : nullptr;
    if (party)
        PartyMigrate_RequestFindBestHost(party);
    else
        Com_Printf(CON_CHANNEL_CLIENT, "Found no party or lobby to migrate\n");
}

// The port of the peer stack's first local endpoint; nothing to show before the stack has one.
static void CL_ShowIP_f()
{
    bdNetImpl *net = nbGetNetImpl();
    bdSocketRouter *router = net ? net->getSocketRouter() : nullptr;
    const bdReference<bdCommonAddr> local = router ? router->getLocalCommonAddr() : bdReference<bdCommonAddr>();
    if (local.isNull() || local->getLocalAddrs().getSize() == 0)
        return;
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Port is %u\n", static_cast<unsigned>(local->getLocalAddrs()[0].getPort()));
}

static void CL_NoEffect_f()
{
}

// Asks every server of the local network for its info: the broadcast goes to the ten ports
// after the default one twice, since a datagram may be lost.
static void CL_LocalServers_f()
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "Scanning for servers on the local network...\n");
    cls.numLocalServers = 0;
    for (clientLocalServer_t &server : cls.localServers)
        server = clientLocalServer_t{};
    static const char message[] = "getinfo xxx";
    for (int pass = 0; pass < 2; ++pass) {
        for (int port = 0; port < 10; ++port) {
            netadr_t to{};
            to.type = NA_BROADCAST;
            to.port = htons(static_cast<uint16_t>(NET_DEFAULT_PORT + port));
            to.localNetID = NS_CLIENT1;
            NET_OutOfBandData(NS_CLIENT1, to, reinterpret_cast<const uint8_t *>(message), sizeof(message) - 1);
        }
    }
    cls.localServerScanTime = cls.realtime;
}

namespace {

struct ClientCommand {
    const char *name;
    xcommand_t function;
};

const ClientCommand s_clientCommands[] = {
    {"xmuteplayer", CL_NoEffect_f},
    {"setenv", CL_Setenv_f},
    {"clientinfo", CL_Clientinfo_f},
    {"disableallbutprimaryclients", CL_DisableAllButPrimaryClients_f},
    {"disableallclients", CL_ReleaseLocalClient},
    {"setclientnotbeingused", CL_ReleaseLocalClient},
    {"setclientbeingusedandprimary", CL_SetClientBeingUsedAndPrimary_f},
    {"setclientbeingusedandprimaryandactive", CL_SetClientBeingUsedAndPrimaryAndActive_f},
    {"setclientbeingused", CL_SetClientBeingUsed_f},
    {"setclientbeingusedandactive", CL_SetClientBeingUsedAndActive_f},
    {"setclientprimary", CL_SetClientPrimary_f},
    {"signclientout", CL_NoEffect_f},
    {"signclientin", CL_NoEffect_f},
    {"xpartyveto", CL_PartyVeto_f},
    {"xpartyready", CL_PartyReady_f},
    {"migrate", CL_Migrate_f},
    {"showip", CL_ShowIP_f},
    {"localservers", CL_LocalServers_f},
    {"xpartydisbandafterround", CL_PartyDisbandAfterRound_f},
};

cmd_function_t s_clientCommandRecords[sizeof(s_clientCommands) / sizeof(s_clientCommands[0])];

} // namespace

void CL_InitCommands()
{
    for (size_t i = 0; i < sizeof(s_clientCommands) / sizeof(s_clientCommands[0]); ++i)
        Cmd_AddCommand(s_clientCommands[i].name, s_clientCommands[i].function, &s_clientCommandRecords[i]);
    // The client game's dvars exist from process start-up, local client or not.
    CG_RegisterDvars();
}

void CL_RemoveCommands()
{
    for (const ClientCommand &command : s_clientCommands)
        Cmd_RemoveCommand(command.name);
}
