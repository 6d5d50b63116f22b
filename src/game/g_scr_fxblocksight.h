#pragma once
// The script function "fxblocksight": an entity of the general type becomes a sight blocker.
void GScr_FXBlockSight();
