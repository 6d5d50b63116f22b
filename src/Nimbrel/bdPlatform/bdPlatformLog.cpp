/*
 * Formats a message, joins its base and specific channel into one path, and walks a global
 * intrusive list to offer it to each subscriber's filters. A subscriber enters that list with its
 * first filter, not on construction. Filters and channels are compared token by token, so a short
 * filter covers everything below it.
 */
#include "Nimbrel/bdPlatform/bdPlatformLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

static constexpr uint32_t LOG_BUFFER_SIZE = 256;
static constexpr uint32_t TOKEN_BUFFER_SIZE = 64;
static constexpr const char *CHANNEL_SEPARATORS = "\\/";

// Subscribers are added on the main thread before any worker of the library runs, so the
// walk of bdLogMessage needs no lock.
static bdLinkable *s_logSubscribers;

bdLinkable::~bdLinkable()
{
    unlink();
}

// Leaving the old list first means linking a node again just moves it to the front.
void bdLinkable::link(bdLinkable **head)
{
    unlink();
    m_head = head;
    m_prev = nullptr;
    m_next = *head;
    if (m_next)
        m_next->m_prev = this;
    *head = this;
}

void bdLinkable::unlink()
{
    if (!m_head)
        return;
    // The first node has no predecessor, so the head pointer itself is what must skip it; this is
    // why each node remembers its head.
    if (m_prev)
        m_prev->m_next = m_next;
    else
        *m_head = m_next;
    if (m_next)
        m_next->m_prev = m_prev;
    m_prev = nullptr;
    m_next = nullptr;
    m_head = nullptr;
}

bool bdLinkable::contains(bdLinkable *const *head, const bdLinkable *node)
{
    for (const bdLinkable *walk = *head; walk; walk = walk->getNext()) {
        if (walk == node)
            return true;
    }
    return false;
}

// The slots have no initialiser of their own, and addChannel recognises a free one by its null
// pointer.
bdLogSubscriber::bdLogSubscriber()
{
    for (const char *&channel : m_channels)
        channel = nullptr;
}

bool bdLogSubscriber::addChannel(const char *filter)
{
    for (const char *&channel : m_channels) {
        if (channel)
            continue;
        // Only the pointer is kept, so the string must stay valid as long as the subscriber can
        // receive messages.
        channel = filter;
        // A second or later filter must not link again, which would change the subscriber's place
        // in the list.
        if (!contains(&s_logSubscribers, this))
            link(&s_logSubscribers);
        return true;
    }
    return false;
}

void bdLogSubscriber::logMessage(bdLogMessageType type, const char *channel, const char *file, const char *function,
                                 uint32_t line, const char *message)
{
    // Only backslashes are cut at; a path with forward slashes is printed whole, and a null file
    // as an empty name.
    const char *name = file ? std::strrchr(file, '\\') : nullptr;
    name = name ? name + 1 : (file ? file : "");
    const char *typeText = type == BD_LOG_WARNING ? " WARNING: " : (type == BD_LOG_ERROR ? " ERROR: " : " ");
    std::printf("%s(%u):%s%s\n", name, line, typeText, message);
}

// Skips leading separators, so "//a" and "a" give the same token. The returned length is that of
// the whole token even when the copy was cut, which lets the caller detect truncation; 0 means the
// text is used up.
uint32_t bdTokenizeNext(const char *text, const char *separators, char *buffer, uint32_t capacity, const char **rest)
{
    const char *start = text + std::strspn(text, separators);
    const uint32_t length = static_cast<uint32_t>(std::strcspn(start, separators));
    if (capacity > 0) {
        const uint32_t copied = length < capacity - 1 ? length : capacity - 1;
        std::memcpy(buffer, start, copied);
        buffer[copied] = 0;
    }
    *rest = start + length;
    return length;
}

// The filter "warn/bdnet" matches the channel "warn/bdnet/upnp": both of its tokens agree, then it
// runs out. An empty filter matches every channel. A filter longer than the channel fails, as its
// next token is compared with an empty one.
bool bdChannelMatch(const char *channel, const char *filter, const char *separators)
{
    char filterToken[TOKEN_BUFFER_SIZE];
    char channelToken[TOKEN_BUFFER_SIZE];
    for (;;) {
        const uint32_t filterLength = bdTokenizeNext(filter, separators, filterToken, sizeof(filterToken), &filter);
        if (filterLength == 0)
            return true;
        // A token too long for the buffer is not compared.
        if (filterLength >= TOKEN_BUFFER_SIZE)
            continue;
        const uint32_t channelLength =
            bdTokenizeNext(channel, separators, channelToken, sizeof(channelToken), &channel);
        if (channelLength < TOKEN_BUFFER_SIZE && strcasecmp(filterToken, channelToken) != 0)
            return false;
    }
}

static void bdLogDeliver(bdLogMessageType type, const char *channel, const char *file, const char *function,
                         uint32_t line, const char *message)
{
    // The next pointer is read after the callbacks, and unlink clears it, so a subscriber must not
    // unlink or destroy itself inside logMessage.
    for (bdLinkable *walk = s_logSubscribers; walk; walk = walk->getNext()) {
        bdLogSubscriber *subscriber = static_cast<bdLogSubscriber *>(walk);
        for (int slot = 0; slot < bdLogSubscriber::MAX_CHANNELS; ++slot) {
            const char *filter = subscriber->getChannel(slot);
            if (filter && bdChannelMatch(channel, filter, CHANNEL_SEPARATORS))
                subscriber->logMessage(type, channel, file, function, line, message);
        }
    }
}

void bdLogMessage(bdLogMessageType type, const char *baseChannel, const char *channel, const char *file,
                  const char *function, uint32_t line, const char *format, ...)
{
    if (!s_logSubscribers)
        return;
    char message[LOG_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    // The result is the length the full text needs without its terminator: 255 still fits, 256 is
    // cut. The warning below re-enters this function with a short text, so it does not repeat
    // itself, and it arrives before the cut message.
    const int needed = std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    if (needed < 0)
        message[0] = 0;
    else if (static_cast<uint32_t>(needed) >= LOG_BUFFER_SIZE)
        bdLogWarn("bdPlatformLog", "Message truncated.");

    char joined[LOG_BUFFER_SIZE];
    const char *fullChannel = channel ? channel : (baseChannel ? baseChannel : "");
    if (baseChannel && channel) {
        // The base already ends in a slash: "warn/" and "bdnet/upnp" give "warn/bdnet/upnp", so a
        // filter can select by severity first.
        const int joinedLength = std::snprintf(joined, sizeof(joined), "%s%s", baseChannel, channel);
        if (joinedLength >= 0 && static_cast<uint32_t>(joinedLength) >= LOG_BUFFER_SIZE)
            bdLogWarn("bdPlatformLog", "Channel name truncated: %s%s", baseChannel, channel);
        fullChannel = joined;
    }
    bdLogDeliver(type, fullChannel, file, function, line, message);
}
