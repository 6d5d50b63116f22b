#include "client/cl_net_profile.h"

#include "client/cl_scrn.h"
#include "gfx_d3d/r_init.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "qcommon/com_utils.h"
#include "qcommon/netadr.h"
#include "qcommon/com_dvars.h"
#include "qcommon/dvar_table.h"
#include "qcommon/net_profile.h"
#include "universal/q_shared.h"

void CL_ProfileOutOfBand(int localClientNum, int bytes)
{
    if (!net_profile || !Dvar_GetInt(net_profile))
        return;
    ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    if (!clc)
        return;
    NetProf_PrepProfiling(&clc->oobProfile);
    if (net_iProfilingOn == 1)
        NetProf_AddPacket(&clc->oobProfile.send, bytes, 0);
}

namespace {

struct NetProfileLine {
    const char *label;
    const netProfileStream_t *stream;
};

constexpr float CL_NET_PROFILE_X = 8.0f;
constexpr float CL_NET_PROFILE_Y = 64.0f;
constexpr float CL_NET_PROFILE_LINE_HEIGHT = 16.0f;

} // namespace

void CL_ShowNetProfile(int localClientNum, bool print)
{
    if (!net_iProfilingOn)
        return;
    ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    if (!clc)
        return;
    netProfileStream_t *streams[] = {&clc->netchan.profile.send, &clc->netchan.profile.recieve,
                                     &clc->oobProfile.send, &clc->oobProfile.recieve};
    for (netProfileStream_t *stream : streams)
        NetProf_UpdateStatistics(stream);
    const NetProfileLine lines[] = {{"send", streams[0]},
                                    {"recieve", streams[1]},
                                    {"OOB send", streams[2]},
                                    {"OOB recieve", streams[3]}};
    static const float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float y = CL_NET_PROFILE_Y;
    for (const NetProfileLine &line : lines) {
        const netProfileStream_t *s = line.stream;
        const char *text = va("%s: %i bytes/s, %i packets, %i%% fragments, largest %i, smallest %i", line.label,
                              s->iBytesPerSecond, s->iCountedPackets, s->iFragmentPercentage, s->iLargestPacket,
                              s->iSmallestPacket);
        if (print) {
            Com_Printf(CON_CHANNEL_CLIENT, "%s\n", text);
        } else if (rg.inFrame) {
            SCR_DrawConsoleFontText(CL_NET_PROFILE_X, y, text, colour);
            y += CL_NET_PROFILE_LINE_HEIGHT;
        }
    }
}
