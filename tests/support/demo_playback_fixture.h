#pragma once
// A film played into local client 0's records: opened from bytes as the memory film, started
// through demo_play's entry, read message by message with prints and drop errors captured.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/client.h"
#include "demo/demo.h"
#include "demo/demo_play.h"
#include "demo/demo_clip.h"
#include "demo/demo_controls.h"
#include "demo/demo_lobby.h"
#include "demo/demo_reel.h"
#include "support/client_harness.h"
#include "support/demo_film_builder.h"
#include "support/demo_test_env.h"
#include "support/engine_test_env.h"

class DemoPlaybackFixture : public testing::Test {
protected:
    void SetUp() override
    {
        DemoTestEnv_Reset();
        m_client.AllocateLocalClients();
    }
    void TearDown() override
    {
        Demo_Stop(0);
        CL_LocalClient_ClearFlags(0, LCF_CGAME_INITIALIZED);
        DemoTestEnv_Reset();
    }

    // Opens the bytes as the film and starts playback; false when it raised or refused.
    bool Start(const std::vector<uint8_t> &bytes, uint8_t playMode = 0)
    {
        DemoTestEnv_LoadMemoryFile(bytes);
        std::strcpy(demo.name, "film");
        Demo_SetState(DEMO_STATE_PLAYING);
        demo.playMode = playMode;
        bool started = false;
        EnginePrintCapture quiet;
        const bool raised = EngineEnv_Raises([&] { started = Demo_StartPlaybackForController(0); });
        m_prints = quiet.Text();
        if (started)
            Demo_InitPlayback(0);
        return started && !raised;
    }
    // Reads one message; *raised tells whether it raised a drop error.
    bool Read(bool *raised = nullptr)
    {
        bool read = false;
        EnginePrintCapture quiet;
        const bool r = EngineEnv_Raises([&] { read = Demo_ReadNextMessage(0); });
        m_prints += quiet.Text();
        if (raised)
            *raised = r;
        return read && !r;
    }
    // A film: the first message, then each given message body in its own block.
    template <class Body> std::vector<uint8_t> Film(DemoFilmBuilder &film, int messages, Body body)
    {
        film.BeginMessage(1);
        film.EndMessage();
        film.EndBlock();
        for (int i = 0; i < messages; ++i) {
            film.BeginMessage(2 + i);
            body(i);
            film.EndMessage();
            if (i + 1 < messages)
                film.EndBlock();
        }
        return film.Finish(m_footer);
    }

    // A film of the first message and one empty one, started; for tests of the playback record.
    bool StartStillFilm(int maxClients = 4, uint8_t playMode = 0)
    {
        DemoFilmBuilder film(maxClients);
        return Start(Film(film, 1, [](int) {}), playMode);
    }

    ClientActive &Cl() { return clients[0]; }
    ClientConnection &Clc() { return clientConnections[0]; }
    std::vector<int> SnapshotEntities()
    {
        std::vector<int> numbers;
        for (int i = 0; i < Cl().snap.numEntities; ++i)
            numbers.push_back(Cl().parseEntities[(Cl().snap.parseEntitiesNum + i) % Cl().parseEntityCount].number);
        return numbers;
    }
    std::string LastCommand() { return Clc().serverCommands[Clc().serverCommandSequence & 127]; }

    ClientHarness m_client;
    DemoTestFooter m_footer;
    std::string m_prints;
};
