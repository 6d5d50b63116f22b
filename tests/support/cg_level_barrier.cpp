/*
 * Swaps the collision map's entity text for a single barrier entity, then has the client game
 * number its type from it.
 */
#include "support/cg_level_barrier.h"

#include "bgame/bg_zbarrier.h"
#include "cgame/cscr_entitytypes.h"
#include "database/db_assettypes.h"
#include "support/asset_registry_reset.h"
#include "support/engine_env.h"
#include "universal/hunk_user.h"

CgLevelBarrier::CgLevelBarrier(ZBarrier *asset) : m_saved(cm.mapEnts)
{
    EngineEnv_InitHunk();
    EngineEnv_InitScriptDebugHunk();
    m_text = std::string("{\n\"classname\" \"zbarrier_") + asset->name + "\"\n}\n";
    m_ents.entityString = m_text.data();
    // The count includes the terminating null.
    m_ents.numEntityChars = static_cast<int32_t>(m_text.size() + 1);
    cm.mapEnts = &m_ents;
    XAssetHeader header;
    header.zbarrier = asset;
    DB_AddXAsset(ASSET_TYPE_ZBARRIER, &header);
    // Comes last because it needs both the entity text and the registered asset.
    CScr_SetupClientZBarrierIndices();
}

CgLevelBarrier::~CgLevelBarrier()
{
    CScr_ClearEntityTypes();
    AssetRegistryTest_Reset();
    cm.mapEnts = m_saved;
}
