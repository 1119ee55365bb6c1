package com.velmorix.hearthkit.listener;

/** What the host tells the game; the game implements it. */
public interface Callback {
    void SetUserInfo(long userId, String nickName, String token, String signature, long time, String baseUrl);

    void SetGameInfo(long engineVersion, String gameType);

    void SetClientInfo(String info);

    void SetPath(String rootResPaht, String commonZipPath, String gameResPath, String gameZipPath,
            String gameMapResPath, String gameMapZipPath, String zipPrefix);

    void SetGameActionTrigger(int type, String _params);

    void SetRecordVideoResult(int result);

    void SetServerAddressInfo(String info);

    void SetRechargeResult(int type, int result, String productId);

    void SetAppCall(int type, String msg);
}
