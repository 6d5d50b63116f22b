#pragma once
// The actor methods' fixture: the zombies test map's actor as "self", developer prints on, and
// calls of a method with arguments that return what it pushed and the script error it raised.
#include <string>
#include <vector>

#include "clientscript/scr_entity.h"
#include "clientscript/scr_stringlist.h"
#include "clientscript/scr_variable.h"
#include "clientscript/scr_vm.h"
#include "game/actor_test_support.h"
#include "game/g_scr_const.h"
#include "game/g_utils.h"
#include "support/engine_env.h"

template <class Base> class ActorMethodsTestOn : public Base {
protected:
    static constexpr scriptInstance_t kServer = SCRIPTINSTANCE_SERVER;
    using Base::Pointer;
    void SetUp() override
    {
        Base::SetUp();
        m_actor = Actor_FirstActor(-1);
        ASSERT_NE(nullptr, m_actor);
        m_ref = {static_cast<uint16_t>(m_actor->ent->s.number), 0, 0};
        EngineEnv_SetInt("developer", 1);
    }
    void TearDown() override
    {
        EngineEnv_SetInt("developer", 0);
        Base::TearDown();
    }
    // The int or bool the method returned, -1 for nothing; the script error in *error.
    template <class Fn> int Call(const std::vector<VariableValue> &args, Fn &&fn, std::string *error = nullptr)
    {
        int out = -1;
        Run(args, fn, error, [&](const VariableValue &v) {
            if (v.type == VAR_INTEGER)
                out = v.u.intValue;
        });
        return out;
    }
    // What the method pushed: an int, float, string or vector as text ("" for nothing).
    template <class Fn> std::string Text(const std::vector<VariableValue> &args, Fn &&fn, std::string *error = nullptr)
    {
        std::string out;
        Run(args, fn, error, [&](const VariableValue &v) { out = ValueText(v); });
        return out;
    }
    // Calls the method on the actor; take sees the one value it pushed, which is then released.
    template <class Fn, class Take>
    void Run(const std::vector<VariableValue> &args, Fn &&fn, std::string *error, Take &&take)
    {
        const std::string raised = this->AsNative(args, [&] {
            scrVmPub_t &vm = gScrVmPub[kServer];
            const VariableValue *base = vm.top - args.size();
            fn(m_ref);
            if (vm.top != base + 1 || vm.outparamcount)
                return;
            take(*vm.top);
            Scr_RemoveRefToValue(kServer, vm.top);
            --vm.top;
            vm.inparamcount = 0;
        });
        if (error)
            *error = raised;
    }
    // A player on the actor's far side whose eye looks over the floor.
    game_entity_t *Watcher()
    {
        const float *o = m_actor->ent->r.currentOrigin;
        const float at[3] = {o[0], o[1] - 200.0f, o[2]};
        game_entity_t *player = this->AddPlayer(0, at, 2);
        if (player->classname)
            SL_RemoveRefToString(player->classname);
        SL_AddRefToString(scr_const.player);
        player->classname = scr_const.player; // released with the entity
        return player;
    }
    static VariableValue Ent(const game_entity_t *ent)
    {
        const unsigned int id = GetEntityId(kServer, ent->s.number, 0, 0);
        Scr_AddRefToObject(kServer, id);
        return Pointer(id);
    }
    static std::string ValueText(const VariableValue &v)
    {
        switch (v.type) {
        case VAR_INTEGER:
            return std::to_string(v.u.intValue);
        case VAR_FLOAT:
            return std::to_string(v.u.floatValue);
        case VAR_STRING:
            return SL_ConvertToString(v.u.stringValue);
        case VAR_VECTOR:
            return std::to_string(v.u.vectorValue[0]) + " " + std::to_string(v.u.vectorValue[1]) + " " +
                   std::to_string(v.u.vectorValue[2]);
        default:
            return "type " + std::to_string(v.type);
        }
    }
    actor_t *m_actor = nullptr;
    scr_entref_t m_ref = {};
};

using ActorMethodsTest = ActorMethodsTestOn<ZombieGameTest>;
