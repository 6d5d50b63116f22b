/*
 * Judges host eligibility by the session handle alone, with a null party or session not eligible,
 * and reports a fixed NAT type.
 */
#include "client/cl_services_migration.h"

#include "client_mp/party_data.h"
#include "live/live_session.h"

bool PartyMigrate_IsEligibleHost(const PartyData *party, int)
{
    return party && party->session && party->session->dyn.sessionHandle;
}

int Live_UpdateLocalNATType()
{
    return 1;
}
