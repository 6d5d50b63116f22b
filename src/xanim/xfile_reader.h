#pragma once
// Loose asset files as the model and animation loaders read them: a file read whole and freed
// with its holder, a cursor over its bytes that never reads past the end, and the refusal line
// the loaders print.
#include <cstdint>

// A read past the end yields zeros and marks the reader truncated.
struct XFileReader {
    const uint8_t *pos;
    const uint8_t *end;
    bool truncated;
};

inline XFileReader XFileReader_Begin(const uint8_t *data, int len)
{
    return {data, data + len, false};
}
int XFileReader_Remaining(const XFileReader *r);
void XFileReader_Read(XFileReader *r, void *out, int size);
template <class T> T XFileReader_Get(XFileReader *r)
{
    T value;
    XFileReader_Read(r, &value, sizeof(value));
    return value;
}
// A zero-terminated string inside the file; "" when the file ends first.
const char *XFileReader_String(XFileReader *r);
void XFileReader_Skip(XFileReader *r, int size);
// The next size bytes in place; null when fewer remain.
const uint8_t *XFileReader_Take(XFileReader *r, int size);

// Coordinates a loose file gives (bone offsets, boxes, bounds, translations, distances) are finite
// and within this, far past any map: sums over a skeleton and products with rotations stay finite.
constexpr float XFILE_MAX_COORD = 1.0e6f;
bool XFile_CoordsInRange(const float *values, int count);

// "ERROR: <kind> '<name>' <problem>" on the "anim" channel.
void XFile_Refused(const char *kind, const char *name, const char *problem);

// A loose file read whole, freed when its holder goes.
class XFileBuffer {
public:
    XFileBuffer() = default;
    ~XFileBuffer();
    XFileBuffer(const XFileBuffer &) = delete;
    XFileBuffer &operator=(const XFileBuffer &) = delete;
    // Reads path; false after the refusal naming kind and name when the path did not fit
    // (pathFits false), the file is missing or it is empty.
    bool Read(const char *kind, const char *name, const char *path, bool pathFits);
    const uint8_t *Data() const { return static_cast<const uint8_t *>(m_buffer); }
    int Length() const { return m_len; }

private:
    void *m_buffer = nullptr;
    int m_len = 0;
};
