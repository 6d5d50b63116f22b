#include "physics/phys_geom_ids.h"

#include <atomic>

#include "zk/physics/include/collision/broad_phase.h"
#include "zk/physics/include/collision/phys_gjk_cache.h"

std::atomic<uint32_t> g_gjkNextUniqueId{1};
std::atomic<bool> g_gjkUniqueIdWrapped{false};

uint32_t gjk_alloc_unique_id()
{
    uint32_t id = g_gjkNextUniqueId.load();
    for (;;) {
        // 0 marks no geometry: a wrapped counter starts again from 1, and geometries made since
        // may meet stale cached pairs until the caches are flushed.
        const uint32_t handed = id ? id : 1;
        if (g_gjkNextUniqueId.compare_exchange_weak(id, handed + 1)) {
            if (!id)
                g_gjkUniqueIdWrapped.store(true);
            return handed;
        }
    }
}

void Phys_FlushGjkCachesAfterIdWrap()
{
    if (!g_gjkUniqueIdWrapped.exchange(false) || !G_BPM)
        return;
    // The first pass clears the marks of the records the last step touched, the second frees them.
    phys_gjk_cache_purge(&G_BPM->m_gjk_cache);
    phys_gjk_cache_purge(&G_BPM->m_gjk_cache);
}
