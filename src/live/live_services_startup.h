#pragma once
// What the start-up asks of the online layer before it exists: the feature dvars and the
// pending invite.
#include "qcommon/dvar.h"

// The Steam glue's start-up, first of the online layer's: the application id file, in the build
// with the Steam game server.
void LiveSteam_Init();
void Live_RegisterFeatureDvars();

// The dvar that carries an accepted invite as decimal text; null while the online layer has
// registered none.
const dvar_t *Live_GetInviteDvar();
void Live_SetInvitePending(bool pending);
bool Live_IsInvitePending();
// Test-only: the dvar Live_GetInviteDvar gives (null forgets it).
void Live_SetInviteDvarForTest(const dvar_t *dvar);
