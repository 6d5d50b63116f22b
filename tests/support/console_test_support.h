#pragma once
// What the console and message-window tests share: a font that measures every printable
// character 8 pixels wide and 16 high, and the texts of a window's active lines.
#include <cstdint>
#include <string>
#include <vector>

#include "client/cl_console.h"
#include "client/cl_keys.h"
#include "client/client.h"
#include "gfx_d3d/r_init.h"
#include "gfx_d3d/r_test_support.h"
#include "qcommon/cmd.h"
#include "support/client_harness.h"
#include "support/engine_env.h"
#include "gfx_d3d/r_font.h"

struct FixedFont {
    FixedFont()
    {
        for (int i = 0; i < 95; ++i) {
            glyphs[i] = {};
            glyphs[i].letter = static_cast<uint16_t>(32 + i);
            glyphs[i].dx = 8;
        }
        font = {};
        font.fontName = "fonts/test";
        font.pixelHeight = 16;
        font.glyphCount = 95;
        font.glyphs = glyphs;
    }
    Glyph glyphs[95];
    Font font;
};

// The window's active lines, oldest first, as their stored bytes.
inline std::vector<std::string> MessageWindowLines(const MessageWindow *wnd)
{
    std::vector<std::string> lines;
    for (int i = 0; i < wnd->activeLineCount; ++i) {
        const MessageLine &line = wnd->lines[(wnd->firstLineIndex + i) % wnd->lineCount];
        std::string text;
        for (int k = 0; k < line.textBufSize; ++k)
            text += wnd->circBuffer[(line.textBufPos + k) % wnd->textBufSize];
        lines.push_back(text);
    }
    return lines;
}

// The start the console tests share: the core engine, the local clients, the command buffer,
// the keys and a console drawn with the fixed font.
inline void ConsoleTest_Start(ClientHarness &harness, FixedFont &font)
{
    EngineEnv_InitCore();
    harness.AllocateLocalClients();
    Cbuf_Init();
    Key_Init();
    Con_InitChannels();
    Con_Shutdown();
    Con_Init();
    Con_SetConsoleFont(&font.font);
}

// The console start and a registered renderer in its frame, the client's server time 1000: the
// start of the tests that draw the message windows.
inline void ConsoleTest_StartDrawing(ClientHarness &harness, FixedFont &font)
{
    ConsoleTest_Start(harness, font);
    RendererTest_EnsureDvars();
    R_Init(&GFX_DEDICATED_CONFIG);
    rg.registered = true;
    R_BeginFrame();
    CL_GetLocalClientGlobals(0)->serverTime = 1000;
}
