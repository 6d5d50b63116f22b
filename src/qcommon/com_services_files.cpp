/*
 * Forwards file opens, reads, writes, seeks and closes to C stdio. The open wrappers differ just
 * in the mode string they give FS_FileOpen.
 */
#include "qcommon/com_services_files.h"

#include <cerrno>

#include "universal/assertive.h"

static FILE *FS_FileOpen(const char *filename, const char *mode)
{
    // A successful fopen need not reset errno, so clearing it keeps an older error from being
    // taken for this open's.
    errno = 0;
    return fopen(filename, mode);
}

FILE *FS_FileOpenReadBinary(const char *filename)
{
    return FS_FileOpen(filename, "rb");
}

FILE *FS_FileOpenReadText(const char *filename)
{
    return FS_FileOpen(filename, "rt");
}

FILE *FS_FileOpenWriteBinary(const char *filename)
{
    return FS_FileOpen(filename, "wb");
}

FILE *FS_FileOpenAppendText(const char *filename)
{
    return FS_FileOpen(filename, "at");
}

FILE *FS_FileOpenWriteText(const char *filename)
{
    return FS_FileOpen(filename, "w+t");
}

unsigned int FS_FileRead(void *ptr, unsigned int len, FILE *stream)
{
    return (unsigned int)fread(ptr, 1, len, stream);
}

unsigned int FS_FileWrite(const void *ptr, unsigned int len, FILE *stream)
{
    return (unsigned int)fwrite(ptr, 1, len, stream);
}

// The origin numbers are not the stdio ones, so each is mapped by hand; a bad one returns 0
// without moving the stream.
int FS_FileSeek(FILE *file, int offset, int whence)
{
    switch (whence) {
    case 0:
        return fseek(file, offset, SEEK_CUR);
    case 1:
        return fseek(file, offset, SEEK_END);
    case 2:
        return fseek(file, offset, SEEK_SET);
    default:
        ASSERT_MSG(false, "Bad origin %i in FS_Seek", whence);
        return 0;
    }
}

// Goes to the end to read the length, then puts the stream back at its former position.
int FS_FileGetLength(FILE *file)
{
    const long pos = ftell(file);
    fseek(file, 0, SEEK_END);
    const long end = ftell(file);
    fseek(file, pos, SEEK_SET);
    return (int)end;
}

void FS_FileClose(FILE *stream)
{
    fclose(stream);
}
