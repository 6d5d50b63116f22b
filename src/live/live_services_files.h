#pragma once
// The online layer's command-line overrides from the server identity.

// Each reads its identity slot and, when it is set, uses it in place of the built-in value.
void Live_SetTitleIDFromCommandLine();
void Live_SetAuthAddrFromCommandLine();
void Live_SetLsgAddrFromCommandLine();
