#pragma once
// 32-bit sequence numbers that travel truncated (16 bits on the wire) and are widened against
// the last number seen, and a 32-entry window that tells new numbers from repeats.
#include <cstdint>

class bdSequenceNumber {
public:
    // -1: no number seen yet.
    bdSequenceNumber() = default;
    explicit bdSequenceNumber(int32_t value) : m_value(value) {}
    // The widening of value (bits wide) against reference.
    bdSequenceNumber(const bdSequenceNumber &reference, int32_t value, uint32_t bits);

    // The full number nearest to reference whose low bits are value.
    void set(const bdSequenceNumber &reference, int32_t value, uint32_t bits);
    int32_t getValue() const { return m_value; }

    bool operator<(const bdSequenceNumber &other) const { return m_value < other.m_value; }
    bool operator>(const bdSequenceNumber &other) const { return m_value > other.m_value; }
    bool operator<=(const bdSequenceNumber &other) const { return m_value <= other.m_value; }
    bool operator!=(const bdSequenceNumber &other) const { return m_value != other.m_value; }
    bdSequenceNumber operator+(const bdSequenceNumber &other) const { return bdSequenceNumber(m_value + other.m_value); }
    bdSequenceNumber operator-(const bdSequenceNumber &other) const { return bdSequenceNumber(m_value - other.m_value); }
    bdSequenceNumber operator++(int)
    {
        const bdSequenceNumber before = *this;
        ++m_value;
        return before;
    }

private:
    int32_t m_value = -1;
};

class bdSequenceNumberWindow {
public:
    // The results of add.
    enum : int32_t {
        BD_SEQ_TOO_OLD = -2,
        BD_SEQ_LATE = -1,
        BD_SEQ_REPEAT = 0,
        BD_SEQ_NEXT = 1,
        BD_SEQ_JUMP = 2,
    };

    explicit bdSequenceNumberWindow(const bdSequenceNumber &start) : m_highest(start) {}
    // Records the number; 2 a jump of more than 31, 1 newer, -1 late but new, 0 a repeat,
    // -2 too old to tell.
    int32_t add(const bdSequenceNumber &number);
    // The highest number recorded.
    const bdSequenceNumber &getLast() const { return m_highest; }

private:
    uint32_t m_mask = 0;
    bdSequenceNumber m_highest;
};
