#pragma once
// A player entity (1) and a plain entity (2) with their script objects, for calling player methods
// as scripts do: Method(entnum, name, args) emits the call, its value left on the stack.
#include "clientscript/scr_builtin_call_support.h"

#include <deque>
#include <memory>
#include <vector>

#include "clientscript/scr_entity.h"
#include "game/g_local.h"
#include "game/g_scr_builtins.h"
#include "support/loc_test_support.h"

class GScrPlayerWeaponsTest : public ScriptBuiltinCallTest {
protected:
    void SetUp() override
    {
        ScriptBuiltinCallTest::SetUp();
        // Weapon names are looked up, and registered on first use, without a fast file to load from.
        LocTest_SetFastFiles(false);
        m_client = std::make_unique<game_client_t>();
        // Entity 2 is no player, whatever a started game left in its client slot.
        g_entities[1] = game_entity_t{};
        g_entities[2] = game_entity_t{};
        g_entities[1].r.inuse = 1;
        g_entities[1].client = m_client.get();
        g_entities[2].r.inuse = 1;
        Scr_SetClassMap(SCRIPTINSTANCE_SERVER, 0);
        // The test holds the two entity objects, as their entities' script references do.
        for (int entnum : {1, 2}) {
            m_ids[entnum] = GetEntityId(SCRIPTINSTANCE_SERVER, entnum, 0, 0);
            Scr_AddRefToObject(SCRIPTINSTANCE_SERVER, m_ids[entnum]);
        }
    }
    void TearDown() override
    {
        for (int entnum : {1, 2}) {
            Scr_RemoveRefToObject(SCRIPTINSTANCE_SERVER, m_ids[entnum]);
            Scr_FreeEntityNum(SCRIPTINSTANCE_SERVER, entnum, 0);
        }
        Scr_RemoveClassMap(SCRIPTINSTANCE_SERVER, 0);
        LocTest_SetFastFiles(true);
        ScriptBuiltinCallTest::TearDown();
        g_entities[1] = game_entity_t{};
        g_entities[2] = game_entity_t{};
    }
    // entity entnum's method name(args...), its value left on the stack.
    Emit Method(int entnum, const char *name, std::vector<Emit> args)
    {
        const char *found = name;
        int type = -1, minArgs = -1, maxArgs = -1;
        const BuiltinMethod handler = Scr_GetMethod(&found, &type, &minArgs, &maxArgs);
        EXPECT_TRUE(handler) << name;
        m_methods.push_back({{.method = handler}, found, 0, 0, 0, nullptr});
        const BuiltinProfileInfo *record = &m_methods.back();
        return [record, args, entnum](ScrAssembler &a) {
            a.Op(OP_PushCallMarker);
            for (auto arg = args.rbegin(); arg != args.rend(); ++arg)
                (*arg)(a);
            a.Op(OP_PushEntity);
            a.U32(0);
            a.U32(static_cast<uint32_t>(entnum));
            a.Op(OP_CallBuiltinMethod);
            a.U8(static_cast<unsigned int>(args.size()));
            a.Ptr(record);
        };
    }
    player_state_t &Ps() { return m_client->ps; }

    std::unique_ptr<game_client_t> m_client;
    unsigned int m_ids[3] = {};
    std::deque<BuiltinProfileInfo> m_methods;
};
