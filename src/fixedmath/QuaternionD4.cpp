#include "fixedmath/QuaternionD4.h"

namespace MOBA {

// Writable by the battle logic, so it lives in the library: one copy per process.
LogicVector3 QuaternionD4::DefaultDir{0, 0, 10000};

}  // namespace MOBA
