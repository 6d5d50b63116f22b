#pragma once
// How the net-field tables are written: one row per member, its path stringised as the
// entry's name and its size checked against the member at compile time.
#include <cstddef>

#include "qcommon/net_fields.h"

template <size_t MemberSize, int TableSize>
constexpr int NetFieldCheckedSize()
{
    static_assert(MemberSize == static_cast<size_t>(TableSize), "a net field's size differs from its member");
    return TableSize;
}

#define NETF_SIZE(T, path) sizeof(static_cast<T *>(nullptr)->path)
#define NETF(T, path, size, bits, hint, bitsText, hintText)                                                        \
    {                                                                                                              \
        #path, static_cast<int>(offsetof(T, path)), NetFieldCheckedSize<NETF_SIZE(T, path), size>(), bits, hint, \
            bitsText, hintText                                                                                     \
    }
// An entry that covers several members of a byte array (a name sent as 32-bit words).
template <size_t Offset, int TableSize, size_t RecordSize>
constexpr int NetFieldCheckedSpan()
{
    static_assert(Offset + static_cast<size_t>(TableSize) <= RecordSize, "a net field runs past its record");
    return TableSize;
}

#define NETF_SPAN(T, path, size, bits, hint, bitsText, hintText)                                                    \
    {                                                                                                              \
        #path, static_cast<int>(offsetof(T, path)), NetFieldCheckedSpan<offsetof(T, path), size, sizeof(T)>(), bits, \
            hint, bitsText, hintText                                                                               \
    }
#define NETF_COUNT(table) static_cast<int>(sizeof(table) / sizeof((table)[0]))
