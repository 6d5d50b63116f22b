#pragma once
// A game whose next level starts from a migrated game-state image.
#include <cstring>
#include <memory>
#include <string>

#include "clientscript/scr_variable.h"
#include "game/g_main.h"
#include "game/g_spawnvars.h"
#include "game/g_test_support.h"
#include "qcommon/net_oob.h"
#include "server/server.h"
#include "support/save_image_writer.h"

class MigratedStartTest : public GameTest {
protected:
    void TearDown() override
    {
        Migration_ClearBuffer();
        GameTest::TearDown();
    }
    // The restored game variable outlives the level, as it does across maps.
    void ReleaseTestData() override
    {
        if (gScrVarPub[SCRIPTINSTANCE_SERVER].gameId)
            Scr_FreeGameVariable(SCRIPTINSTANCE_SERVER, true);
    }

    // The running level ends and the next one starts from the image; the drop error, "" when none.
    std::string Migrate(SaveImageWriter &writer)
    {
        ShutdownGame(1);
        writer.Finish();
        writer.Install();
        G_ResetEntityParsePoint();
        return DropErrorOf([] { G_InitGame(kStartTime, 1234, 0, 0, 1); });
    }

    // After a refusal the server ends the level; the fixture's own game starts again.
    void RestartAfterRefusal()
    {
        ShutdownGame(1);
        ReleaseTestData();
        Migration_ClearBuffer();
        G_ResetEntityParsePoint();
        G_InitGame(kStartTime, 1234, 0, 1, 0);
    }
};

// Zeroed server-client slots in place of the server's own, from Install to Restore.
class TestServerClients {
public:
    server_client_t *Install(int count)
    {
        m_clients = std::make_unique<server_client_t[]>(count);
        std::memset(m_clients.get(), 0, sizeof(server_client_t) * count);
        m_savedClients = svs.clients;
        m_savedClientCount = svs.clientCount;
        svs.clients = m_clients.get();
        svs.clientCount = count;
        return m_clients.get();
    }
    void Restore()
    {
        svs.clients = m_savedClients;
        svs.clientCount = m_savedClientCount;
    }

private:
    std::unique_ptr<server_client_t[]> m_clients;
    server_client_t *m_savedClients = nullptr;
    int m_savedClientCount = 0;
};
