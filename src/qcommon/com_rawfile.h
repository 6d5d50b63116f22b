#pragma once
// Raw text files (from the fast files or the disk), info-string files that begin with a fixed
// identifier, and the timed stdio wrappers under the file system.
#include <cstdio>

enum : int {
    INFO_STRING_FILE_BUFFER_SIZE = 20480, // the caller's buffer of Com_LoadInfoString
};

// The text of a raw file, or null when it is missing.
const char *Com_LoadRawTextFile(const char *filename);
void Com_UnloadRawTextFile(const char *text);

// Loads an info-string file and returns the text after identifier; buffer (20,480 bytes) holds
// disk files. Every failure is an ERR_DROP naming typeName.
const char *Com_LoadInfoString(const char *fileName, const char *fileDesc, const char *ident, char *loadBuffer);

// The file system's disk layer: C stdio streams, opens, seeks and reads timed by the map-load
// profiler. The open wrappers clear errno first and leave the reason there on failure.
FILE *FS_FileOpenReadBinary(const char *filename);
FILE *FS_FileOpenReadText(const char *filename);
FILE *FS_FileOpenWriteBinary(const char *filename);
FILE *FS_FileOpenAppendText(const char *filename);
FILE *FS_FileOpenWriteText(const char *filename);
unsigned int FS_FileRead(void *ptr, unsigned int len, FILE *stream);
unsigned int FS_FileWrite(const void *ptr, unsigned int len, FILE *stream);
// origin 0 current position, 1 end, 2 start (fsOrigin_t)
int FS_FileSeek(FILE *file, int offset, int whence);
int FS_FileGetLength(FILE *file);
void FS_FileClose(FILE *stream);
