/*
 * Pushes the arguments on the script VM's stack, runs the builtin with the counters set as for a
 * call, and copies its result out before the stack is unwound. The stack top saved on entry marks
 * where the unwinding stops. A script error is caught first, so the same cleanup runs on both
 * paths, and is reported only afterwards.
 */
#include "support/scr_call_builtin.h"

#include <string>

#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "qcommon/com_error.h"
#include "universal/q_shared.h"

ScrValue Scr_CallBuiltin(int inst, void (*builtin)(int inst), const ScrValue *args, int count)
{
    static std::string s_resultText;
    scrVmPub_t &vm = gScrVmPub[inst];
    VariableValue *base = vm.top;
    // Pushing from the last argument to the first leaves args[0] on top of the stack.
    for (int i = count - 1; i >= 0; --i) {
        switch (args[i].type) {
        case VAR_INTEGER:
            Scr_AddInt(inst, args[i].intValue);
            break;
        case VAR_STRING:
            Scr_AddString(inst, args[i].stringValue ? args[i].stringValue : "");
            break;
        case VAR_LOCALIZED_STRING:
            Scr_AddIString(inst, args[i].stringValue ? args[i].stringValue : "");
            break;
        case VAR_FLOAT:
            // A float argument travels in intValue, so only whole numbers can be passed: 3 becomes
            // 3.0f.
            Scr_AddFloat(inst, static_cast<float>(args[i].intValue));
            break;
        default:
            Scr_AddUndefined(inst);
            break;
        }
    }
    // The pushed values become the builtin's arguments, and the zeroed inparamcount then shows
    // whether it added a result.
    vm.inparamcount = 0;
    vm.outparamcount = static_cast<unsigned int>(count);
    // Inside a builtin call a script error unwinds to the caller's recovery point.
    const int savedCount = vm.function_count;
    vm.function_count = savedCount + 1;
    ScrValue result{VAR_UNDEFINED, 0, nullptr};
    bool raised = false;
    // The call is one VM invocation, which a script error unwinds to.
    ++g_script_error_level[inst];
    try {
        builtin(inst);
    } catch (const ScrErrorUnwind &) {
        raised = true;
    }
    --g_script_error_level[inst];
    vm.function_count = savedCount;
    Scr_ClearOutParams(inst);
    if (vm.inparamcount && !raised) {
        const VariableValue &top = *vm.top;
        result.type = top.type;
        if (top.type == VAR_INTEGER) {
            result.intValue = top.u.intValue;
        } else if (top.type == VAR_STRING || top.type == VAR_LOCALIZED_STRING) {
            // The text is copied before the loop below drops the stack's reference to the string.
            // The returned pointer refers to this static copy.
            s_resultText = SL_ConvertToString(top.u.stringValue);
            result.stringValue = s_resultText.c_str();
        }
    }
    while (vm.top != base) {
        Scr_RemoveRefToValue(inst, vm.top);
        --vm.top;
    }
    vm.inparamcount = 0;
    if (raised) {
        // The message is copied first, because the next line clears it.
        const std::string message = gScrVarPub[inst].error_message ? gScrVarPub[inst].error_message : "";
        Scr_ClearErrorMessage(inst);
        Com_Error(ERR_SCRIPT, "\x15%s", message.c_str());
    }
    return result;
}
