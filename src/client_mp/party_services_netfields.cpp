#include "client_mp/party_services_netfields.h"

// The lobby's member-field table is carried with the lobby; without it the checksum goes on
// unchanged.
uint32_t Party_ContinueNetFieldChecksum(uint32_t crc)
{
    return crc;
}
