/*
 * Keeps the network tests apart by emptying the shared queues and by switching the client platform
 * for the lifetime of an object.
 */
#include "qcommon/netproto_test_support.h"

#include "win32/win_identity.h"

void NetProtoTest_Command(const char *text)
{
    Cbuf_ExecuteBufferForClient(0, 0, text);
}

void NetProtoTest_DrainQueues()
{
    uint8_t buffer[PACKET_QUEUE_BLOCK_DATA];
    int user;
    int source;
    int size;
    netadr_t from;
    PacketQueue *queues[] = {&deferredQueue, &nonVoiceDeferredQueue, &loopbackQueues[0], &loopbackQueues[1],
                             &loopbackQueues[2], &loopbackQueues[3], &loopbackQueues[4]};
    for (PacketQueue *queue : queues) {
        while (NET_DequeuePacket(queue, &user, &source, &from, sizeof(buffer), &size, buffer)) {
        }
    }
}

NetClientPlatform::NetClientPlatform(int platform)
{
    sys_clientPlatform = platform;
    Endian_Init();
}

// Goes back to PC rather than to the platform set before, so these objects must not be nested.
NetClientPlatform::~NetClientPlatform()
{
    sys_clientPlatform = CLIENT_PLATFORM_PC;
    Endian_Init();
}
