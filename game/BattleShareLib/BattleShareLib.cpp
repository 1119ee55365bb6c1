// The part of the game shared between the client and its battle server: the
// protocol version both ends must agree on.
#include <string>

#include "platform/modules/ModuleAuthoring.h"
#include "shell/Log.h"

namespace BattleShare {

class Protocol {
public:
    static constexpr int kVersion = 3;

    static void Describe() { Velmora::Log::Debug("BattleShareLib: battle protocol version " + std::to_string(kVersion)); }
};

}  // namespace BattleShare

VELMORA_CLASS(ProtocolEntry, BattleShare::Protocol, "BattleShare.Protocol")
VELMORA_STATIC_METHOD(Describe)
VELMORA_CLASS_END()

VELMORA_MODULE("BattleShareLib", VELMORA_CLASS_REF(ProtocolEntry))
