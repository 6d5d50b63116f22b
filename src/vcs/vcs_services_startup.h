#pragma once
// What the start-up asks of the console emulator (VrnMPServer_PC only).

void VCS_Init();
