#include "support/skel_memory_scope.h"

#include "client/cl_skel.h"
#include "client/client.h"
#include "support/engine_env.h"

SkelMemoryScope::SkelMemoryScope() : m_savedClients(clients), m_savedMaxLocalClients(cl_maxLocalClients)
{
    EngineEnv_InitCore();
    if (!clients) {
        m_own = std::make_unique<ClientActive>();
        clients = m_own.get();
        cl_maxLocalClients = 1;
    }
    CL_StartSkelFrame(0);
}

SkelMemoryScope::~SkelMemoryScope()
{
    if (m_own) {
        clients = m_savedClients;
        cl_maxLocalClients = m_savedMaxLocalClients;
    }
}
