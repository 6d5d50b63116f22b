/*
 * Lets scripts print, draw debug shapes, raise assertion errors and pass text to developer tools.
 * Arguments are read by position from the running script call, and results go back through the
 * Scr_Add functions. Console text goes to level.scriptPrintChannel, the shared state that
 * GScr_SetPrintChannel replaces and PrintArgs reads. Messages to players are built and sent by
 * GScr_SendMessageToClient, whose callers here differ only in client number, command character and
 * delivery type. The drawing functions share ColorArgs and give their optional arguments defaults,
 * so a script may leave out the trailing ones.
 */
#include "game/g_scr_print.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "client/cl_debug.h"
#include "game/g_spawnsystem_mp_script.h"
#include "client/con_channels.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "demo/demo.h"
#include "demo/demo_record.h"
#include "demo/demo_stream.h"
#include "game/g_debug_draw.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_scr_main.h"
#include "gfx_d3d/r_dpvs_sceneent.h"
#include "gfx_d3d/r_reflection_probe_query.h"
#include "qcommon/cmd.h"
#include "qcommon/com_devhost.h"
#include "qcommon/com_localclients.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar.h"
#include "server/server.h"
#include "server/sv_game.h"
#include "universal/q_parse.h"
#include "universal/q_shared.h"
#include "win32/win_debugsocket.h"

namespace {

constexpr scriptInstance_t INST = SCRIPTINSTANCE_SERVER;

enum : int {
    MESSAGE_SIZE = 1024,
    // Channel numbers from 0 to 255 pass the range test of ChannelArg.
    PRINT_CHANNEL_COUNT = 256,
    DEVHOST_SYSTEM_ENTINFO = 10,
    DEVHOST_SYSTEM_ANIMSCRIPT = 11,
    DEVHOST_SYSTEM_CODESTATE = 12,
    DEVHOST_MESSAGE_TEXT = 2,
    DEBUG_STAR_DURATION = 10,
};

constexpr float DEBUG_DEFAULT_RADIUS = 10.0f;

// Red, green and blue from a vector argument, alpha from a float one: white and opaque by default.
void ColorArgs(unsigned int colorIndex, int alphaIndex, float *color)
{
    Scr_GetOptionalVector(INST, colorIndex, 1.0f, color);
    // A negative alphaIndex marks a builtin without an alpha argument, such as GScr_Circle. It is
    // tested before the cast, which would turn -1 into a huge argument number.
    color[3] = alphaIndex >= 0 ? Scr_GetOptionalFloat(INST, static_cast<unsigned int>(alphaIndex), 1.0f) : 1.0f;
}

bool GameScriptsPrintQuietly()
{
    const dvar_t *spam = Dvar_FindVar("g_no_script_spam");
    // A dvar that does not exist counts as off, so scripts print unless it is both present and
    // set.
    return spam && Dvar_GetBool(spam);
}

void PrintArgs()
{
    // The arguments are joined with nothing between them and printed by one call, so a script has
    // to supply its own spaces.
    std::string text;
    for (unsigned int i = 0; i < Scr_GetNumParam(INST); ++i)
        text += Scr_GetDebugString(INST, i);
    // The text goes through "%s", so a percent sign in a script string is printed and not taken
    // for a format.
    Com_Printf(level.scriptPrintChannel, "%s", text.c_str());
}

// Only a developer with the remote debugger attached may go on past a failed assertion.
void AssertFailed(const char *message)
{
    Scr_Error(INST, message, !Sys_IsRemoteDebuggerConnected());
}

// A channel name or number that names an existing channel, else the argument error.
conChannel_t ChannelArg()
{
    // Stays -1 when the argument is neither a string nor an integer, so a wrong type ends in the
    // same error as an unknown name or a bad number.
    conChannel_t channel = -1;
    if (Scr_GetType(INST, 0) == VAR_STRING) {
        if (!Con_FindChannel(Scr_GetString(INST, 0), &channel))
            channel = -1;
    } else if (Scr_GetType(INST, 0) == VAR_INTEGER) {
        channel = Scr_GetInt(INST, 0);
    }
    // The range is tested before Con_IsChannelOpen, which is therefore asked only about numbers
    // from 0 to 255.
    if (channel < 0 || channel >= PRINT_CHANNEL_COUNT || !Con_IsChannelOpen(channel))
        Scr_ParamError(INST, 0, "Invalid Print Channel");
    return channel;
}

int DevHostSystemOfChannel(const char *name)
{
    if (!I_stricmp(name, "entinfo"))
        return DEVHOST_SYSTEM_ENTINFO;
    if (!I_stricmp(name, "animscript"))
        return DEVHOST_SYSTEM_ANIMSCRIPT;
    if (!I_stricmp(name, "codestate"))
        return DEVHOST_SYSTEM_CODESTATE;
    // Any other name; GScr_SendAIScriptKeys tests for the negative value before it sends.
    return -1;
}

} // namespace

void GScr_SendMessageToClient(int clientNum, int commandChar, int type)
{
    char message[MESSAGE_SIZE];
    // The last index is the argument count less one: three arguments pass 0 and 2, none pass 0 and
    // -1.
    Scr_ConstructMessageString(0, static_cast<int>(Scr_GetNumParam(INST)) - 1, "Game Message", message,
                               sizeof(message));
    // For GAME_COMMAND_PRINT and the message Round over, the command reads ; "Round over" with the
    // quotes around the whole text.
    SV_SendGameCommandToClient(clientNum, type, va("%c \"%s\"", commandChar, message));
}

void GScr_Throw()
{
    Scr_Error(INST, "Forced script exception.", false);
}

void GScr_CreatePrintChannel()
{
    if (!Con_OpenChannel(Scr_GetString(INST, 0), true))
        Scr_Error(INST, "Unable to create new channel.  Maximum number of channels exeeded.", false);
}

void GScr_SetPrintChannel()
{
    const conChannel_t channel = ChannelArg();
    // Being open is not enough: a channel can exist and still be closed to scripts.
    if (!Con_ScriptHasPermission(channel))
        Scr_ParamError(INST, 0, "Script does not have permission to print to this channel");
    const int previous = level.scriptPrintChannel;
    level.scriptPrintChannel = channel;
    // The replaced channel is the result of the call, so a script can keep it and set it again
    // when its own printing is done.
    Scr_AddInt(INST, previous);
}

void GScr_Print()
{
    if (!GameScriptsPrintQuietly())
        PrintArgs();
}

void GScr_PrintLn()
{
    // One test covers both the text and the newline, so a silenced call does not leave an empty
    // line behind.
    if (GameScriptsPrintQuietly())
        return;
    PrintArgs();
    Com_Printf(level.scriptPrintChannel, "\n");
}

void GScr_IPrintLn()
{
    GScr_SendMessageToClient(-1, GAME_COMMAND_PRINT, SV_CMD_RELIABLE);
}

void GScr_IPrintLnBold()
{
    GScr_SendMessageToClient(-1, GAME_COMMAND_PRINT_BOLD, SV_CMD_RELIABLE);
}

// Checks its arguments as the drawing functions do; the server draws no text.
void GScr_Print3D()
{
    float origin[3];
    float color[4];
    Scr_GetVector(INST, 0, origin);
    Scr_GetString(INST, 1);
    ColorArgs(2, 3, color);
    Scr_GetOptionalFloat(INST, 4, 1.0f);
    Scr_GetOptionalInt(INST, 5, 1);
}

void GScr_Line()
{
    float start[3];
    float end[3];
    float color[4];
    Scr_GetVector(INST, 0, start);
    Scr_GetVector(INST, 1, end);
    ColorArgs(2, 3, color);
    const int depthTest = Scr_GetOptionalInt(INST, 4, 0);
    CL_AddDebugLine(start, end, color, depthTest, Scr_GetOptionalInt(INST, 5, 0));
}

void GScr_LineList()
{
    constexpr int kMaxPoints = 256;
    // The points are copied out of the script array before any line is drawn. Five points give two
    // lines, 0 to 1 and 2 to 3.
    const std::vector<std::array<float, 3>> points = Scr_GetVectorArray(0, kMaxPoints, "line list");
    float color[4];
    // The array takes the place of two end points, so the colour and what follows it sit one
    // argument earlier than in GScr_Line.
    ColorArgs(1, 2, color);
    const int depthTest = Scr_GetOptionalInt(INST, 3, 0);
    const int duration = Scr_GetOptionalInt(INST, 4, 0);
    // Pairs of points; an odd last point is left out.
    for (size_t i = 0; i + 1 < points.size(); i += 2)
        CL_AddDebugLine(points[i].data(), points[i + 1].data(), color, depthTest, duration);
}

void GScr_Box()
{
    float origin[3];
    float mins[3];
    float maxs[3];
    float color[4];
    Scr_GetVector(INST, 0, origin);
    // With both corners left out the box reaches from -10 to 10 around the origin on each axis.
    Scr_GetOptionalVector(INST, 1, -DEBUG_DEFAULT_RADIUS, mins);
    Scr_GetOptionalVector(INST, 2, DEBUG_DEFAULT_RADIUS, maxs);
    // fmod keeps the sign of the angle, hence the correction below: -450 leaves -90, which becomes
    // 270.
    float yaw = std::fmod(Scr_GetOptionalFloat(INST, 3, 0.0f), 360.0f);
    if (yaw < 0.0f)
        yaw += 360.0f;
    ColorArgs(4, 5, color);
    const int depthTest = Scr_GetOptionalInt(INST, 6, 0);
    G_DebugBox(origin, mins, maxs, yaw, color, depthTest, Scr_GetOptionalInt(INST, 7, 0));
}

void GScr_DebugStar()
{
    float origin[3];
    float color[4];
    Scr_GetVector(INST, 0, origin);
    // The duration comes before the colour here and defaults to 10, where the other shapes default
    // to 0.
    const int duration = Scr_GetOptionalInt(INST, 1, DEBUG_STAR_DURATION);
    ColorArgs(2, -1, color);
    CL_AddDebugStarWithText(origin, color, color, nullptr, 1.0f, duration);
}

void GScr_Circle()
{
    float center[3];
    float color[4];
    Scr_GetVector(INST, 0, center);
    const float radius = Scr_GetOptionalFloat(INST, 1, DEBUG_DEFAULT_RADIUS);
    ColorArgs(2, -1, color);
    const int depthTest = Scr_GetOptionalInt(INST, 3, 0);
    const bool faceUp = Scr_GetOptionalInt(INST, 4, 0) != 0;
    G_DebugCircle(center, radius, color, depthTest, faceUp, Scr_GetOptionalInt(INST, 5, 0));
}

void GScr_Sphere()
{
    float center[3];
    float color[4];
    Scr_GetVector(INST, 0, center);
    const float radius = Scr_GetOptionalFloat(INST, 1, DEBUG_DEFAULT_RADIUS);
    ColorArgs(2, 3, color);
    const int depthTest = Scr_GetOptionalInt(INST, 4, 0);
    // The side count stands between depth test and duration, which moves the duration to argument
    // 6.
    const int sides = Scr_GetOptionalInt(INST, 5, G_DEBUG_SPHERE_SIDES);
    G_DebugSphere(center, radius, color, sides, depthTest, Scr_GetOptionalInt(INST, 6, 0));
}

void GScr_GetReflectionLocs()
{
    // The array size and the limit given to the query are the same constant and must stay equal.
    float origins[R_MAX_REFLECTION_PROBES][3];
    const int count = R_GetReflectionProbeOrigins(origins, R_MAX_REFLECTION_PROBES);
    // The array is made before the loop, so without probes the script receives an empty one. Each
    // vector is then pushed and moved into the array by Scr_AddArray.
    Scr_MakeArray(INST);
    for (int i = 0; i < count; ++i) {
        Scr_AddVector(INST, origins[i]);
        Scr_AddArray(INST);
    }
}

void GScr_GetReflectionOrigin()
{
    float point[3];
    float origin[3];
    Scr_GetVector(INST, 0, point);
    R_GetReflectionProbeOrigin(R_DpvsReflectionProbeForPoint(point), origin);
    Scr_AddVector(INST, origin);
}

void GScr_Assert()
{
    // Any nonzero integer passes. The message argument is looked at only after a failure.
    if (Scr_GetInt(INST, 0))
        return;
    if (Scr_HasParam(INST, 1))
        AssertFailed(Scr_FormatErrorText("assert fail: %s", Scr_GetString(INST, 1)).text);
    else
        AssertFailed("assert fail");
}

void GScr_AssertMsg()
{
    AssertFailed(Scr_FormatErrorText("assert fail: %s", Scr_GetString(INST, 0)).text);
}

void GScr_DebugBreak()
{
    Scr_Error(INST, "Debug Break", false);
}

void GScr_AddDebugCommand()
{
    // The text is queued in the command buffer exactly as given, with no newline added.
    Cbuf_AddText(Com_LocalClients_GetPrimary(), Scr_GetString(INST, 0));
}

void GScr_SendAIScriptKeys()
{
    if (Scr_GetNumParam(INST) != 2)
        Com_ParsePrintError("Invalid number of arguments for SendAIScriptKeys\n");
    const char *channel = Scr_GetString(INST, 0);
    const char *text = Scr_GetString(INST, 1);
    const int system = DevHostSystemOfChannel(channel);
    if (system < 0) {
        Com_ParsePrintError("Invalid channel %s given to SendAIScriptKeys\n", channel);
        return;
    }
    // The length leaves out the terminating zero.
    Com_DevHost_SendMessage(system, DEVHOST_MESSAGE_TEXT, static_cast<int>(std::strlen(text)), text);
}

void GScr_ShouldMonitorAI()
{
    // Asks about the entinfo system alone; animscript and codestate have no influence on the
    // answer.
    Scr_AddBool(INST, Com_DevHost_IsSystemEnabled(DEVHOST_SYSTEM_ENTINFO));
}

void GScr_BBPostDemoStreamStatsForRound()
{
    // Tested before Scr_GetInt reads the argument, so a wrong type is reported with this builtin's
    // own message.
    if (Scr_GetType(INST, 0) != VAR_INTEGER)
        Scr_ParamError(INST, 0, "GScr_BBPostDemoStreamStatsForRound: Invalid round number, must be an integer");
    Demo_PostStreamStatsForRound(Scr_GetInt(INST, 0));
}

void PlayerCmd_IPrintLn(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetPlayerEntityForMethod(entref);
    // The player's entity number serves as the client number.
    GScr_SendMessageToClient(ent->s.number, GAME_COMMAND_PRINT, SV_CMD_CAN_IGNORE);
}

void PlayerCmd_IPrintLnBold(scr_entref_t entref)
{
    const game_entity_t *ent = GScr_GetPlayerEntityForMethod(entref);
    GScr_SendMessageToClient(ent->s.number, GAME_COMMAND_PRINT_BOLD, SV_CMD_CAN_IGNORE);
}
