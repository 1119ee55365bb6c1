// The battle simulation: deterministic fixed-point steps that every client
// computes to the same bits.
#include <string>

#include "BattleStep.h"
#include "fixedmath/LogicVector3.h"
#include "fixedmath/MathUtils.h"
#include "platform/modules/ModuleAuthoring.h"
#include "shell/Log.h"

namespace BattleCore {

class Simulation {
public:
    // A hero walks eight steps of 1.5 blocks, turning 45 degrees after each,
    // and so comes back to where it started.
    static void RunSample() {
        using MOBA::LogicVector3;
        using MOBA::MathUtils;
        constexpr int32_t kStepD4 = 15000;
        LogicVector3 position = LogicVector3::zero;
        int32_t headingD1 = 0;
        int32_t travelled = 0;
        for (int step = 0; step < 8; ++step) {
            LogicVector3 direction(MathUtils::SinD4(headingD1), 0, MathUtils::CosD4(headingD1));
            direction.NormalizeD4();
            const LogicVector3 move = direction.ForwardOnDir(kStepD4);
            position = position + move;
            travelled += move.magnitudeD4();
            headingD1 = MathUtils::clampAngleD1(headingD1 + 450);
        }
        Velmora::Log::Debug("BattleCoreLib: patrol of 8 steps ends at " + position.ToString() + " after " +
                            std::to_string(travelled) + " D4 units");
    }

    // One battle step on the sample map; its digest must read the same on
    // every client.
    static void RunBattleStep() {
        Velmora::Log::Debug("BattleCoreLib: battle step " + BattleCore::RunBattleStep().Describe());
    }
};

}  // namespace BattleCore

VELMORA_CLASS(SimulationEntry, BattleCore::Simulation, "BattleCore.Simulation")
VELMORA_STATIC_METHOD(RunSample)
VELMORA_STATIC_METHOD(RunBattleStep)
VELMORA_CLASS_END()

VELMORA_MODULE("BattleCoreLib", VELMORA_CLASS_REF(SimulationEntry))
