// The authentication server's reply to the key login as the service reads it: the connection
// hands over the message type and a bit buffer over the body (its first bit the type-check
// flag). The first input byte picks the reply type, the rest is the body. The credentials the
// reply leaves are then used as the lobby service uses them: in its greeting.
#include "fuzz_harness.h"

#include <cstring>

#include "Nimbrel/bdCore/bdCore.h"
#include "Nimbrel/bdCore/bdMemory.h"
#include "Nimbrel/bdLobby/bdAuthService.h"
#include "Nimbrel/bdLobby/bdLoginMessage.h"
#include "Nimbrel/bdLobby/bdLobbyService.h"
#include "support/bd_lobby_server.h"

static bdAuthService *s_service;
static const bdTestBytes s_titleKeyA(24, 0xA1);
static const bdTestBytes s_titleKeyB(24, 0xB2);

// Every reply type the service reads, and one it does not.
static const uint8_t s_replyTypes[] = {13, 11, 15, 17, 21, 29, 40};

void Fuzz_Init()
{
    if (!bdMemory::getAllocateFunc())
        bdCore::init(true);
    bdAuthService::setTicketMagic(bdTestKeys::TICKET_MAGIC);
    // A login under way holds the key's digest that type-13 tickets are deciphered with; it is
    // never pumped, so the reply comes only from the input.
    s_service = new bdAuthService(bdTestKeys::TITLE_ID, bdAddr("127.0.0.1:9"));
    s_service->setTitleKeyA(s_titleKeyA.data());
    s_service->setTitleKeyB(s_titleKeyB.data());
    s_service->authorizeWithKey(bdTestKeys::SERVER_KEY_TEXT);
}

void Fuzz_One(const uint8_t *data, size_t size)
{
    if (size < 1)
        return;
    const uint8_t type = s_replyTypes[data[0] % sizeof(s_replyTypes)];
    const uint32_t bits = static_cast<uint32_t>(size - 1 > UINT32_MAX / 8 ? UINT32_MAX / 8 : size - 1) * 8;
    bdReference<bdBitBuffer> reply(new bdBitBuffer(data + 1, bits, true));
    s_service->handleReply(type, reply);

    const bdLobbyCredentials *credentials = s_service->getCredentials();
    const bdReference<bdBitBuffer> greeting =
        bdBuildLoginMessage(bdLobbyService::GREETING_TYPE, credentials->m_titleID, credentials->m_IVSeed,
                            credentials->m_lsgTicket, sizeof(credentials->m_lsgTicket));
    size_t names = 0;
    const bdArray<bdAuthService::bdUserName> &userNames = s_service->getUserNames();
    for (uint32_t i = 0; i < userNames.getSize(); ++i)
        names += std::strlen(userNames[i].m_name);
    (void)greeting;
    (void)names;
}

// A ticket as the stand-in server builds it: magic, title id and session key, enciphered under
// the key with the IV of the seed (or in the clear without a key).
static bdTestBytes Fuzz_Ticket(const bdTestBytes &key, uint32_t ivSeed)
{
    bdTestBytes ticket(128, 0);
    const uint32_t magic = bdTestKeys::TICKET_MAGIC;
    std::memcpy(ticket.data(), &magic, 4);
    const bdTestBytes sessionKey = bdTestKeys::SessionKey();
    std::copy(sessionKey.begin(), sessionKey.end(), ticket.begin() + 97);
    if (key.empty())
        return ticket;
    return bdTest_Des3(true, key, bdTest_IV(ivSeed).data(), ticket);
}

static FuzzBytes Fuzz_Reply(uint8_t typeIndex, const bdTestBitWriter &body)
{
    FuzzBytes seed = {typeIndex};
    seed.insert(seed.end(), body.data().begin(), body.data().end());
    return seed;
}

// Each reply type's body with error code 700, and a refusal.
std::vector<FuzzBytes> Fuzz_Seeds()
{
    const bdTestBytes userKey = bdTest_Tiger(bdTestKeys::SERVER_KEY_TEXT, std::strlen(bdTestKeys::SERVER_KEY_TEXT));
    const bdTestBytes keys[] = {userKey, s_titleKeyB, s_titleKeyB, {}, {}, s_titleKeyA};
    std::vector<FuzzBytes> seeds;
    for (uint8_t i = 0; i < 6; ++i) {
        bdTestBitWriter body;
        body.bits(1, 1);
        body.taggedUInt32(700);
        if (s_replyTypes[i] == 21) {
            body.taggedUInt32(2);
            body.bytes(bdTestBytes(64, 'a'));
            body.bytes(bdTestBytes(64, 'b'));
        } else {
            body.taggedUInt32(bdTestKeys::IV_SEED);
            body.bytes(Fuzz_Ticket(keys[i], bdTestKeys::IV_SEED));
            if (s_replyTypes[i] != 15)
                body.bytes(bdTestKeys::LsgTicket());
        }
        seeds.push_back(Fuzz_Reply(i, body));
    }
    bdTestBitWriter refused;
    refused.bits(1, 1);
    refused.taggedUInt32(704);
    seeds.push_back(Fuzz_Reply(0, refused));
    return seeds;
}
