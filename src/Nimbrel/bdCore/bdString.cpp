#include "Nimbrel/bdCore/bdString.h"

#include <cstring>

#include "Nimbrel/bdCore/bdMemory.h"

struct bdString::Header {
    int32_t refCount;
    int32_t length;
    int32_t capacity;
};
static_assert(sizeof(int32_t) * 3 == 12);

static constexpr uint32_t CAPACITY_STEP = 64;

namespace {
// The buffer every empty string shares; it is counted like any other and never freed.
struct bdEmptyString {
    int32_t refCount = 1;
    int32_t length = 0;
    int32_t capacity = 0;
    char text[1] = {0};
} s_emptyString;
} // namespace

bdString::Header *bdString::header() const
{
    return reinterpret_cast<Header *>(m_text - sizeof(Header));
}

bdString::bdString() : m_text(s_emptyString.text)
{
    ++s_emptyString.refCount;
}

bdString::bdString(const char *text) : bdString()
{
    const size_t length = text ? std::strlen(text) : 0;
    if (length == 0 || length >= INT32_MAX - CAPACITY_STEP - sizeof(Header))
        return;
    const uint32_t capacity = static_cast<uint32_t>((length + 1 + CAPACITY_STEP - 1) / CAPACITY_STEP * CAPACITY_STEP);
    void *block = bdMemory::allocate(capacity + static_cast<uint32_t>(sizeof(Header)));
    if (!block)
        return;
    Header *created = static_cast<Header *>(block);
    created->refCount = 0;
    created->length = static_cast<int32_t>(length);
    created->capacity = static_cast<int32_t>(capacity);
    char *characters = reinterpret_cast<char *>(created + 1);
    std::memcpy(characters, text, length + 1);
    assign(characters);
}

bdString::bdString(const bdString &other) : m_text(other.m_text)
{
    ++header()->refCount;
}

bdString &bdString::operator=(const bdString &other)
{
    if (other.m_text != m_text)
        assign(other.m_text);
    return *this;
}

bdString::~bdString()
{
    assign(nullptr);
}

void bdString::assign(char *text)
{
    if (text)
        ++reinterpret_cast<Header *>(text - sizeof(Header))->refCount;
    Header *old = header();
    m_text = text;
    if (--old->refCount == 0)
        bdMemory::deallocate(old);
}

uint32_t bdString::getLength() const
{
    return static_cast<uint32_t>(header()->length);
}

uint32_t bdString::getCapacity() const
{
    return static_cast<uint32_t>(header()->capacity);
}
