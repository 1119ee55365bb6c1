/*
 * A capture object registers itself as the helper library's log callback for as long as it lives.
 * Each message goes through `receive` into a list, from which tests take copies. A mutex guards
 * the list, since lines can arrive on other threads while a test reads.
 */
#pragma once

// Captures what reaches the platform log of the reference helper library, so
// tests can read every line the system logged, with its priority.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "AssetHelperHost.h"

namespace testfiles {

struct PlatformLine {
    int priority;
    std::string text;
    bool operator==(const PlatformLine&) const = default;
};

class PlatformLogCapture {
public:
    PlatformLogCapture() { AssetHelperSetLogCallback(&PlatformLogCapture::receive, this); }
    ~PlatformLogCapture() { AssetHelperSetLogCallback(nullptr, nullptr); }
    // The callback holds this object's address, and a copy's destructor would unregister the
    // original.
    PlatformLogCapture(const PlatformLogCapture&) = delete;
    PlatformLogCapture& operator=(const PlatformLogCapture&) = delete;

    std::vector<PlatformLine> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        // Lines() returns a copy, so the lock is already released while the texts are gathered.
        for (const auto& line : Lines()) texts.push_back(line.text);
        return texts;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    static void receive(int priority, const char* message, void* context) {
        // `context` is the `this` passed in the constructor.
        auto* self = static_cast<PlatformLogCapture*>(context);
        std::lock_guard lock(self->mutex_);
        self->lines_.push_back({priority, message});
    }

    mutable std::mutex mutex_;
    std::vector<PlatformLine> lines_;
};

}  // namespace testfiles
