#pragma once
// The client frame's ropes: the renderer's rope list emptied as the frame begins, the ropes
// moved once the frame's entities are in place, and the visible ones listed for the renderer
// once the view is final. Only while a registered renderer draws a world this frame, so a
// dedicated server or a frame without a map does none of it.

bool Rope_ClientFrameRuns();
void Rope_BeginClientFrame();
void Rope_UpdateClient(int localClientNum, int time);
void Rope_RenderClient(int localClientNum);
