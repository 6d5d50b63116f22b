/*
 * Counts a local client's out-of-band sends and reports the traffic figures of its connection.
 * Sends go into the connection's oobProfile; the report refreshes that profile's two streams and
 * the channel's two, then formats them into one table of text lines. That table is either printed
 * to the console or queued as 2D text. Counting starts from the net_profile dvar, the report from
 * the global net_iProfilingOn, and neither does anything without a connection record.
 */
#include "client/cl_net_profile.h"

#include "client/cl_console.h"
#include "client/cl_dvars.h"
#include "client/cl_scrn.h"
#include "gfx_d3d/r_font.h"
#include "gfx_d3d/r_rendercmds_2d.h"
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
    // The dvar pointer is tested before it is read, so a null one counts as profiling switched
    // off.
    if (!net_profile || !Dvar_GetInt(net_profile))
        return;
    ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    if (!clc)
        return;
    NetProf_PrepProfiling(&clc->oobProfile);
    // Only the value 1 counts sends here, while CL_ShowNetProfile goes on for any non-zero value.
    if (net_iProfilingOn == 1)
        NetProf_AddPacket(&clc->oobProfile.send, bytes, 0);
}

namespace {

constexpr float CL_NET_PROFILE_X = 32.0f;
constexpr int CL_NET_PROFILE_LINE_SIZE = 128;

// One line of the profile and where it is drawn.
struct NetProfileLine {
    float y;
    const char *text;
};

} // namespace

void CL_ShowNetProfile(int localClientNum, bool print)
{
    if (!net_iProfilingOn)
        return;
    ClientConnection *clc = CL_GetLocalClientConnection(localClientNum);
    if (!clc)
        return;
    netProfileStream_t &sent = clc->netchan.profile.send;
    netProfileStream_t &received = clc->netchan.profile.recieve;
    netProfileStream_t &oobSent = clc->oobProfile.send;
    netProfileStream_t &oobReceived = clc->oobProfile.recieve;
    // All four streams are refreshed before any line is formatted, so the rows and the total come
    // from the same update.
    for (netProfileStream_t *stream : {&sent, &received, &oobSent, &oobReceived})
        NetProf_UpdateStatistics(stream);
    // The table below holds pointers into these buffers, so they must stay in scope until its last
    // line is used.
    char lines[5][CL_NET_PROFILE_LINE_SIZE];
    I_snprintf(lines[0], sizeof(lines[0]), "    OOB Sent: %5i %5i %5i    -", oobSent.iBytesPerSecond,
               oobSent.iLargestPacket, oobSent.iSmallestPacket);
    I_snprintf(lines[1], sizeof(lines[1]), "OOB Recieved: %5i %5i %5i    -", oobReceived.iBytesPerSecond,
               oobReceived.iLargestPacket, oobReceived.iSmallestPacket);
    I_snprintf(lines[2], sizeof(lines[2]), "        Sent: %5i %5i %5i  %3i%%", sent.iBytesPerSecond,
               sent.iLargestPacket, sent.iSmallestPacket, sent.iFragmentPercentage);
    I_snprintf(lines[3], sizeof(lines[3]), "    Recieved: %5i %5i %5i  %3i%%", received.iBytesPerSecond,
               received.iLargestPacket, received.iSmallestPacket, received.iFragmentPercentage);
    I_snprintf(lines[4], sizeof(lines[4]), "       Total: %5i",
               oobSent.iBytesPerSecond + oobReceived.iBytesPerSecond + sent.iBytesPerSecond +
                   received.iBytesPerSecond);
    // The y of 100 also marks the title for the printed form: moving that row means changing the
    // comparison in the print loop.
    const NetProfileLine table[] = {
        {90.0f, "===================="},
        {100.0f, "Client Network Profile:"},
        {120.0f, "      Source    bps   max   min frag%"},
        {130.0f, lines[0]},
        {140.0f, lines[1]},
        {150.0f, lines[2]},
        {160.0f, lines[3]},
        {170.0f, lines[4]},
    };
    if (print) {
        Com_Printf(CON_CHANNEL_CLIENT, "\n\n");
        for (const NetProfileLine &line : table) {
            Com_Printf(CON_CHANNEL_CLIENT, "%s\n", line.text);
            // The title stands apart from the rows.
            if (line.y == 100.0f)
                Com_Printf(CON_CHANNEL_CLIENT, "\n");
        }
        return;
    }
    const Font *font = Con_GetConsoleFont();
    // Drawing needs an open render frame and a font; printing needs neither and has already
    // returned.
    if (!rg.inFrame || !font)
        return;
    const int fontHeight = R_TextHeight(font);
    // A wanted height of 12 with a font height of 16 gives 0.75. Without the dvar, or with a font
    // height of 0, the scale is 1 and nothing is divided by zero.
    const float scale = cl_profileTextHeight && fontHeight > 0
                            ? static_cast<float>(Dvar_GetInt(cl_profileTextHeight)) / static_cast<float>(fontHeight)
                            : 1.0f;
    static const float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (const NetProfileLine &line : table)
        R_AddCmdDrawText(line.text, TEXT_MAX_CHARS_UNLIMITED, font, CL_NET_PROFILE_X, line.y, scale, scale, 0.0f,
                         colour, 0);
}
