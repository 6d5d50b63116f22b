/*
 * Gives the loose-file loaders a bounded cursor over bytes in memory, and a buffer that owns those
 * bytes. Once a read fails, truncated stays set and later reads give zeros, "" or null, so a
 * caller can read a run of fields and test the flag once at the end. Strings and taken blocks
 * point into the buffer and are valid only while the XFileBuffer holding it lives.
 */
#include "xanim/xfile_reader.h"

#include <cmath>
#include <cstring>

#include "qcommon/com_print.h"
#include "qcommon/files.h"

bool XFile_CoordsInRange(const float *values, int count)
{
    for (int i = 0; i < count; ++i) {
        // NaN fails the comparison as well.
        if (!(std::fabs(values[i]) <= XFILE_MAX_COORD))
            return false;
    }
    return true;
}

int XFileReader_Remaining(const XFileReader *r)
{
    return static_cast<int>(r->end - r->pos);
}

void XFileReader_Read(XFileReader *r, void *out, int size)
{
    if (r->truncated || size > XFileReader_Remaining(r)) {
        r->truncated = true;
        memset(out, 0, static_cast<size_t>(size));
        return;
    }
    memcpy(out, r->pos, static_cast<size_t>(size));
    r->pos += size;
}

const char *XFileReader_String(XFileReader *r)
{
    if (r->truncated)
        return "";
    // The search stops at the last byte of the file, so a string without a terminator counts as
    // truncation.
    const void *terminator = memchr(r->pos, 0, static_cast<size_t>(XFileReader_Remaining(r)));
    if (!terminator) {
        r->truncated = true;
        return "";
    }
    const char *text = reinterpret_cast<const char *>(r->pos);
    r->pos = static_cast<const uint8_t *>(terminator) + 1;
    return text;
}

void XFileReader_Skip(XFileReader *r, int size)
{
    XFileReader_Take(r, size);
}

const uint8_t *XFileReader_Take(XFileReader *r, int size)
{
    // A negative size would move the cursor backwards, so it is refused like one that is too
    // large.
    if (r->truncated || size < 0 || size > XFileReader_Remaining(r)) {
        r->truncated = true;
        return nullptr;
    }
    const uint8_t *bytes = r->pos;
    r->pos += size;
    return bytes;
}

void XFile_Refused(const char *kind, const char *name, const char *problem)
{
    Com_PrintError(CON_CHANNEL_ANIM, "ERROR: %s '%s' %s\n", kind, name, problem);
}

XFileBuffer::~XFileBuffer()
{
    if (m_buffer)
        FS_FreeFile(m_buffer);
}

bool XFileBuffer::Read(const char *kind, const char *name, const char *path, bool pathFits)
{
    if (!pathFits) {
        Com_PrintError(CON_CHANNEL_ANIM, "ERROR: filename '%s' too long\n", path);
        return false;
    }
    m_len = FS_ReadFile(path, &m_buffer);
    if (m_len < 0) {
        // A null pointer keeps the destructor from freeing a buffer after a failed read.
        m_buffer = nullptr;
        XFile_Refused(kind, name, "not found");
        return false;
    }
    if (m_len == 0) {
        XFile_Refused(kind, name, "has 0 length");
        return false;
    }
    return true;
}
