// The lobby server's push messages as the game's handler takes them: the push type and its
// typed payload dispatched by the lobby service to nbLobbyEventHandler (instant messages printed
// from the sender's bytes, notifications, a second logon, invitations, registrations).
#include "fuzz_harness.h"

#include "Nimbrel/bdCore/bdCore.h"
#include "Nimbrel/bdLobby/bdLobbyService.h"
#include "live/live_base.h"
#include "nb/nb_lobby_event_handler.h"

// The online layer's start-up: the library, and the logins held.
void Fuzz_Init()
{
    Live_Base_Init();
}

void Fuzz_One(const uint8_t *data, size_t size)
{
    bdLobbyService service;
    nbLobbyEventHandler handler(0);
    service.setEventHandler(&handler);
    service.handlePushMessage(bdReference<bdByteBuffer>(new bdByteBuffer(data, static_cast<uint32_t>(size), true)));
    service.setEventHandler(nullptr);
    Live_TakeNotificationRequest(0);
    Live_Base_Shutdown();
}

std::vector<FuzzBytes> Fuzz_Seeds()
{
    std::vector<FuzzBytes> seeds;
    const auto push = [&](uint32_t type, const auto &fill) {
        bdByteBuffer message(8192, true);
        message.writeUInt32(type);
        fill(message);
        const uint8_t *bytes = message.getData();
        seeds.emplace_back(bytes, bytes + message.getDataSize());
    };
    const uint8_t text[] = {'h', 'i', '\n', 0x1B, 0xFF};
    push(21, [&](bdByteBuffer &m) {
        m.writeUInt64(1234);
        m.writeString("sender", 64);
        m.writeBlob(text, sizeof(text));
    });
    push(29, [](bdByteBuffer &m) { m.writeUInt64(99); });
    push(1, [](bdByteBuffer &) {});
    push(3, [](bdByteBuffer &) {});
    push(37, [](bdByteBuffer &m) { m.writeUInt32(5); });
    return seeds;
}
