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

enum : int {
    SYS_MAX_AFFINITY_CPUS = 32,
};
// What the machine answers the layer: read from it once, when the layer first asks (at start-up).
struct SysMachineAnswers {
    bool read;
    bool hasCpuid;
    uint32_t vendorLeaf[4];   // CPUID leaf 0: EAX, EBX, ECX, EDX
    uint32_t extendedLeaf[4]; // leaf 0x80000000
    uint32_t brandLeaves[3][4];
    uint32_t featureLeaf[4]; // leaf 1 on the start-up thread's processor
    uint32_t processAffinityMask;
    uint32_t systemAffinityMask;
    // Processors are counted by package on Intel processors only: there leaf 1 is read on each
    // processor the process may use, pinned to it in turn, and the affinity restored.
    uint32_t pinnedMask; // the processors the thread could be pinned to
    uint32_t pinnedFeatureLeaf[SYS_MAX_AFFINITY_CPUS][4];
    uint64_t totalPhysical;
    uint64_t availableVirtual; // the address space this 32-bit process has left
    bool continueOnLowMemory; // the user's answer: there is no desktop to ask on, so No
};

extern SysMachineAnswers sysMachine;
