#include "fixedmath/MathAcos.h"
#include "fixedmath/MathAsin.h"
#include "fixedmath/TrigTables.h"

namespace MOBA {

// Constant-initialised: the tables hold their values before any code of the
// process runs, so a first use from any thread finds them complete.
constinit std::array<int16_t, 10001> MathAcos::tables = TrigTables::MakeAcosTable();
constinit std::array<int16_t, 10001> MathAsin::tables = TrigTables::MakeAsinTable();

}  // namespace MOBA
