// Developer-menu paths as the console commands hand them over: each line of the input is an
// operation letter and a path; the tree is filled, opened, drawn and emptied.
#include "fuzz_harness.h"

#include <string>

#include "devgui/devgui.h"
#include "devgui/devgui_draw.h"
#include "qcommon/cmd.h"
#include "qcommon/dvar.h"

void Fuzz_Init()
{
    Fuzz_StartFileSystem();
}

void Fuzz_One(const uint8_t *input, size_t size)
{
    // Paired with the shutdown at the end, so each input builds its tree from an empty menu.
    DevGui_Init();
    static const dvar_t *s_dvars[3];
    // Registered on the first input only; the static pointers serve later inputs, with the first
    // slot telling whether that was done.
    if (!s_dvars[0]) {
        s_dvars[0] = Dvar_RegisterInt("fuzz_devgui_int", 2, 2, 2, 0, "");
        s_dvars[1] = Dvar_RegisterColor("fuzz_devgui_colour", 1.0f, 0.5f, 0.0f, 1.0f, 0, "");
        s_dvars[2] = Dvar_RegisterString("fuzz_devgui_text", "x", 0, "");
    }
    // Built with its length, so zero bytes stay in the text; a path holding one ends there once
    // passed as a C string.
    const std::string text(reinterpret_cast<const char *>(input), size);
    size_t start = 0;
    int line = 0;
    // Empty lines count towards the 256 too.
    while (start < text.size() && line++ < 256) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string row = text.substr(start, end - start);
        // For a last line without a newline this is one past the size, which ends the loop.
        start = end + 1;
        if (row.empty())
            continue;
        const std::string path = row.substr(1);
        const dvar_t *dvar = s_dvars[static_cast<unsigned char>(row[0]) % 3];
        switch (row[0]) {
        case 'd':
            DevGui_AddDvar(path.c_str(), dvar);
            break;
        case 'l':
            DevGui_AddDvarListItem(path.c_str(), s_dvars[0]);
            break;
        case 'c':
            DevGui_AddCommand(path.c_str(), "");
            break;
        case 'o':
            DevGui_OpenPath(path.c_str());
            break;
        case 'r':
            DevGui_RemovePath(path.c_str());
            break;
        case 'e':
            DevGui_PathExists(path.c_str());
            break;
        case 't':
            DevGui_Toggle_f();
            break;
        case 'p': // key presses and releases of the shown menu, one a character
            for (char key : path) {
                // The cast keeps codes above 127 positive: 0x9b arrives as 155 even where char is
                // signed.
                DevGui_KeyEvent(static_cast<unsigned char>(key), true);
                DevGui_KeyEvent(static_cast<unsigned char>(key), false);
            }
            break;
        case 'k':
            // Set by hand, so a key can be bound without first opening a binding prompt through
            // the menu.
            devguiGlob.waitingForKey = true;
            DevGui_KeyBindEvent(path.empty() ? 0 : static_cast<unsigned char>(path[0]));
            break;
        default:
            // Any other letter picks one of four values by its code: 'z' is 122, giving 2.
            DevGui_AdvanceSelection(static_cast<unsigned char>(row[0]) % 4);
            break;
        }
        DevGui_Draw(0);
    }
    // Runs the command text still queued before the menu goes, so it does not wait for the next
    // input.
    Cbuf_Execute(0, 0);
    DevGui_Shutdown();
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    // The order matters: entries are added before they are opened, and the 'e' line asks in other
    // letter case for the path just removed.
    return {
        Fuzz_Bytes("dMain:1/Maps:3/Size\nlTune/Pair/First\nlTune/Pair/Second\ncTools/Restart\noMain/Maps/Size\n"
                   "t\nkX\noTune/Pair\np\x9b\x9d\x9d\x9b\x9c\x1b\x9a\x0d\nrMain/Maps\neMAIN/maps\nda/b:5//c\ndx//y/z\n"),
    };
}
