/*
 * Declares the callbacks through which App hands host events to the game, one interface for each
 * kind of event. SetUserInfo and SetServerAddressInfo are called on the host's thread, inside its
 * call, so their implementations must cope with running beside the main thread. The others are
 * called from App::OnUpdate. A listener must be removed from App before it is destroyed.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What the game learns from the host. The game implements these and registers
// them with App; App refers to them and never owns them.

enum class GameActionType : int32_t {
    None = 0,
    UpdateApk = 1,
};

class IUserInfoListener {
public:
    virtual ~IUserInfoListener() = default;
    virtual void SetUserInfo(int64_t userId, const std::optional<std::string>& nickName,
                             const std::optional<std::string>& token, const std::optional<std::string>& signature,
                             int64_t time, const std::optional<std::string>& baseUrl) = 0;
};

class IGameActionListener {
public:
    virtual ~IGameActionListener() = default;
    // `type` is cast from the host's number without a check, so it can hold a value with no
    // enumerator, such as 2.
    virtual void SetGameActionTrigger(GameActionType type, const std::optional<std::string>& _params) = 0;
};

class IRecordVideoListener {
public:
    virtual ~IRecordVideoListener() = default;
    virtual void OnRecordVideoResult(int32_t result) = 0;
};

class IServerAddressInfoListener {
public:
    virtual ~IServerAddressInfoListener() = default;
    virtual void SetServerAddressInfo(const std::optional<std::string>& result) = 0;
};

class IRechargeListener {
public:
    virtual ~IRechargeListener() = default;
    virtual void OnRechargeResult(int32_t type, int32_t result, const std::optional<std::string>& productId) = 0;
};

class IAppCallListener {
public:
    virtual ~IAppCallListener() = default;
    virtual void OnAppCall(int32_t type, const std::optional<std::string>& result) = 0;
};
