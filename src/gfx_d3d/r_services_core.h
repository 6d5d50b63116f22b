#pragma once
// What the thread layer and the error path ask of the renderer: no render thread and no
// cinematic run in the dedicated server.

void R_Cinematic_Update();
void R_FlushRemoteScreenUpdates();
void R_SyncRenderThread();
