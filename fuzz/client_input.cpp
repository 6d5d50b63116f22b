// Input as the key, gamepad and console paths hand it to the client: binding numbers with keys
// and analog values, the input console commands with their arguments, mouse motion and frame
// steps, with the snapshot player's flags from the input; each step makes a user command and
// the packet writer sends the commands made so far, as a client frame does.
#include "fuzz_harness.h"

#include <cstring>
#include <memory>
#include <string>

#include "cgame/cg_local.h"
#include "client/cl_input.h"
#include "client/cl_input_mp.h"
#include "client/cl_keys.h"
#include "client/cl_usercmd.h"
#include "client/client.h"
#include "qcommon/cmd.h"
#include "qcommon/net_chan.h"
#include "support/client_harness.h"
#include "support/engine_env.h"

static std::unique_ptr<ClientHarness> s_client;
static std::unique_ptr<CgameGlobals> s_cgame;

static const char *const kCommands[] = {"+moveup", "-moveup", "+speed", "-speed", "lowerstance", "raisestance"};

void Fuzz_Init()
{
    EngineEnv_InitMessages();
    EngineEnv_InitNetProto();
    IN_InitInput();
    s_client = std::make_unique<ClientHarness>();
    s_client->AllocateLocalClients();
    s_client->ActivateLocalClient(0, CA_ACTIVE);
    CL_LocalClient_SetFlags(0, LCF_CGAME_INITIALIZED);
    // The client game's player state says whether a location is being selected.
    s_cgame = std::make_unique<CgameGlobals>();
    cgArray = s_cgame.get();
}

static void Fuzz_ResetClient(uint8_t flags)
{
    ClientActive *cl = CL_GetLocalClientGlobals(0);
    std::memset(static_cast<void *>(cl), 0, sizeof(*cl));
    CL_InitSnapshotRings(cl);
    ClientConnection *clc = CL_GetLocalClientConnection(0);
    std::memset(static_cast<void *>(clc), 0, sizeof(*clc));
    Netchan_Setup(NS_CLIENT1, &clc->netchan, ClientHarness_LoopServerAddress(), 5, clc->netchanUnsentBuffer,
                  sizeof(clc->netchanUnsentBuffer), clc->netchanFragmentBuffer, sizeof(clc->netchanFragmentBuffer));
    clc->serverAddress = ClientHarness_LoopServerAddress();
    IN_ClearKeyButtons(0);
    IN_ClearMouseState();
    // A selector with a radius of one when selecting.
    s_cgame->predictedPlayerState.locationSelectionInfo = (flags & 1) ? (((flags >> 1) & 7) | (1 << 4)) : 0;
    CL_GetLocalClientState(0)->keyCatchers = (flags & 0x10) ? 0x4 : 0;
    cl->snap.valid = 1;
    cl->snap.ps.pm_type = (flags >> 5) & 7;
    cl->cgamePredictedVehicle.entity = 1023;
    cl->sensitivityScale = 1.0f;
    com_clientFrameTime = 1000;
    frame_msec = 16;
}

static void Fuzz_Step(const FuzzBytes &part)
{
    if (part.size() < 4)
        return;
    ClientActive *cl = CL_GetLocalClientGlobals(0);
    switch (part[0] & 7) {
    case 0:
        IN_ExecBinding(0, part[1], part[2] - 128, static_cast<float>(part[3]) / 255.0f);
        break;
    case 1: {
        const FuzzBytes rest(part.begin() + 1, part.end());
        const std::string line = Fuzz_CommandLine(kCommands, sizeof(kCommands) / sizeof(kCommands[0]), rest);
        Cmd_ExecuteLineNoItem(0, 0, line.c_str());
        break;
    }
    case 2:
        IN_MouseEvent(0, 0, 0, static_cast<int8_t>(part[1]) * 8, static_cast<int8_t>(part[2]) * 8);
        break;
    case 3:
        cl->snap.ps.eFlags = part[1] << 8;
        cl->snap.ps.pm_flags = part[2] << 8;
        cl->snap.ps.otherFlags = part[3];
        break;
    case 4:
        // The key decision the keys write under the client game's control mode.
        Key_GetKeyboardState(0)->modeKeyState = part[1] & 3;
        break;
    default:
        break;
    }
    com_clientFrameTime += part[3] & 0x3F;
    frame_msec = part[3] & 0x3F;
    CL_CreateNewCommands(0);
    if (part[0] & 8)
        CL_WritePacket(0);
    ClientHarness_LoopDatagrams(NS_SERVER);
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    if (size < 1)
        return;
    Fuzz_ResetClient(input[0]);
    for (const FuzzBytes &part : Fuzz_Split(input + 1, size - 1))
        Fuzz_Step(part);
    CL_WritePacket(0);
    ClientHarness_LoopDatagrams(NS_SERVER);
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    const FuzzBytes forward = {8, 65, 30, 255};
    const FuzzBytes forwardUp = {8, 66, 30, 20};
    const FuzzBytes attack = {0, 1, 72, 255};
    const FuzzBytes attackUp = {8, 2, 72, 16};
    const FuzzBytes mouse = {10, 20, 250, 16};
    FuzzBytes moveup = {9, 0};
    for (char c : std::string(" 30 1000 1"))
        moveup.push_back(static_cast<uint8_t>(c));
    FuzzBytes first = {0x20};
    const FuzzBytes joined = Fuzz_Join({forward, attack, mouse, moveup, attackUp, forwardUp});
    first.insert(first.end(), joined.begin(), joined.end());
    FuzzBytes locating = {0x15};
    const FuzzBytes mode = {12, 2, 0, 16};
    const FuzzBytes located = Fuzz_Join({mode, mouse, {12, 1, 0, 16}});
    locating.insert(locating.end(), located.begin(), located.end());
    return {first, locating};
}
