#pragma once
// What the assertion report's modules share among themselves.

// The message box of this platform: the caption and the text on the console.
void Assert_ShowMessageBox(const char *caption, const char *text);
void Assert_RegisterStackStaticBuffers();
