#pragma once
// What the gumps ask of the client's dynamic entities: the dedicated server has no client world,
// so there is nothing to refresh when a gump comes or goes.

void DynEnt_ClientRefreshAfterGumpLoad();
void DynEnt_ClientRefreshAfterGumpFlush();
