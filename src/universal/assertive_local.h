#pragma once
// What the assertion report's modules share among themselves.

void Assert_RegisterStackStaticBuffers();
