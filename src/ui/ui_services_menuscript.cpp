#include "qcommon/com_print.h"
#include "ui/ui_item_script.h"

// The front end's own script commands do not exist in the dedicated server: the command is
// reported and its arguments, up to the next ";", are skipped.
void UI_RunMenuScript(int, UiContext *, ItemDef *, const char **args, const char *, const char *command)
{
    Com_Printf(CON_CHANNEL_UI, "Unknown menu script command '%s'\n", command);
    char token[1024];
    while (String_Parse(args, token, sizeof(token))) {
        if (token[0] == ';' && !token[1])
            return;
    }
}
