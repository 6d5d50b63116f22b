#pragma once
// A game whose next level starts from a migrated game-state image.
#include <string>

#include "clientscript/scr_variable.h"
#include "game/g_main.h"
#include "game/g_spawnvars.h"
#include "game/g_test_support.h"
#include "qcommon/net_oob.h"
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
