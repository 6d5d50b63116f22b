/*
 * Routes demo input and output either to the file system or to memory, asking the dvar anew in
 * each open, read, write, seek and close. In memory, writes made while recording go to the stream
 * buffer; the other calls work on one shared buffer with a single position. That buffer is
 * reserved by Demo_AllocDownloadBuffer, filled by writes, rewound by a close and released by
 * Demo_FreeDownloadBuffer.
 */
#include "demo/demo_file.h"

#include <cstdio>
#include <cstring>

#include "demo/demo.h"
#include "demo/demo_stream.h"
#include "qcommon/com_print.h"
#include "qcommon/dvar_table.h"
#include "qcommon/files.h"
#include "qcommon/files_local.h"
#include "universal/assertive.h"
#include "universal/com_memory.h"
#include "universal/memtrack.h"
#include "universal/q_shared.h"

const char *const DEMO_FOLDER = "demos";

// Invariant: position stays within 0 and size, and without a buffer both are 0. The bounds tests
// below depend on it.
static DemoMemoryFile s_fileHandler;

static bool Demo_UsesFileSystem()
{
    return Dvar_GetBool(demo_usefilesystem);
}

void Demo_InitFileHandler()
{
    // Drops the pointer without releasing it, so a buffer still held has to go through
    // Demo_FreeDownloadBuffer.
    s_fileHandler.buffer = nullptr;
    s_fileHandler.size = 0;
    s_fileHandler.position = 0;
}

bool Demo_BuildDemoPath(char *out, int size)
{
    if (!Demo_UsesFileSystem() || !out || size <= 0)
        return false;
    char path[MAX_OSPATH];
    if (!FS_BuildOSPath(Dvar_GetString(fs_homepath), DEMO_FOLDER, "", path, 1))
        return false;
    // The folder itself, without the separator a file name would follow.
    const size_t length = std::strlen(path);
    // A path of one character is left as it is, so the root "/" does not become an empty string.
    if (length > 1 && path[length - 1] == '/')
        path[length - 1] = '\0';
    I_strlcpy(out, path, size);
    return true;
}

int Demo_OpenForWrite(const char *name, bool quiet)
{
    if (!Demo_UsesFileSystem())
        return DEMO_MEMORY_FILE_HANDLE;
    const int handle = FS_SV_FOpenFileWrite(name, DEMO_FOLDER);
    if (!handle && !quiet)
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "ERROR: couldn't open file for write.\n");
    return handle;
}

bool Demo_OpenDemoFile()
{
    demo.file = Demo_OpenForWrite(va("%s.demo", demo.name), false);
    return demo.file != 0;
}

int Demo_OpenForRead(const char *name, bool quiet)
{
    if (!Demo_UsesFileSystem())
        return s_fileHandler.buffer ? DEMO_MEMORY_FILE_HANDLE : 0;
    int handle = 0;
    const int length = FS_SV_FOpenFileRead(name, DEMO_FOLDER, &handle);
    // An empty file counts as missing, but may still have been opened; its handle is closed below
    // so that it does not leak.
    if (length > 0 && handle)
        return handle;
    if (handle)
        FS_FCloseFile(handle);
    if (!quiet)
        Com_PrintError(CON_CHANNEL_DONT_FILTER, "ERROR: couldn't open file for read.\n");
    return 0;
}

bool Demo_FileExists(const char *name)
{
    if (!Demo_UsesFileSystem())
        return false;
    const int handle = Demo_OpenForRead(name, true);
    if (handle)
        Demo_FileClose(handle);
    return handle != 0;
}

int Demo_FileWrite(const void *data, int size, int handle)
{
    if (Demo_UsesFileSystem())
        return FS_Write(data, size, handle);
    if (Demo_IsRecording()) {
        Demo_SaveToStreamBuffer(data, size);
        return size;
    }
    // Comparing with the room left avoids an overflow in position + size. A write is whole or
    // nothing: with size 100 and position 90, 20 bytes store none and return 0.
    if (!s_fileHandler.buffer || size < 0 || size > s_fileHandler.size - s_fileHandler.position)
        return 0;
    std::memcpy(s_fileHandler.buffer + s_fileHandler.position, data, static_cast<size_t>(size));
    s_fileHandler.position += size;
    return size;
}

int Demo_FileRead(void *out, int size, int handle)
{
    if (Demo_UsesFileSystem())
        return FS_Read(out, size, handle);
    if (!s_fileHandler.buffer || size <= 0)
        return 0;
    const int left = s_fileHandler.size - s_fileHandler.position;
    // Reads may be short, unlike writes: with 10 bytes left, a request for 20 returns 10.
    const int count = size < left ? size : left;
    std::memcpy(out, s_fileHandler.buffer + s_fileHandler.position, static_cast<size_t>(count));
    s_fileHandler.position += count;
    return count;
}

void Demo_FileClose(int handle)
{
    if (Demo_UsesFileSystem()) {
        FS_FCloseFile(handle);
        return;
    }
    // Closing rewinds and keeps the buffer, so a finished download can be opened again and read
    // from its start.
    s_fileHandler.position = 0;
}

int Demo_FileSeek(int handle, int offset, int origin)
{
    if (Demo_UsesFileSystem())
        return FS_Seek(handle, offset, origin);
    // Taken in 64 bits so that a large offset cannot overflow before the range test.
    int64_t target;
    switch (origin) {
    case FS_SEEK_CUR:
        target = static_cast<int64_t>(s_fileHandler.position) + offset;
        break;
    case FS_SEEK_END:
        target = static_cast<int64_t>(s_fileHandler.size) + offset;
        break;
    case FS_SEEK_SET:
        target = offset;
        break;
    default:
        ASSERT_MSG(false, "Bad origin %i in FS_Seek", origin);
        return 0;
    }
    // The end itself is a valid place, with 0 bytes left. A refused seek leaves the position as it
    // was.
    if (target < 0 || target > s_fileHandler.size)
        return -1;
    s_fileHandler.position = static_cast<int32_t>(target);
    return 0;
}

int Demo_FileBytesLeft(int handle)
{
    if (!Demo_UsesFileSystem())
        return s_fileHandler.buffer ? s_fileHandler.size - s_fileHandler.position : 0;
    FILE *file = handle ? FS_FileForHandle(handle) : nullptr;
    if (!file)
        return -1;
    const long position = std::ftell(file);
    const int length = FS_filelength(handle);
    if (position < 0 || length < 0 || position > length)
        return -1;
    return length - static_cast<int>(position);
}

bool Demo_AllocDownloadBuffer(int size)
{
    ASSERT(!s_fileHandler.buffer);
    ASSERT(size > 0);
    // The size comes from a peer or the file's metadata: a refused reservation is a failed download.
    s_fileHandler.buffer = static_cast<uint8_t *>(Z_TryVirtualAlloc(size, "demoDownloadBuffer", TRACK_MISC));
    if (!s_fileHandler.buffer)
        return false;
    std::memset(s_fileHandler.buffer, 0, static_cast<size_t>(size));
    s_fileHandler.size = size;
    s_fileHandler.position = 0;
    return true;
}

void Demo_FreeDownloadBuffer()
{
    ASSERT(s_fileHandler.buffer);
    if (s_fileHandler.buffer)
        Z_VirtualFree(s_fileHandler.buffer);
    // Clears the size and position along with the pointer, which the next Demo_AllocDownloadBuffer
    // expects to find null.
    Demo_InitFileHandler();
}

bool Demo_HasDownloadBuffer()
{
    return !Demo_UsesFileSystem() && s_fileHandler.buffer != nullptr;
}

int Demo_GetDownloadBufferSize()
{
    return s_fileHandler.size;
}

uint8_t *Demo_GetDownloadBuffer()
{
    return s_fileHandler.buffer;
}

int Demo_GetDownloadPosition()
{
    return s_fileHandler.position;
}
