// The smallest module "Main": the benchmark pads its file to the size it
// measures.

#include "platform/modules/ModuleAuthoring.h"

VELMORA_MODULE("Main")
