// Arbitrary host texts into the client record and the nine iOS messages:
// each must be taken or refused with the reader's or the system's own error,
// never crash or raise anything else.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/Errors.h"
#include "platform/engine/Console.h"
#include "shell/App.h"
#include "shell/ClientInfo.h"
#include "shell/IOSProxy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Console::SetPrinter({});
        return true;
    }();
    (void)quiet;
    static auto proxy = std::make_shared<IOSProxy>();
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    App& app = App::Instance();
    try {
        switch (data[0] % 10) {
            case 0: (void)ClientInfo::FromJson(text); break;
            case 1: proxy->SetUserInfo(text); break;
            case 2: proxy->SetGameInfo(text); break;
            case 3: proxy->SetClientInfo(text); break;
            case 4: proxy->SetPath(text); break;
            case 5: proxy->SetGameActionTrigger(text); break;
            case 6: proxy->SetRecordVideoResult(text); break;
            case 7: proxy->SetServerAddressInfo(text); break;
            case 8: proxy->SetRechargeResult(text); break;
            default: proxy->SetAppCall(text); break;
        }
    } catch (const nlohmann::json::exception&) {
    } catch (const CoreError&) {
        // refused texts, and the platform log where no helper library is found
    }
    app.OnUpdate();
    app.Dispose();
    engine::Console::Clear();
    return 0;
}
