#pragma once
// Demo recording on the server: the recorder's state in the demo record, and saving the message
// buffers as compressed blocks (on a worker thread with demo_save_smp).
#include <cstdint>

// Saves size bytes of a message buffer as a block, then the footer and trailer when asked.
void Demo_Save(const uint8_t *data, int size, bool writeFooter, bool print);
void Demo_SaveInternal(int size, const uint8_t *data, bool writeFooter, bool print);
// Runs every queued save, helping on this thread, until none is left.
void Demo_WaitForSaves();
