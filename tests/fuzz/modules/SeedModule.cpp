// The smallest real module, whose files seed the module files target: an
// image with its name note, build-id and dynamic section, its signature file
// and a metadata file.

#include "platform/modules/ModuleAuthoring.h"

namespace {
struct Counter {
    int count = 0;
    void Increment() { ++count; }
};
}  // namespace

VELMORA_CLASS(CounterEntry, Counter, "Seed.Counter")
VELMORA_METHOD(Increment)
VELMORA_CLASS_END()

VELMORA_MODULE("Seed", VELMORA_CLASS_REF(CounterEntry))
