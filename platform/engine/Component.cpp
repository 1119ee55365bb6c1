/*
 * Keeps a component's message handlers by name and hands its routines to the task scheduler under
 * its own address, by which StopRoutines ends them.
 */
#include "platform/engine/Component.h"

#include "platform/engine/TaskScheduler.h"

#include <algorithm>

namespace engine {

Component::~Component() = default;

void Component::ExposeMessage(std::string method, MessageHandler handler) {
    auto it = std::find_if(messages_.begin(), messages_.end(), [&](const auto& m) { return m.first == method; });
    if (it != messages_.end())
        it->second = std::move(handler);
    else
        messages_.emplace_back(std::move(method), std::move(handler));
}

const MessageHandler* Component::FindMessage(const std::string& method) const {
    // The result points into the vector, so a later ExposeMessage that adds a name can leave it
    // dangling.
    for (const auto& [name, handler] : messages_)
        if (name == method) return &handler;
    return nullptr;
}

void Component::StartRoutine(Routine routine) { detail::StartRoutine(this, std::move(routine)); }

void Component::StopRoutines() { detail::StopRoutines(this); }

}  // namespace engine
