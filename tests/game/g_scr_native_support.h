#pragma once
// Builtins of the server game called as the virtual machine calls them, on a started game: found
// by name in the tables, arguments pushed in the script's order, the script error taken as text
// and the pushed result handed back.
#include <functional>
#include <string>
#include <vector>

#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_vm.h"
#include "clientscript/scr_vm_errors.h"
#include "clientscript/scr_vm_native.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "game/g_spawn.h"
#include "game/g_test_support.h"
#include "game/g_utils.h"

class ScrNativeGameTest : public GameTest {
protected:
    using Arg = std::function<void()>;
    static constexpr scriptInstance_t kInst = SCRIPTINSTANCE_SERVER;

    static Arg S(const char *text)
    {
        return [text] { Scr_AddString(kInst, text); };
    }
    static Arg I(int value)
    {
        return [value] { Scr_AddInt(kInst, value); };
    }
    static Arg F(float value)
    {
        return [value] { Scr_AddFloat(kInst, value); };
    }
    static Arg V(float x, float y, float z)
    {
        return [=] {
            const float v[3] = {x, y, z};
            Scr_AddVector(kInst, v);
        };
    }
    // An array of the ints, in order.
    static Arg Ints(std::vector<int> values)
    {
        return [values] {
            Scr_MakeArray(kInst);
            for (int value : values) {
                Scr_AddInt(kInst, value);
                Scr_AddArray(kInst);
            }
        };
    }
    static Arg E(game_entity_t *ent)
    {
        return [ent] { GScr_AddEntity(ent); };
    }

    // The script error of the call, "" when none; the result it pushed lands in m_result.
    std::string Function(const char *name, const std::vector<Arg> &args)
    {
        const char *found = name;
        int type, minArgs, maxArgs;
        const BuiltinFunction fn = GScr_GetFunction(&found, &type, &minArgs, &maxArgs);
        EXPECT_TRUE(fn) << name;
        return Run(args, [&] { fn(); });
    }
    std::string Method(game_entity_t *self, const char *name, const std::vector<Arg> &args)
    {
        const char *found = name;
        int type, minArgs, maxArgs;
        const BuiltinMethod fn = Scr_GetMethod(&found, &type, &minArgs, &maxArgs);
        EXPECT_TRUE(fn) << name;
        const scr_entref_t ref{static_cast<uint16_t>(self->s.number), CLASS_NUM_ENTITY, 0};
        return Run(args, [&] { fn(ref); });
    }

    // The result of the last call: an entity, an int, a vector component.
    game_entity_t *ResultEntity() const
    {
        if (m_result.type != VAR_POINTER)
            return nullptr;
        const scr_entref_t ref = Scr_GetEntityIdRef(kInst, m_result.u.pointerValue);
        return &g_entities[ref.entnum];
    }
    int ResultInt() const { return m_result.type == VAR_INTEGER ? m_result.u.intValue : -12345; }
    VariableValue m_result = {};

    // A new entity of the class.
    game_entity_t *Spawned(const char *classname)
    {
        game_entity_t *ent = G_Spawn();
        SetClass(ent, classname);
        return ent;
    }
    static void SetClass(game_entity_t *ent, const char *classname)
    {
        const unsigned int name = SL_GetString(classname, 0);
        Scr_SetString(&ent->classname, name);
        SL_RemoveRefToString(name);
    }

private:
    template <class Fn> std::string Run(const std::vector<Arg> &args, Fn &&fn)
    {
        scrVmPub_t &vm = gScrVmPub[kInst];
        for (auto arg = args.rbegin(); arg != args.rend(); ++arg)
            (*arg)();
        vm.outparamcount = vm.inparamcount;
        vm.inparamcount = 0;
        ++vm.function_count;
        ++g_script_error_level[kInst];
        std::string error;
        if (m_result.type == VAR_POINTER)
            Scr_RemoveRefToValue(kInst, &m_result);
        m_result = {};
        try {
            fn();
        } catch (const ScrErrorUnwind &) {
            error = gScrVarPub[kInst].error_message;
            Scr_ClearErrorMessage(kInst);
        } catch (...) {
            // A drop error unwinds past the call: the call's frame is taken down first.
            --g_script_error_level[kInst];
            --vm.function_count;
            Scr_ClearOutParams(kInst);
            throw;
        }
        --g_script_error_level[kInst];
        --vm.function_count;
        Scr_ClearOutParams(kInst);
        if (vm.inparamcount) {
            m_result = *vm.top;
            if (m_result.type != VAR_POINTER)
                Scr_RemoveRefToValue(kInst, vm.top);
            --vm.top;
            vm.inparamcount = 0;
        }
        return error;
    }

protected:
    void ReleaseTestData() override
    {
        if (m_result.type == VAR_POINTER)
            Scr_RemoveRefToValue(kInst, &m_result);
        m_result = {};
    }
};
