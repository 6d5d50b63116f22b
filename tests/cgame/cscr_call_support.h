#pragma once
// Client builtins called as the client VM calls them: found by name through the client tables
// and run with their arguments on the client instance's stack, inside a running thread so that a
// script error unwinds the call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cgame/cscr_builtins.h"
#include "cgame/cscr_methods.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_var_test_support.h"
#include "clientscript/scr_vm_errors.h"

class CScrCallTest : public ScriptVarTest {
protected:
    // What a call left: its script error ("" when none) and the values it returned.
    struct Result {
        std::string error;
        std::vector<VariableValue> returned;
    };

    static BuiltinFunction Function(const char *name)
    {
        int developer = 0, minArgs = 0, maxArgs = 0;
        const BuiltinFunction handler = CScr_GetFunction(&name, &developer, &minArgs, &maxArgs);
        EXPECT_TRUE(handler) << name;
        return handler;
    }

    // Runs fn as a builtin of a running thread runs, where a script error unwinds it; the error
    // ("" when none).
    template <class Fn> static std::string InThread(Fn &&fn)
    {
        return ScriptError(kClient, [&] {
            gScrVmPub[kClient].function_count = 1;
            ++g_script_error_level[kClient];
            try {
                fn();
            } catch (const ScrErrorUnwind &) {
            }
            --g_script_error_level[kClient];
            gScrVmPub[kClient].function_count = 0;
        });
    }
    // Calls the handler with the arguments (the first given first); every returned value's
    // reference is released by Release.
    template <class Handler> Result Run(Handler handler, std::vector<VariableValue> args)
    {
        BeginBuiltinCall(kClient, static_cast<unsigned int>(args.size()));
        VariableValue *top = gScrVmPub[kClient].top;
        for (size_t i = 0; i < args.size(); ++i)
            top[-static_cast<int>(i)] = args[i];
        Result result;
        result.error = InThread(handler);
        result.returned = TakeReturned(kClient);
        return result;
    }
    Result Call(const char *name, std::vector<VariableValue> args)
    {
        const BuiltinFunction handler = Function(name);
        if (!handler)
            return {"no such builtin", {}};
        return Run(handler, std::move(args));
    }
    Result CallMethod(const char *name, scr_entref_t self, std::vector<VariableValue> args)
    {
        int developer = 0, minArgs = 0, maxArgs = 0;
        const BuiltinMethod handler = CScr_GetMethod(&name, &developer, &minArgs, &maxArgs);
        EXPECT_TRUE(handler) << name;
        if (!handler)
            return {"no such builtin", {}};
        return Run([&] { handler(self); }, std::move(args));
    }
    static void Release(Result &result)
    {
        for (VariableValue &value : result.returned)
            Scr_RemoveRefToValue(kClient, &value);
        result.returned.clear();
    }
    // A localized string value with one reference.
    static VariableValue IStr(const char *text)
    {
        VariableValue value = Str(text);
        value.type = VAR_LOCALIZED_STRING;
        return value;
    }
};
