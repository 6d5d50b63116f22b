/*
 * Loads raw and info-string text from the fast-file database or through the file system, and wraps
 * C stdio for disk access. Both text loaders ask useFastFile for the source on each call.
 * Com_LoadInfoString hands over to one of two helpers that check and skip the leading identifier,
 * then validates the remaining text in one place for both. The open wrappers share FS_FileOpen,
 * which, like the read and seek wrappers, puts a matching pair of profiler marks around the stdio
 * call.
 */
#include "qcommon/com_rawfile.h"

#include <cerrno>
#include <cstring>

#include "database/db_registry.h"
#include "qcommon/com_error.h"
#include "qcommon/com_profilemapload.h"
#include "qcommon/dvar.h"
#include "qcommon/files.h"
#include "universal/assertive.h"
#include "universal/info_string.h"

// The engine registers useFastFile at start; before that the fast files are assumed.
static bool Com_UsingFastFiles()
{
    const dvar_t *useFastFile = Dvar_FindByName("useFastFile");
    return !useFastFile || Dvar_GetBool(useFastFile);
}

// Fast-file text points into the asset's own buffer, while disk text sits in a buffer filled in by
// FS_ReadFile. Callers pass either kind to Com_UnloadRawTextFile.
const char *Com_LoadRawTextFile(const char *filename)
{
    if (Com_UsingFastFiles()) {
        const XAssetHeader header = DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, filename, true, -1);
        return header.rawfile ? header.rawfile->buffer : nullptr;
    }
    void *buffer = nullptr;
    if (FS_ReadFile(filename, &buffer) < 0)
        return nullptr;
    return static_cast<const char *>(buffer);
}

// The source is asked for again, not remembered, so useFastFile must have the same value here as
// at the load. Asset text is left alone because it belongs to the asset.
void Com_UnloadRawTextFile(const char *text)
{
    if (Com_UsingFastFiles())
        return;
    FS_FreeFile(const_cast<char *>(text));
}

// Returns a pointer into the asset's buffer just past the identifier: a 4-character ident gives
// text + 4. The text therefore lives as long as the asset does, and nothing is copied.
static const char *Com_LoadInfoStringFromFastFile(const char *fileName, const char *fileDesc, const char *ident)
{
    const XAssetHeader header = DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, fileName, true, -1);
    if (!header.rawfile || !header.rawfile->buffer)
        Com_Error(ERR_DROP, "\x15" "Could not load %s file [%s]\n", fileDesc, fileName);
    const char *text = header.rawfile->buffer;
    const size_t identLength = strlen(ident);
    if (strncmp(text, ident, identLength))
        Com_Error(ERR_DROP, "\x15" "File [%s] is not a %s file\n", fileName, fileDesc);
    return text + identLength;
}

// Reads in two steps through the same buffer: first the identifier, then the rest over the top of
// it. The returned text therefore starts at loadBuffer itself.
static const char *Com_LoadInfoStringFromDisk(const char *fileName, const char *fileDesc, const char *ident,
                                              char *loadBuffer)
{
    fileHandle_t f;
    const int fileLen = FSH_FOpenFile(fileName, &f, FS_READ);
    if (fileLen < 0)
        Com_Error(ERR_DROP, "\x15" "Could not load %s [%s]\n", fileDesc, fileName);

    const int identLength = static_cast<int>(strlen(ident));
    ASSERT(identLength < INFO_STRING_FILE_BUFFER_SIZE);
    const int identRead = FS_Read(loadBuffer, identLength, f);
    // A failed read leaves an empty string and a short read a truncated one, so a file too small
    // for its identifier ends in the mismatch error below.
    loadBuffer[identRead > 0 ? identRead : 0] = 0;
    // The handle is closed before any error unwinds past it.
    if (strcmp(ident, loadBuffer)) {
        FS_FCloseFile(f);
        Com_Error(ERR_DROP, "\x15" "File [%s] is not a %s\n", fileName, fileDesc);
    }
    const int remaining = fileLen - identLength;
    // The test is >= to keep a byte for the terminator: 20,479 remaining bytes fit, with the zero
    // at index 20,479, while 20,480 are refused.
    if (remaining >= INFO_STRING_FILE_BUFFER_SIZE) {
        FS_FCloseFile(f);
        Com_Error(ERR_DROP, "\x15" "File [%s] is too long of a %s to parse\n", fileName, fileDesc);
    }
    // A file that holds just the identifier skips the read and yields empty text. The terminator
    // follows the bytes actually read, not the expected count.
    const int textRead = remaining > 0 ? FS_Read(loadBuffer, remaining, f) : 0;
    loadBuffer[textRead > 0 ? textRead : 0] = 0;
    FS_FCloseFile(f);
    return loadBuffer;
}

const char *Com_LoadInfoString(const char *fileName, const char *fileDesc, const char *ident, char *loadBuffer)
{
    const char *text = Com_UsingFastFiles() ? Com_LoadInfoStringFromFastFile(fileName, fileDesc, ident)
                                            : Com_LoadInfoStringFromDisk(fileName, fileDesc, ident, loadBuffer);
    if (!Info_Validate(text))
        Com_Error(ERR_DROP, "\x15" "File [%s] is not a valid %s\n", fileName, fileDesc);
    return text;
}

// ---------------------------------------------------------------------------------------------
// stdio wrappers
// ---------------------------------------------------------------------------------------------

static FILE *FS_FileOpen(const char *filename, const char *mode)
{
    Com_ProfileMapLoad_BeginFileOp(MAPLOAD_FILEOP_OPEN);
    errno = 0;
    FILE *file = fopen(filename, mode);
    Com_ProfileMapLoad_EndFileOp(MAPLOAD_FILEOP_OPEN);
    return file;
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

// The element size is 1, so the result counts bytes; a value below len means end of file or a read
// error.
unsigned int FS_FileRead(void *ptr, unsigned int len, FILE *stream)
{
    Com_ProfileMapLoad_BeginFileOp(MAPLOAD_FILEOP_READ);
    const unsigned int count = static_cast<unsigned int>(fread(ptr, 1, len, stream));
    Com_ProfileMapLoad_EndFileOp(MAPLOAD_FILEOP_READ);
    return count;
}

unsigned int FS_FileWrite(const void *ptr, unsigned int len, FILE *stream)
{
    return static_cast<unsigned int>(fwrite(ptr, 1, len, stream));
}

// Translates the file system's own origin numbers to the stdio constants. The profiler mark opens
// after the switch, so the early return for a bad origin leaves no mark open.
int FS_FileSeek(FILE *file, int offset, int whence)
{
    int origin;
    switch (whence) {
    case FS_SEEK_CUR:
        origin = SEEK_CUR;
        break;
    case FS_SEEK_END:
        origin = SEEK_END;
        break;
    case FS_SEEK_SET:
        origin = SEEK_SET;
        break;
    default:
        ASSERT_MSG(false, "Bad origin %i in FS_Seek", whence);
        return 0;
    }
    Com_ProfileMapLoad_BeginFileOp(MAPLOAD_FILEOP_SEEK);
    const int result = fseek(file, offset, origin);
    Com_ProfileMapLoad_EndFileOp(MAPLOAD_FILEOP_SEEK);
    return result;
}

// Measures by seeking to the end, then restores the saved position so that the caller's next read
// continues where it was.
int FS_FileGetLength(FILE *file)
{
    const long pos = ftell(file);
    fseek(file, 0, SEEK_END);
    const long end = ftell(file);
    fseek(file, pos, SEEK_SET);
    return static_cast<int>(end);
}

void FS_FileClose(FILE *stream)
{
    fclose(stream);
}
