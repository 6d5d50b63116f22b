#pragma once
// The disk layer under the file system: C stdio streams.
#include <cstdio>

FILE *FS_FileOpenReadBinary(const char *filename);
FILE *FS_FileOpenReadText(const char *filename);
FILE *FS_FileOpenWriteBinary(const char *filename);
FILE *FS_FileOpenAppendText(const char *filename);
FILE *FS_FileOpenWriteText(const char *filename);
unsigned int FS_FileRead(void *ptr, unsigned int len, FILE *stream);
unsigned int FS_FileWrite(const void *ptr, unsigned int len, FILE *stream);
// origin 0 current position, 1 end, 2 start
int FS_FileSeek(FILE *file, int offset, int whence);
int FS_FileGetLength(FILE *file);
void FS_FileClose(FILE *stream);
