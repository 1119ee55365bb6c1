#pragma once

// The engine's internal side of tasks and routines, driven by the frame loop.

#include "platform/engine/Task.h"

namespace engine::detail {

inline constexpr const char* kResetInsideMessage = "The engine cannot be reset from inside a frame or a routine step.";

// Resumes the parked tasks whose waits are due, in the order they parked.
void ResumeDueTasks();
// Resumes the component routines whose waits are due, in the order started.
void ResumeDueRoutines();
void StartRoutine(Component* owner, Routine routine);
void StopRoutines(Component* owner);
// Ends the tasks bound to `owner` (and any whose component is already gone):
// their frames are destroyed without resuming. Part of destroying it.
void EndTasksOf(const Component* owner);
// True while a routine step or a walk over the routines is under way.
bool SchedulerBusy();
int ParkedTaskCount();
int LiveRoutineCount();

}  // namespace engine::detail
