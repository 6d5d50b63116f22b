#pragma once
// Builtins of the server game called as natives on a started game: arguments pushed as scripts
// pass them, the handler found by name in the builtin tables, its script error and the value it
// returned given back as text.
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "clientscript/scr_builtin_call_support.h"
#include "clientscript/scr_entity.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "qcommon/com_error.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_test_support.h"

template <class Base> class BuiltinCalls : public Base {
protected:
    using Arg = std::function<void()>;
    struct Result {
        std::string error; // "" when the call raised none
        std::string value; // "undefined" when it returned nothing
        bool terminal = false;
    };

    static constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

    static Arg I(int v)
    {
        return [v] { Scr_AddInt(kInst, v); };
    }
    static Arg F(float v)
    {
        return [v] { Scr_AddFloat(kInst, v); };
    }
    static Arg S(std::string v)
    {
        return [v] { Scr_AddString(kInst, v.c_str()); };
    }
    static Arg U()
    {
        return [] { Scr_AddUndefined(kInst); };
    }
    static Arg IS(std::string v)
    {
        return [v] { Scr_AddIString(kInst, v.c_str()); };
    }
    static Arg V(float x, float y, float z)
    {
        return [=] {
            const float v[3] = {x, y, z};
            Scr_AddVector(kInst, v);
        };
    }
    Arg E(int entnum)
    {
        m_entityObjects.push_back(entnum);
        return [entnum] { Scr_AddEntityNum(kInst, entnum, CLASS_NUM_ENTITY, 0); };
    }
    // The entity objects the calls made go before the game does.
    void TearDown() override
    {
        for (int entnum : m_entityObjects)
            Scr_FreeEntityNum(kInst, entnum, CLASS_NUM_ENTITY);
        Base::TearDown();
    }

    Result Function(const char *name, std::vector<Arg> args)
    {
        const char *found = name;
        int type = -1, minArgs = -1, maxArgs = -1;
        const BuiltinFunction fn = GScr_GetFunction(&found, &type, &minArgs, &maxArgs);
        EXPECT_TRUE(fn) << name;
        return Native(args, [&] { fn(); });
    }
    Result Method(int entnum, const char *name, std::vector<Arg> args)
    {
        const char *found = name;
        int type = -1, minArgs = -1, maxArgs = -1;
        const BuiltinMethod fn = Scr_GetMethod(&found, &type, &minArgs, &maxArgs);
        EXPECT_TRUE(fn) << name;
        const scr_entref_t ref{static_cast<uint16_t>(entnum), CLASS_NUM_ENTITY, 0};
        return Native(args, [&] { fn(ref); });
    }
    std::string Error(const char *name, std::vector<Arg> args) { return Function(name, std::move(args)).error; }
    std::string Value(const char *name, std::vector<Arg> args) { return Function(name, std::move(args)).value; }

private:
    std::vector<int> m_entityObjects;

    Result Native(const std::vector<Arg> &args, const std::function<void()> &fn)
    {
        scrVmPub_t &vm = gScrVmPub[kInst];
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            (*it)();
        vm.outparamcount = vm.inparamcount;
        vm.inparamcount = 0;
        // Called from no script: an earlier test's code position may point into freed code.
        gFs[kInst].pos = nullptr;
        ++vm.function_count;
        ++g_script_error_level[kInst];
        Result result{"", "undefined"};
        try {
            fn();
        } catch (const ScrErrorUnwind &) {
            result.error = gScrVarPub[kInst].error_message;
            Scr_ClearErrorMessage(kInst);
        } catch (const ComErrorUnwind &) {
            // A terminal script error ends the script system's run: the message is kept.
            result.terminal = true;
            result.error = gScrVarPub[kInst].error_message ? gScrVarPub[kInst].error_message : Com_GetErrorMessage();
            Scr_ClearErrorMessage(kInst);
            gScrVmPub[kInst].unrecoverable_error = false;
            com_errorEntered = 0;
        }
        --g_script_error_level[kInst];
        --vm.function_count;
        Scr_ClearOutParams(kInst);
        if (vm.inparamcount)
            result.value = builtin_call_support::ValueText(*vm.top);
        while (vm.inparamcount) {
            Scr_RemoveRefToValue(kInst, vm.top--);
            --vm.inparamcount;
        }
        return result;
    }
};

using GameBuiltinTest = BuiltinCalls<GameTest>;
