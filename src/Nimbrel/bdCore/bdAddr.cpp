/*
 * Converts IPv4 addresses and endpoints between text, memory and wire bytes. An endpoint leaves
 * its address half to bdInAddr and then handles the port itself, after a colon in text and as two
 * bytes on the wire. The serializing calls chain through newOffset: each part starts where the one
 * before it ended.
 */
#include "Nimbrel/bdCore/bdAddr.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>

#include "Nimbrel/bdCore/bdBytePacker.h"
#include "Nimbrel/bdCore/bdUtilities.h"

static constexpr uint8_t UNSET_ADDRESS_BYTES[4] = {0x00, 0xFF, 0x00, 0xFF};
static constexpr uint32_t MAX_ADDRESS_TEXT = 15;

bdInAddr::bdInAddr()
{
    clear();
}

bdInAddr::bdInAddr(const char *text)
{
    set(text);
}

void bdInAddr::clear()
{
    // Copying bytes rather than assigning a number gives the same pattern in memory on hosts of
    // either byte order.
    std::memcpy(&m_addr, UNSET_ADDRESS_BYTES, sizeof(m_addr));
}

void bdInAddr::set(const char *text)
{
    m_addr = inet_addr(text);
}

bool bdInAddr::isValid() const
{
    return std::memcmp(&m_addr, UNSET_ADDRESS_BYTES, sizeof(m_addr)) != 0;
}

uint32_t bdInAddr::toString(char *buffer, uint32_t size) const
{
    if (!buffer || size == 0 || !isValid())
        return 0;
    char text[INET_ADDRSTRLEN];
    in_addr address;
    address.s_addr = m_addr;
    if (!inet_ntop(AF_INET, &address, text, sizeof(text)))
        return 0;
    uint32_t length = static_cast<uint32_t>(std::strlen(text));
    if (length > size - 1)
        length = size - 1;
    std::memcpy(buffer, text, length);
    buffer[length] = 0;
    return length;
}

bool bdInAddr::serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) const
{
    return bdBytePacker::appendBuffer(buffer, size, offset, newOffset, &m_addr, sizeof(m_addr));
}

bool bdInAddr::deserialize(const void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset)
{
    return bdBytePacker::removeBuffer(buffer, size, offset, newOffset, &m_addr, sizeof(m_addr));
}

bdAddr::bdAddr(const char *text) : m_port(0)
{
    set(text);
}

void bdAddr::set(const bdInAddr &address, uint16_t port)
{
    m_address = address;
    m_port = port;
}

void bdAddr::set(const char *text)
{
    const char *colon = std::strchr(text, ':');
    if (!colon) {
        m_address.set(text);
        m_port = 0;
        return;
    }
    char address[MAX_ADDRESS_TEXT + 1];
    uint32_t length = static_cast<uint32_t>(colon - text);
    if (length > MAX_ADDRESS_TEXT)
        length = MAX_ADDRESS_TEXT;
    std::memcpy(address, text, length);
    address[length] = 0;
    m_address.set(address);
    m_port = static_cast<uint16_t>(std::strtoul(colon + 1, nullptr, 10));
}

uint32_t bdAddr::toString(char *buffer, uint32_t size) const
{
    if (!buffer || size == 0)
        return 0;
    const uint32_t length = m_address.toString(buffer, size);
    // An unset address returns 0 without touching the buffer, so the terminator is set here; such
    // an endpoint prints as ":" and its port.
    buffer[length] = 0;
    const int needed = bdSnprintf(buffer + length, size - length, ":%u", m_port);
    const uint32_t room = size - length - 1;
    return length + (needed < 0 ? 0 : (static_cast<uint32_t>(needed) > room ? room : static_cast<uint32_t>(needed)));
}

bool bdAddr::serialize(void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset) const
{
    const uint16_t port = m_port;
    const bool ok = m_address.serialize(buffer, size, offset, newOffset) &&
                    bdBytePacker::appendBuffer(buffer, size, *newOffset, newOffset, &port, sizeof(port));
    if (!ok)
        *newOffset = offset;
    return ok;
}

bool bdAddr::deserialize(const void *buffer, uint32_t size, uint32_t offset, uint32_t *newOffset)
{
    // The port is read only after the address succeeds. If the port then fails, the offset goes
    // back but m_address already holds the new bytes.
    const bool ok = m_address.deserialize(buffer, size, offset, newOffset) &&
                    bdBytePacker::removeBuffer(buffer, size, *newOffset, newOffset, &m_port, sizeof(m_port));
    if (!ok)
        *newOffset = offset;
    return ok;
}
