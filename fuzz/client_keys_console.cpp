// Key and console text as configuration files and the platform hand it to the client: binding
// command lines ("bind", "bind2", "unbind", "bindaxis", ...), key and character events through
// the catchers (console line, chat line, bindings), gamepad axes, and printed text wrapped into
// the message windows, with the console drawn after each step as a frame would.
#include "fuzz_harness.h"

#include <memory>
#include <string>

#include "client/cl_console.h"
#include "client/cl_gamepad.h"
#include "client/cl_keyevents.h"
#include "client/cl_keys.h"
#include "client/client.h"
#include "gfx_d3d/r_font.h"
#include "qcommon/cmd.h"
#include "support/client_harness.h"
#include "support/engine_env.h"

// Replays one input as a short session on local client 0. Fuzz_One takes the connection state from
// the first byte and splits the rest into parts, and Fuzz_Step turns each part of two bytes or
// more into one event followed by a console draw. The client, key bindings, console and font are
// set up once and outlive an input, so Fuzz_One ends by clearing what the events left behind.
static std::unique_ptr<ClientHarness> s_client;
static Glyph s_glyphs[95];
static Font s_font;

static const char *const kCommands[] = {"bind",          "bind2",      "unbind",     "unbind2",
                                        "unbindall",     "bindlist",   "bindaxis",   "unbindallaxis",
                                        "chatmodepublic", "chatmodeteam", "updateMustHaveBindings", "con_echo"};

void Fuzz_Init()
{
    EngineEnv_InitMessages();
    EngineEnv_InitNetProto();
    Con_InitChannels();
    s_client = std::make_unique<ClientHarness>();
    s_client->AllocateLocalClients();
    Key_Init();
    CL_InitGamepadCommands();
    Con_Init();
    // Covers characters 32 to 126, with dx cycling from 4 to 11 so that lines of equal length
    // differ in width: 'A' is i = 33, giving 4 + 1 = 5.
    for (int i = 0; i < 95; ++i) {
        s_glyphs[i] = {};
        s_glyphs[i].letter = static_cast<uint16_t>(32 + i);
        s_glyphs[i].dx = static_cast<uint8_t>(4 + (i & 7));
    }
    s_font = {};
    s_font.fontName = "fonts/fuzz";
    s_font.pixelHeight = 16;
    s_font.glyphCount = 95;
    s_font.glyphs = s_glyphs;
    Con_SetConsoleFont(&s_font);
}

static void Fuzz_Step(const FuzzBytes &part)
{
    if (part.size() < 2)
        return;
    const FuzzBytes rest(part.begin() + 1, part.end());
    // The low three bits pick the event; the bits above them serve as extra arguments in some
    // cases.
    switch (part[0] & 7) {
    case 0: {
        const std::string line = Fuzz_CommandLine(kCommands, sizeof(kCommands) / sizeof(kCommands[0]), rest);
        Cmd_ExecuteLineNoItem(0, 0, line.c_str());
        break;
    }
    case 1:
        // Key numbers beyond the table are refused where they enter.
        CL_KeyEvent(0, static_cast<int>(part[1]) - 8 + ((part[0] >> 3) & 1) * 256, (part[0] >> 4) & 1,
                    static_cast<unsigned>(part.size()));
        break;
    case 2:
        for (uint8_t c : rest)
            CL_CharEvent(0, c);
        break;
    case 3: {
        const std::string text(rest.begin(), rest.end());
        Con_PrintText(0, part[1] & 0x3F, text.c_str(), 0, (part[0] >> 3) * 8, part[0] & 0x40 ? 1 : 0);
        break;
    }
    case 4:
        // Bytes 2 and 3 form a little-endian signed value, doubled to reach past 16 bits: FF 7F is
        // 32767, passed as 65534.
        if (part.size() >= 4)
            CL_GamepadEvent(0, part[1] % 6, static_cast<int16_t>(part[2] | (part[3] << 8)) * 2, 100);
        break;
    case 5:
        // Later key and character parts of the same input are routed by this value.
        CL_GetLocalClientState(0)->keyCatchers = part[1];
        break;
    case 6:
        CL_GamepadButtonEvent(0, 0, part[1], (part[0] >> 3) % 3, 50, 0);
        break;
    default:
        Cbuf_Execute(0, 0);
        break;
    }
    Con_DrawConsole(0);
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    if (size < 1)
        return;
    s_client->ActivateLocalClient(0, static_cast<connstate_t>(input[0] % CA_COUNT));
    CL_GetLocalClientState(0)->keyCatchers = 0;
    for (const FuzzBytes &part : Fuzz_Split(input + 1, size - 1))
        Fuzz_Step(part);
    // The command buffer is reset last, so text still queued by the events or by these calls
    // cannot run in the next input.
    Key_ClearStates(0);
    Cmd_ExecuteLineNoItem(0, 0, "unbindall");
    Cmd_ExecuteLineNoItem(0, 0, "clear");
    Cbuf_Init();
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    auto line = [](uint8_t command, const std::string &args) {
        FuzzBytes part = {0, command};
        for (char c : args)
            part.push_back(static_cast<uint8_t>(c));
        return part;
    };
    const FuzzBytes bind = line(0, " x say \"a b\" c");
    const FuzzBytes axis = line(6, " a_lstick_y va_forward map_squared");
    // The added 8 cancels the 8 that Fuzz_Step subtracts; 0x11 is event 1 with bit 4 set.
    const FuzzBytes press = {0x11, 'x' + 8};
    const FuzzBytes grave = {0x11, 96 + 8};
    const FuzzBytes typed = {2, 'h', 'i', '^', '1', 22};
    const FuzzBytes enter = {0x11, 13 + 8};
    const FuzzBytes print = {0x53, 0, 'l', 'o', 'n', 'g', ' ', 't', 'e', 'x', 't', ' ', '^', '3', 'w', 'r', 'a', 'p', 's',
                             ' ', '^', 'H', 1, 1, 2, 'a', 'b', '\n'};
    const FuzzBytes stick = {4, 3, 0xFF, 0x7F};
    const FuzzBytes chat = line(8, "");
    FuzzBytes first = {10};
    // Order matters: the binding exists before its key is pressed, and the same text is typed once
    // after the grave key and again after the chat command.
    const FuzzBytes joined = Fuzz_Join({bind, axis, press, grave, typed, enter, print, stick, chat, typed, enter});
    first.insert(first.end(), joined.begin(), joined.end());
    return {first};
}
