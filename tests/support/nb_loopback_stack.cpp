#include "support/nb_loopback_stack.h"

#include "nb/nb_net.h"
#include "qcommon/dvar.h"
#include "support/engine_env.h"
#include "support/net_own_host.h"
#include "support/free_port.h"
#include "win32/win_net_addr.h"

namespace {

const dvar_t *s_netPort;
int s_oldPort;

} // namespace

bool NbLoopbackStack_Start()
{
    // The online library starts before the sockets, as in the program.
    EngineEnv_InitNetProto();
    const char *addresses[] = {"127.0.0.1"};
    NetOwnHost_Use("testhost", addresses, 1);
    // Dvars keep their texts in the string pool: found when an earlier start made them.
    if (!Dvar_FindVar("net_ip"))
        Dvar_RegisterString("net_ip", "localhost", DVAR_LATCH, "Network IP Address");
    s_netPort = Dvar_FindVar("net_port");
    if (!s_netPort)
        s_netPort = Dvar_RegisterInt("net_port", 4976, 0, 65535, DVAR_LATCH, "Network port");
    s_oldPort = Dvar_GetInt(s_netPort);
    // A port of the system's free range: many test processes start stacks at once, and each
    // searching up from the stack's default port would race the others for the same one.
    EngineEnv_SetDvar(s_netPort, FreeLoopbackUdpPort());
    nbNetStart(false);
    nbNetPump();
    return nbGetNetStartState() == NB_NET_RUNNING_OFFLINE;
}

void NbLoopbackStack_Stop()
{
    nbNetStop();
    NetOwnHost_Restore();
    if (s_netPort)
        EngineEnv_SetDvar(s_netPort, s_oldPort);
}
