// What the client keeps of the server's map change: the announcement of a new map marks the
// server as changing maps; an announcement without names marks nothing.
#include <gtest/gtest.h>

#include <string>

#include "client/cl_connection.h"
#include "client/cl_server_load.h"
#include "client/client.h"

namespace {

TEST(ClientServerLoadTest, OnlyANamedMapAndGametypeMarkTheServerAsChangingMaps)
{
    struct Case {
        const char *map;
        const char *gametype;
        bool changing;
    };
    const Case cases[] = {
        {"mp_sample", "tdm", true},
        {"", "tdm", false},
        {"mp_sample", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.map) + "/" + c.gametype);
        cl_serverChangingMaps = 0;
        cl_waitingForMapLoad = 0;
        CL_ServerLoadingNewMap(c.map, c.gametype);
        EXPECT_EQ(c.changing, CL_IsServerChangingMaps());
        EXPECT_EQ(c.changing, CL_IsWaitingForMapLoad());
    }
    cl_serverChangingMaps = 0;
    cl_waitingForMapLoad = 0;
    EXPECT_EQ(0.0f, CL_GetServerLoadProgress()) << "nothing measured the server's load";
}

} // namespace
