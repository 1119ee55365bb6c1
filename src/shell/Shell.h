#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The outbound bridge to the host. This base sends nothing: it stands for a
// platform whose host takes no calls.
class Shell {
public:
    Shell() = default;
    virtual ~Shell() = default;
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    virtual void Init(const std::optional<std::string>& /*name*/) {}
    virtual void InitDone() {}
    virtual void DataReport(const std::optional<std::string>& /*mainEvent*/,
                            const std::optional<std::string>& /*childEvent*/) {}
    virtual void CheckResources(int64_t /*engineVersion*/, const std::optional<std::string>& /*gameType*/) {}
    virtual void VideoRecord(int32_t /*type*/) {}
    virtual void Recharge(int32_t /*type*/, const std::optional<std::string>& /*tag*/) {}
    virtual void CallApp(int32_t /*type*/, const std::optional<std::string>& /*tag*/) {}
};
