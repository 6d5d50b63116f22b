#pragma once
// The base of every record a remote task reads from a reply, and of the records service
// methods write into requests.
#include <cstdint>

#include "Nimbrel/bdCore/bdByteBuffer.h"

class bdTaskResult {
public:
    bdTaskResult() = default;
    virtual ~bdTaskResult() = default;
    // Reads the record from the buffer's read position; true when the fields that decide the
    // result were read.
    virtual bool deserialize(bdReference<bdByteBuffer> buffer) = 0;
    // The size of one object of the class: the stride through a caller's array of records.
    virtual uint32_t sizeOf() const = 0;
    // Records that are never sent cannot be written.
    virtual bool serialize(bdByteBuffer &buffer) const { return false; }
};
