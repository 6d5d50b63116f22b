#include "Nimbrel/bdCore/bdEndpoint.h"

bool bdEndpoint::operator==(const bdEndpoint &other) const
{
    if (m_commonAddr.isNull() || other.m_commonAddr.isNull())
        return m_commonAddr.isNull() && other.m_commonAddr.isNull();
    return m_commonAddr->getHash() == other.m_commonAddr->getHash() && m_secID == other.m_secID;
}

uint32_t bdEndpointHashingClass::getHash(const bdEndpoint &endpoint)
{
    if (endpoint.getCommonAddr().isNull())
        return 0;
    uint32_t idHash = 0;
    for (uint8_t byte : endpoint.getSecID().ab)
        idHash = idHash * 31 + byte;
    return endpoint.getCommonAddr()->getHash() + idHash;
}
