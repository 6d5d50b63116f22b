// Which session clients a candidate host reaches: a client it cannot talk to while another one
// can is left out of its mask; without its own user in the session it is no host at all.
#include "client_mp/party_migrate.h"

#include <gtest/gtest.h>

#include <vector>

#include "client/client.h"
#include "client_mp/party_data.h"
#include "live/live_base.h"
#include "live/live_session.h"
#include "qcommon/com_localclients.h"
#include "support/client_harness.h"
#include "support/engine_env.h"

namespace {

TEST(PartyMigrateTest, TheReachabilityMaskLeavesOutOnlyClientsOthersReachAndWeDoNot)
{
    ClientHarness harness;
    harness.AllocateLocalClients();
    harness.ActivateLocalClient(0, CA_ACTIVE);
    harness.SignIn(0, true);
    const int controller = Com_LocalClient_GetControllerIndex(0);

    struct Peer {
        int slot;
        uint32_t hearMask; // the slots this peer hears
    };
    struct Case {
        const char *name;
        std::vector<Peer> peers;
        uint32_t mask;
    };
    // We are slot 0.
    const Case cases[] = {
        {"everyone hears us", {{1, 1u}, {2, 1u}}, 0xFFFFFFFFu},
        {"slot 2 hears slot 1 but not us", {{1, 1u}, {2, 1u << 1}}, ~(1u << 2)},
        {"nobody reaches slot 2", {{1, 1u}, {2, 0}}, 0xFFFFFFFFu},
        {"two left out", {{1, 1u << 3}, {2, 1u << 3}, {3, 1u}}, ~((1u << 1) | (1u << 2))},
        {"an unregistered slot counts for nothing", {{5, 1u << 1}}, 0xFFFFFFFFu},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        static SessionData s_session;
        s_session = SessionData{};
        harness.SetSessionUser(&s_session, 0, Live_GetXuid(controller), true, ClientHarness_PeerAddress(1));
        for (const Peer &p : c.peers) {
            harness.SetSessionUser(&s_session, p.slot, 0x1100000000000000ull + p.slot, p.slot != 5,
                                   ClientHarness_PeerAddress(static_cast<uint8_t>(p.slot + 1)), p.hearMask);
        }
        static PartyData s_party;
        s_party = PartyData{};
        s_party.session = &s_session;
        EXPECT_EQ(static_cast<int>(c.mask), PartyMigrate_GetReachabilityMask(&s_party, controller));
    }

    // Our user is not in the session: no host.
    static SessionData s_empty;
    s_empty = SessionData{};
    static PartyData s_party;
    s_party = PartyData{};
    s_party.session = &s_empty;
    EnginePrintCapture prints;
    EXPECT_EQ(0, PartyMigrate_GetReachabilityMask(&s_party, controller));
    EXPECT_TRUE(prints.Saw("We can't find our own clientNum, so we aren't a good host\n")) << prints.Text();
    s_party.session = nullptr;
    EXPECT_EQ(0, PartyMigrate_GetReachabilityMask(&s_party, controller));
}

} // namespace
