#include "shell/ThreadManager.h"

#include <pthread.h>

#include <chrono>
#include <mutex>
#include <string>

#include "shell/Log.h"

namespace Velmora {
namespace {

std::atomic<ThreadManager*> g_instance{nullptr};
std::mutex g_creation;

// The manager whose worker runs on this thread: a Shutdown from inside a
// task's step must not wait for the very thread it runs on.
thread_local const ThreadManager* t_workerOf = nullptr;

std::string ErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an error that is no std::exception";
    }
}

// The worker must outlive a logging failure too (a hook that raises, a
// platform log that cannot be reached): it is the only worker there is.
void LogFromWorker(const std::string& message) noexcept {
    try {
        Log::Error(message);
    } catch (...) {
    }
}

}  // namespace

// Created at first use and kept until the process ends; a worker that is
// still running then simply ends with the process.
ThreadManager& ThreadManager::Helper::Get() {
    if (ThreadManager* manager = g_instance.load(std::memory_order_acquire)) return *manager;
    std::lock_guard lock(g_creation);
    if (ThreadManager* manager = g_instance.load(std::memory_order_relaxed)) return *manager;
    auto* manager = new ThreadManager();
    g_instance.store(manager, std::memory_order_release);
    return *manager;
}

void ThreadManager::Helper::Replace(ThreadManager* next) {
    std::lock_guard lock(g_creation);
    ThreadManager* old = g_instance.exchange(next, std::memory_order_acq_rel);
    if (old != nullptr) {
        old->Shutdown();
        delete old;
    }
}

ThreadManager& ThreadManager::Instance() { return Helper::Get(); }

// A worker that a task's step shut down may still be finishing that step: it
// is joined here rather than left to std::thread's destructor.
ThreadManager::~ThreadManager() { Shutdown(); }

void ThreadManager::Start() {
    if (isRunning.load(std::memory_order_acquire)) return;
    // A worker is stored while the flag is lowered only when a task's step
    // shut it down: it ends after that step, and a new one takes its place.
    JoinWorker();
    // The flag is raised here, for the worker, before it exists: a Shutdown
    // that follows at once must find it raised, or the worker would never
    // be told to stop.
    isRunning.store(true, std::memory_order_release);
    try {
        thread = std::make_unique<std::thread>([this] { Run(); });
    } catch (...) {
        // No worker came to be: a later Start must be able to try again.
        isRunning.store(false, std::memory_order_release);
        throw;
    }
}

void ThreadManager::AddTask(Task task) { asyncQueue.Enqueue(std::move(task)); }

void ThreadManager::Run() {
    pthread_setname_np(pthread_self(), "PellumIoThread");
    t_workerOf = this;
    shutDownByItsStep = false;
    do {
        if (std::optional<Task> task = asyncQueue.TryDequeue()) {
            Process(*task);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else {
            while (std::optional<Task> retry = nextAsyncQueue.TryDequeue()) asyncQueue.Enqueue(std::move(*retry));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    } while (isRunning.load(std::memory_order_acquire));
}

// A task that fails in its worker step is logged and dropped; the worker
// goes on with the next one.
void ThreadManager::Process(const Task& task) {
    if (!task) {
        LogFromWorker("Exception at ThreadManager.OnProcess() : the task is null");
        return;
    }
    bool done = false;
    try {
        done = task->OnProcess();
    } catch (...) {
        LogFromWorker("Exception at ThreadManager.OnProcess() : " + ErrorText(std::current_exception()));
        return;
    }
    // A step that shut the worker down is dropped with the tasks it dropped,
    // as it would be had the main thread's Shutdown waited for it.
    if (shutDownByItsStep) return;
    (done ? syncQueue : nextAsyncQueue).Enqueue(task);
}

void ThreadManager::OnUpdate() {
    for (int handled = 0; handled < MAX_RESPONDS_PER_UPDATE; ++handled) {
        std::optional<Task> task = syncQueue.TryDequeue();
        if (!task) {
            while (std::optional<Task> retry = nextSyncQueue.TryDequeue()) syncQueue.Enqueue(std::move(*retry));
            return;
        }
        try {
            if ((*task)->OnRespond()) {
                (*task)->OnFinally();
            } else {
                nextSyncQueue.Enqueue(std::move(*task));
            }
        } catch (...) {
            // The failed task is dropped; what is still queued waits for the
            // next frame.
            Log::Error("Exception at ThreadManager.OnUpdate() : " + ErrorText(std::current_exception()));
            return;
        }
    }
}

void ThreadManager::Shutdown() {
    if (t_workerOf == this) {
        // The worker cannot wait for itself. It ends once this step returns;
        // its thread stays stored for the main thread to join.
        if (!isRunning.exchange(false, std::memory_order_acq_rel)) return;
        shutDownByItsStep = true;
        DropQueuedTasks();
        return;
    }
    if (!isRunning.exchange(false, std::memory_order_acq_rel)) {
        // Lowered by a task's own step: its worker may still be in that step,
        // and returning only once it has ended keeps Shutdown's promise.
        // The tasks queued since then wait for the next Start.
        JoinWorker();
        return;
    }
    JoinWorker();
    DropQueuedTasks();
}

void ThreadManager::JoinWorker() {
    if (!thread) return;
    thread->join();
    thread.reset();
}

void ThreadManager::DropQueuedTasks() {
    ClaerQueue(asyncQueue);
    ClaerQueue(nextAsyncQueue);
    ClaerQueue(syncQueue);
    ClaerQueue(nextSyncQueue);
}

void ThreadManager::ClaerQueue(ConcurrentQueue<Task>& queues) {
    while (queues.TryDequeue()) {
    }
}

}  // namespace Velmora
