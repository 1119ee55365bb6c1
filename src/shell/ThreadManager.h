#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "platform/base/ConcurrentQueue.h"
#include "shell/ILoadListener.h"

namespace Velmora {

// Runs the game's file work on one background thread, "PellumIoThread", and
// hands each result back on the main thread, at most 20 a frame. A task is
// shared: the manager keeps it alive while it is queued.
class ThreadManager {
public:
    using Task = std::shared_ptr<ILoadListener>;

    static ThreadManager& Instance();

    ThreadManager(const ThreadManager&) = delete;
    ThreadManager& operator=(const ThreadManager&) = delete;

    // Starts the worker unless one runs or is stored already. A worker that
    // was shut down from its own step is waited for first, then replaced.
    void Start();
    // Queues a task for the worker; from any thread.
    void AddTask(Task task);
    // The main thread's step: OnRespond (and OnFinally) of up to 20 tasks.
    void OnUpdate();
    // Stops and joins a started worker, then drops every queued task without
    // calling it. Called from the worker's own step, it drops the tasks and
    // the worker ends once that step returns; the next Start, Shutdown or
    // the manager's destruction on the main thread joins it.
    void Shutdown();

private:
    friend class ThreadManagerTestAccess;
    class Helper;

    ThreadManager() = default;
    ~ThreadManager();

    void Run();
    void Process(const Task& task);
    void JoinWorker();
    void DropQueuedTasks();
    static void ClaerQueue(ConcurrentQueue<Task>& queues);

    static constexpr int MAX_RESPONDS_PER_UPDATE = 20;

    ConcurrentQueue<Task> asyncQueue;
    ConcurrentQueue<Task> nextAsyncQueue;
    ConcurrentQueue<Task> syncQueue;
    ConcurrentQueue<Task> nextSyncQueue;
    std::atomic<bool> isRunning{false};
    std::unique_ptr<std::thread> thread;  // main thread only
    bool shutDownByItsStep = false;       // the worker only
};

class ThreadManager::Helper {
public:
    static ThreadManager& Get();

private:
    friend class ThreadManagerTestAccess;
    // Shuts the old instance down and puts a new one (or none) in its place.
    static void Replace(ThreadManager* next);
};

}  // namespace Velmora
