#pragma once
// The demo file layer: recording and playback open, read, write, seek and close a demo the same
// way whether it lives in the folder "demos" (demo_usefilesystem) or never touches a disk (the
// handle is then the constant 1: the upload stream while recording, else the memory file).
#include <cstdint>

enum : int32_t {
    DEMO_MEMORY_FILE_HANDLE = 1,
};

// The in-memory demo file a download fills and playback reads.
struct DemoMemoryFile {
    uint8_t *buffer;
    int32_t size;
    int32_t position;
};

extern const char *const DEMO_FOLDER; // "demos"

void Demo_InitFileHandler();
// With the file system the operating-system path of the folder "demos" under fs_homepath; else
// out is left alone. False when there is no path to give.
bool Demo_BuildDemoPath(char *out, int size);
// 0 on failure ("ERROR: couldn't open file for write.\n" unless quiet).
int Demo_OpenForWrite(const char *name, bool quiet);
// Opens "%s.demo" of demo.name for writing into demo.file.
bool Demo_OpenDemoFile();
// 0 when the file is missing or empty ("ERROR: couldn't open file for read.\n" unless quiet).
int Demo_OpenForRead(const char *name, bool quiet);
// Whether "demos" holds a file of that name with something in it; never true without the disk.
bool Demo_FileExists(const char *name);
int Demo_FileWrite(const void *data, int size, int handle);
int Demo_FileRead(void *out, int size, int handle);
void Demo_FileClose(int handle);
// Origins as the file system numbers them (0 current, 1 end, 2 start); -1 when the place lies
// outside the memory file.
int Demo_FileSeek(int handle, int offset, int origin);
// Bytes between the read position and the end of the file; -1 when that is not known.
int Demo_FileBytesLeft(int handle);

// The memory file; none of these touches the file system.
// False when the memory cannot be had.
bool Demo_AllocDownloadBuffer(int size);
void Demo_FreeDownloadBuffer();
bool Demo_HasDownloadBuffer();
int Demo_GetDownloadBufferSize();
uint8_t *Demo_GetDownloadBuffer();
int Demo_GetDownloadPosition();
