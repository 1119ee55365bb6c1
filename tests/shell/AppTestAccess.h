#pragma once

#include <memory>

#include "shell/App.h"

// The tests' way to a fresh App: the one instance is replaced, so each test
// starts from the state the process starts with.
class AppTestAccess {
public:
    // A fresh App whose outbound bridge is the given one (none: no bridge).
    static App& Fresh(std::unique_ptr<Shell> shell = nullptr) {
        App* app = new App(std::move(shell));
        App::Helper::Replace(app);
        return *app;
    }

    // Drops the instance; the next App::Instance() creates the platform's own.
    static void Forget() { App::Helper::Replace(nullptr); }
};
