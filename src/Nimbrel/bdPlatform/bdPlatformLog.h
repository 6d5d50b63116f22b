#pragma once
// The online library's logging: one entry point that formats a message and hands it to every
// registered subscriber whose channel filter matches, and the intrusive list the subscribers
// live on. Without a subscriber nothing is formatted.
#include <cstdint>

// Node of an intrusive list; a node is on at most one list and leaves it when destroyed.
class bdLinkable {
public:
    bdLinkable() = default;
    bdLinkable(const bdLinkable &) = delete;
    bdLinkable &operator=(const bdLinkable &) = delete;
    virtual ~bdLinkable();

    // Unlinks the node, then inserts it at the head of the list.
    void link(bdLinkable **head);
    void unlink();
    static bool contains(bdLinkable *const *head, const bdLinkable *node);
    bdLinkable *getNext() const { return m_next; }

private:
    bdLinkable *m_prev = nullptr;
    bdLinkable *m_next = nullptr;
    bdLinkable **m_head = nullptr;
};

enum bdLogMessageType : uint32_t {
    BD_LOG_INFO = 0,
    BD_LOG_WARNING = 1,
    BD_LOG_ERROR = 2,
};

class bdLogSubscriber : public bdLinkable {
public:
    static constexpr int MAX_CHANNELS = 5;

    bdLogSubscriber();
    // Stores a caller-owned filter in the first free slot and links the subscriber into the
    // subscriber list; false with all slots taken.
    bool addChannel(const char *filter);
    const char *getChannel(int slot) const { return m_channels[slot]; }
    // Called once for every matching filter. The base prints "file(line): message".
    virtual void logMessage(bdLogMessageType type, const char *channel, const char *file, const char *function,
                            uint32_t line, const char *message);

private:
    const char *m_channels[MAX_CHANNELS];
};

// At most 255 characters reach the subscribers; a longer message is cut after a warning.
void bdLogMessage(bdLogMessageType type, const char *baseChannel, const char *channel, const char *file,
                  const char *function, uint32_t line, const char *format, ...) __attribute__((format(printf, 7, 8)));

// A filter matches when its tokens are a case-insensitive token-wise prefix of the channel.
bool bdChannelMatch(const char *channel, const char *filter, const char *separators);
// Copies the next token (at most capacity - 1 characters) and returns its full length.
uint32_t bdTokenizeNext(const char *text, const char *separators, char *buffer, uint32_t capacity, const char **rest);

#define bdLogInfo(channel, ...) \
    bdLogMessage(BD_LOG_INFO, "info/", channel, __FILE__, __PRETTY_FUNCTION__, __LINE__, __VA_ARGS__)
#define bdLogWarn(channel, ...) \
    bdLogMessage(BD_LOG_WARNING, "warn/", channel, __FILE__, __PRETTY_FUNCTION__, __LINE__, __VA_ARGS__)
#define bdLogError(channel, ...) \
    bdLogMessage(BD_LOG_ERROR, "err/", channel, __FILE__, __PRETTY_FUNCTION__, __LINE__, __VA_ARGS__)
