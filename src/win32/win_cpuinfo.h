#pragma once
// The machine the engine runs on: processor vendor and name, logical and physical processor
// counts, a measured processor speed, the installed memory and the video card.
#include <cstdint>

struct SysInfo {
    double cpuGHz;       // the performance counter's frequency in GHz
    double configureGHz; // estimated total performance: measured work-load speed by package count
    int logicalCpuCount;
    int physicalCpuCount;
    int sysMB;
    char gpuDescription[512];
    char cpuVendor[13];
    char cpuName[49];
};

extern SysInfo sysInfo;

int Sys_GetSystemMemoryMB();
void Sys_GetVideoCardDescription(int capacity, char *text);
void Sys_GetCpuVendorAndName(char *vendor, char *name);
void Sys_CopyTrimmed(int length, char *out, const char *text);
void Sys_ConfigureCpu(SysInfo *info);
void Sys_CountPhysicalCpus(SysInfo *info);
double Sys_EstimateCpuSpeed();

// Test-only: answers in place of the machine's; a null member (or a null record) uses the machine.
struct SysCpuTestHooks {
    bool (*cpuid)(uint32_t leaf, uint32_t regs[4]); // EAX, EBX, ECX, EDX; false when CPUID faults
    bool (*getAffinity)(uint32_t *processMask, uint32_t *systemMask);
    bool (*setAffinity)(uint32_t processMask);
    uint64_t (*readCounter)(); // the performance counter
    void (*memoryStatus)(uint64_t *totalPhysical, uint64_t *availableVirtual);
    bool (*askLowMemory)(const char *title, const char *body); // true: the user answered Yes
};
void Sys_SetCpuTestHooks(const SysCpuTestHooks *hooks);
