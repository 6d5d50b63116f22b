#pragma once
// The server's services to the game: the model precache of the server.

struct XModel;

// The model through the model precache, its memory from the server's hunk allocators.
XModel *SV_XModelGet(const char *name);
void *SV_AllocXModelPrecache(int size);
void *SV_AllocXModelPrecacheColl(int size);
