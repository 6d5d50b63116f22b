#pragma once
// Sends standard output to /dev/null while it lives, so that prints the engine makes on every
// iteration (a missing conversion library, say) stay out of a benchmark's timing and report.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

class StdoutSilenced {
public:
    StdoutSilenced()
    {
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~StdoutSilenced()
    {
        std::fflush(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
    }
    StdoutSilenced(const StdoutSilenced &) = delete;
    StdoutSilenced &operator=(const StdoutSilenced &) = delete;

private:
    int m_saved;
};
