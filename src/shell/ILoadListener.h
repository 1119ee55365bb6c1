#pragma once

namespace Velmora {

// A piece of the game's file work for the I/O worker. OnProcess runs on the
// worker thread; OnRespond and OnFinally run on the main thread afterwards.
class ILoadListener {
public:
    virtual ~ILoadListener() = default;
    // True when the slow step is done; false to be tried again later.
    virtual bool OnProcess() = 0;
    // True when the result has been taken; false to be asked again in a later frame.
    virtual bool OnRespond() = 0;
    // The task's last call, after OnRespond answered true.
    virtual void OnFinally() = 0;
};

}  // namespace Velmora
