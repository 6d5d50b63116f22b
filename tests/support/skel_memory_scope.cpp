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
        // Each scope's frames get stamps no earlier scope used, so that warnings kept once a
        // frame are not taken for ones given in an earlier test.
        static int s_nextStamp = 0;
        s_nextStamp += 1 << 16;
        clients->skelTimeStamp = s_nextStamp;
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
