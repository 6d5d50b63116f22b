#pragma once
// Helpers of the zone writers that store live records: a record is copied byte for byte, its
// pointer fields are replaced by stream codes, and what they lead to is written after it in the
// order the loader follows them (ZoneFieldQueue).
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/fastfile_writer.h"

// A byte copy of a record, padding included, so that the stream never depends on what a copy by
// members leaves in the gaps.
template <class T> T ZoneCopied(const T &record)
{
    T copy;
    std::memcpy(static_cast<void *>(&copy), &record, sizeof(T));
    return copy;
}

template <class T> T ZoneBlank()
{
    T record;
    std::memset(static_cast<void *>(&record), 0, sizeof(T));
    return record;
}

template <class T> T *ZoneCode(uint32_t code)
{
    return reinterpret_cast<T *>(static_cast<uintptr_t>(code));
}

// The code of a pointer whose target follows in the stream: inline when set, else null.
template <class T> T *ZoneFollows(const T *pointer)
{
    return pointer ? ZoneCode<T>(ZONE_PTR_INLINE) : nullptr;
}

template <class T> void ZoneWriteRecord(ZoneStreamBuilder &b, const T &record)
{
    b.Write(&record, sizeof(T));
}

template <class T> std::vector<uint8_t> ZoneRecordBytes(const T &record)
{
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&record);
    return std::vector<uint8_t>(bytes, bytes + sizeof(T));
}

// Codes the pointer fields of a record copy one by one, in the loader's order, and remembers
// what each leads to; Write then puts it all in the stream after the record.
class ZoneFieldQueue {
public:
    using Item = std::function<void(ZoneStreamBuilder &)>;

    void String(const char **field)
    {
        if (!*field)
            return;
        const std::string text = *field;
        *field = ZoneCode<const char>(ZONE_PTR_INLINE);
        m_items.push_back([text](ZoneStreamBuilder &b) { b.String(text.c_str()); });
    }
    void Strings(const char **fields, int count)
    {
        for (int i = 0; i < count; ++i)
            String(&fields[i]);
    }
    // A full-form pointer to count string pointers.
    void StringList(const char ***field, int count)
    {
        if (!*field)
            return;
        std::vector<const char *> coded(*field, *field + count);
        ZoneFieldQueue strings;
        strings.Strings(coded.data(), count);
        *field = ZoneCode<const char *>(ZONE_PTR_INLINE);
        m_items.push_back([coded, strings](ZoneStreamBuilder &b) {
            b.Align(3);
            b.Write(coded.data(), coded.size() * sizeof(const char *));
            strings.Write(b);
        });
    }
    // A full-form pointer to bytes of plain data.
    template <class T> void Data(T **field, int alignMask, size_t bytes)
    {
        if (!*field)
            return;
        const uint8_t *data = reinterpret_cast<const uint8_t *>(*field);
        std::vector<uint8_t> copy(data, data + bytes);
        *field = ZoneCode<T>(ZONE_PTR_INLINE);
        m_items.push_back([copy, alignMask](ZoneStreamBuilder &b) {
            b.Align(alignMask);
            b.Write(copy.data(), copy.size());
        });
    }
    // A full-form pointer to an array of references or script strings: the array is kept, every
    // element written empty.
    template <class T> void EmptyArray(T **field, int alignMask, size_t bytes)
    {
        if (!*field)
            return;
        *field = ZoneCode<T>(ZONE_PTR_INLINE);
        m_items.push_back([bytes, alignMask](ZoneStreamBuilder &b) {
            b.Align(alignMask);
            const std::vector<uint8_t> zeros(bytes);
            b.Write(zeros.data(), zeros.size());
        });
    }
    // A reference the sample leaves out.
    template <class T> void Null(T **field) { *field = nullptr; }
    template <class T> void Nulls(T **fields, int count)
    {
        for (int i = 0; i < count; ++i)
            fields[i] = nullptr;
    }
    // Anything else the loader reads at this point.
    void Then(Item item) { m_items.push_back(std::move(item)); }

    void Write(ZoneStreamBuilder &b) const
    {
        for (const Item &item : m_items)
            item(b);
    }

private:
    std::vector<Item> m_items;
};
