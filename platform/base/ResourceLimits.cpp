#include "platform/base/ResourceLimits.h"

#include <mutex>

#include "platform/base/Errors.h"

namespace Velmora {
namespace {

struct Store {
    std::mutex lock;
    ResourceLimits limits;
};

Store& store() {
    // Never destroyed: a worker thread may still read a resource at exit.
    static Store* const instance = new Store();
    return *instance;
}

}  // namespace

ResourceLimits ResourceLimits::Current() {
    Store& s = store();
    std::lock_guard guard(s.lock);
    return s.limits;
}

void ResourceLimits::Set(const ResourceLimits& limits) {
    Store& s = store();
    std::lock_guard guard(s.lock);
    s.limits = limits;
}

void ResourceLimits::Check(uint64_t claimed, uint64_t limit, std::string_view limitName, const std::string& what,
                           std::string_view unit) {
    if (claimed <= limit) return;
    throw InvalidDataError(what + " claims " + std::to_string(claimed) + " " + std::string(unit) +
                           ", more than the limit " + std::string(limitName) + " of " + std::to_string(limit) + ".");
}

}  // namespace Velmora
