#pragma once
// The asset-database test fixture: engine core and script strings up, physical memory ready, an
// empty registry and zone slots that tests fill with names and kinds.
#include <string>

#include "database/db_registry.h"
#include "database/db_services_assets.h"
#include "qcommon/com_error.h"
#include "support/engine_test_env.h"

class DatabaseTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static void SetZone(int index, const char *name, int flags);
    // Links a loaded record as the loader would, from the zone g_zoneIndex names.
    static XAssetHeader Add(XAssetType type, void *record);
    template <class Fn> static std::string RaisedError(Fn &&fn)
    {
        bool raised = false;
        try {
            fn();
        } catch (const ComErrorUnwind &) {
            raised = true;
        }
        const std::string text = raised ? Com_GetErrorMessage() : "";
        EngineEnv_ClearPendingError();
        return text;
    }
    // Opens a named physical-memory allocation for zone blocks, closed and freed by TearDown.
    void OpenZoneMemory();

private:
    bool m_zoneMemoryOpen = false;
};
