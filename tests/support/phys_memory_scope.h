#pragma once
// The physics library's memory (its slot pools) for tests of code that takes slots, such as the
// slide moves' collision queries, without the whole physics world; nothing when the world's
// memory is already there. Geometry ids start over when the scope ends.
#include <cstdint>

#include "bgame/bg_slidemove.h"
#include "physics/phys_hull.h"
#include "support/phys_geom_ids_reset.h"
#include "zk/physics/include/phys_mem.h"
#include "zk/zk_system.h"

class PhysMemoryScope {
public:
    PhysMemoryScope()
    {
        if (g_phys_memory_manager)
            return;
        m_buffer = zkAlloc(kSize, 16, 0);
        phys_mem_init(m_buffer, kSize);
    }
    ~PhysMemoryScope()
    {
        if (!m_buffer)
            return;
        // Hulls cached meanwhile and the movement's collision contexts (their gathered pieces and
        // pair caches) live in these slots: they go before the memory does.
        Phys_HullCacheClear();
        GjkCollision_ClearLocalClient(0);
        GjkCollision_ClearServer();
        phys_mem_shutdown();
        zkFree(m_buffer);
        // No geometry outlives the memory: the ids start over as in a fresh process.
        GjkIdsTest_SetNext(1);
    }
    PhysMemoryScope(const PhysMemoryScope &) = delete;
    PhysMemoryScope &operator=(const PhysMemoryScope &) = delete;

private:
    static constexpr uint32_t kSize = 0x100000;
    void *m_buffer = nullptr;
};
