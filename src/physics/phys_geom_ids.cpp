#include "physics/phys_geom_ids.h"

#include <atomic>

#include "zk/physics/include/collision/broad_phase.h"
#include "zk/physics/include/collision/phys_gjk_cache.h"

static std::atomic<uint32_t> s_nextUniqueId{1};
static std::atomic<bool> s_uniqueIdWrapped{false};

uint32_t gjk_alloc_unique_id()
{
    uint32_t id = s_nextUniqueId.load();
    for (;;) {
        // 0 marks no geometry: a wrapped counter starts again from 1, and geometries made since
        // may meet stale cached pairs until the caches are flushed.
        const uint32_t handed = id ? id : 1;
        if (s_nextUniqueId.compare_exchange_weak(id, handed + 1)) {
            if (!id)
                s_uniqueIdWrapped.store(true);
            return handed;
        }
    }
}

void Phys_FlushGjkCachesAfterIdWrap()
{
    if (!s_uniqueIdWrapped.exchange(false) || !G_BPM)
        return;
    // The first pass clears the marks of the records the last step touched, the second frees them.
    phys_gjk_cache_purge(&G_BPM->m_gjk_cache);
    phys_gjk_cache_purge(&G_BPM->m_gjk_cache);
}

void gjk_set_next_unique_id(uint32_t id)
{
    s_nextUniqueId.store(id);
    s_uniqueIdWrapped.store(false);
}
