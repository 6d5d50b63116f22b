#pragma once
// A reference-counted string: the characters of a shared buffer whose header (count, length,
// capacity) precedes them. Counts are not interlocked: a string belongs to one thread.
#include <cstdint>

class bdString {
public:
    bdString();
    bdString(const char *text);
    bdString(const bdString &other);
    bdString &operator=(const bdString &other);
    ~bdString();

    const char *getBuffer() const { return m_text; }
    uint32_t getLength() const;
    // Bytes reserved for the characters: the smallest multiple of 64 above the length.
    uint32_t getCapacity() const;

private:
    struct Header;
    Header *header() const;
    void assign(char *text);

    char *m_text;
};
