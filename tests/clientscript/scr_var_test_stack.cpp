/*
 * Gives tests direct access to an instance's value stack, where top points at the last used slot
 * and the values of a call lie above a base the caller noted earlier.
 */
#include "clientscript/scr_var_test_stack.h"

#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_native.h"

VariableValue *ScrVarTest_StackTop(scriptInstance_t inst)
{
    return gScrVmPub[inst].top;
}

void ScrVarTest_BeginBuiltinCall(scriptInstance_t inst, unsigned int count)
{
    scrVmPub_t &vm = gScrVmPub[inst];
    for (unsigned int i = 0; i < count; ++i) {
        ++vm.top;
        vm.top->type = VAR_UNDEFINED;
        vm.top->u.intValue = 0;
    }
    vm.outparamcount = count;
    vm.inparamcount = 0;
}

int ScrVarTest_EndBuiltinCall(scriptInstance_t inst, VariableValue *base, VariableValue *out, int maxCount)
{
    Scr_ClearOutParams(inst);
    scrVmPub_t &vm = gScrVmPub[inst];
    int count = 0;
    // Values beyond maxCount are released here, and the copied ones pass their references to the
    // caller. The result counts both, so it may exceed maxCount: 10 values with room for 8 return
    // 10.
    for (VariableValue *v = base + 1; v <= vm.top; ++v) {
        if (count < maxCount)
            out[count] = *v;
        else
            Scr_RemoveRefToValue(inst, v);
        ++count;
    }
    vm.top = base;
    vm.inparamcount = 0;
    return count;
}

VariableValue *ScrVarTest_PushSlot(scriptInstance_t inst, const VariableValue &value)
{
    scrVmPub_t &vm = gScrVmPub[inst];
    *++vm.top = value;
    return vm.top;
}

void ScrVarTest_PopSlot(scriptInstance_t inst)
{
    --gScrVmPub[inst].top;
}
