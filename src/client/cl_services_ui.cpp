/*
 * Translates between command text and the two kinds of binding in the key layer: a binding number,
 * stored per binding set, and free command text, which is used with set 0 alone. The calls that
 * take a command ask Key_GetBindingIndex for its number first, and a result of 0 selects the text
 * path.
 */
#include "client/cl_services_ui.h"

#include <cstdio>

#include "client/cl_field.h"
#include "client/cl_input.h"
#include "client/cl_keys.h"
#include "qcommon/cmd.h"
#include "universal/q_shared.h"

// The menus' key calls, over the key bindings and edit fields of the key layer.
bool Key_GetOverstrike(int localClientNum)
{
    return Key_GetOverstrikeMode(localClientNum);
}

void Key_SetOverstrike(int localClientNum, bool on)
{
    Key_SetOverstrikeMode(localClientNum, on);
}

const char *Key_GetBinding(int localClientNum, int key)
{
    return Key_GetBindingText(localClientNum, key);
}

void Key_BindCommand(int localClientNum, int bindingSet, int key, const char *command)
{
    if (!command || !command[0] || bindingSet < 0 || bindingSet >= BIND_INDEX_COUNT)
        return;
    const int binding = Key_GetBindingIndex(command);
    // Text without a binding number has no place in set 1: there the call changes nothing.
    if (binding)
        Key_SetBinding(localClientNum, key, binding, bindingSet);
    else if (bindingSet == 0)
        Key_SetCommandText(localClientNum, key, command);
}

void Key_UnbindCommand(int localClientNum, int bindingSet, const char *command)
{
    if (!command || !command[0] || bindingSet < 0 || bindingSet >= BIND_INDEX_COUNT)
        return;
    const int binding = Key_GetBindingIndex(command);
    for (int key = 0; key < MAX_KEYS; ++key) {
        KeyRecord &record = Key_GetKeyboardState(localClientNum)->keys[key];
        // A numbered command is matched by number in the given set; other text is compared without
        // regard to case.
        if (binding && record.binding[bindingSet] == binding)
            Key_SetBinding(localClientNum, key, 0, bindingSet);
        else if (!binding && bindingSet == 0 && record.command && !I_stricmp(record.command, command))
            Key_SetCommandText(localClientNum, key, "");
    }
}

int Key_GetKeysForCommand(int localClientNum, int bindingSet, const char *command, int *keys)
{
    // Both slots are written before the arguments are checked, so keys needs room for two even
    // when the result is 0.
    keys[0] = keys[1] = -1;
    if (!command || !command[0] || bindingSet < 0 || bindingSet >= BIND_INDEX_COUNT)
        return 0;
    const int binding = Key_GetBindingIndex(command);
    if (binding)
        return Key_GetKeysForBinding(keys, localClientNum, binding, bindingSet, 0);
    return bindingSet == 0 ? Key_GetKeysForCommandText(keys, localClientNum, command, 0) : 0;
}

void CL_ButtonCommand(int localClientNum, const char *command, int key, float value)
{
    if (!command || !command[0])
        return;
    if (const int binding = Key_GetBindingIndex(command)) {
        IN_ExecBinding(localClientNum, binding, key, value);
        return;
    }
    // The newline ends the line in the command buffer; key and value are not passed on along this
    // path.
    char line[1024];
    std::snprintf(line, sizeof(line), "%s\n", command);
    Cbuf_AddText(localClientNum, line);
}
