#pragma once
// The machine's answers to the processor and memory questions, as a test gives them: for the
// scope's life the record holds only what the test writes (nothing read from the machine), and
// the record the process had comes back after it.
#include "win32/win_cpuinfo.h"

class SysMachineAnswersScope {
public:
    SysMachineAnswersScope() : m_saved(sysMachine)
    {
        sysMachine = SysMachineAnswers{};
        sysMachine.read = true;
    }
    ~SysMachineAnswersScope() { sysMachine = m_saved; }
    SysMachineAnswersScope(const SysMachineAnswersScope &) = delete;
    SysMachineAnswersScope &operator=(const SysMachineAnswersScope &) = delete;

private:
    SysMachineAnswers m_saved;
};
