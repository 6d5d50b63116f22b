/*
 * Claims no message word and leaves every message unread; the two host-migration calls simply
 * return.
 */
#include "client_mp/party_services_client.h"

bool PartyProber_HandleMessage(const char *, netadr_t, msg_t *)
{
    return false;
}

bool Party_HandleOOBMessage(PartyData *, const char *, int, netadr_t, msg_t *)
{
    return false;
}

void PartyMigrate_HandleBulletin(int, netadr_t, msg_t *)
{
}

void PartyMigrate_RequestFindBestHost(PartyData *)
{
}
