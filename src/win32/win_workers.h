#pragma once
// Start-up of the job-queue workers and the platform layer's worker command, "zizi_physics",
// through which the physics integration runs its stepping jobs on the workers.
#include <cstdint>

#include "universal/com_workercmds.h"

// The command data: a physics job module (name, reserved word, callback) and its argument.
struct PhysicsWorkerCmd {
    jqModule *Module;
    void *Argument;
    uint32_t Reserved;
};
static_assert(sizeof(PhysicsWorkerCmd) == 12);

extern jqModule zizi_physicsModule;
extern WorkerCmdType zizi_physicsWorkerCmd;

// Sizes and starts the workers by the counted processors and gives each its thread context.
void Sys_InitWorkerThreads();
// Stops and joins the workers and forgets their contexts, so that they can be started again.
void Sys_ShutdownWorkerThreads();
// The processor mask of n workers: bits 2..n+1, at most bits 2..6.
uint32_t Sys_GetWorkerProcessorMask(int workerCount);

// Queues one physics job; its module's callback receives a job record whose Module is the
// command's module and whose Input is the command's argument, every other field 0.
void Sys_AddPhysicsWorkerCmd(const PhysicsWorkerCmd *ptr);
void Sys_WaitPhysicsWorkerCmds();
