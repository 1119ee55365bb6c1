#pragma once

#include "platform/engine/Console.h"
#include "platform/engine/TemplateBundle.h"
#include "tests/engine/EngineFixture.h"

#include <string>
#include <vector>

// A clean engine and a quiet console for every test. The engine's reset
// destroys every object, so camera nodes leave the stack too.
class PresentationTest : public EngineTest {
protected:
    static std::vector<std::string> Texts(engine::ConsoleKind kind) { return engine::Console::Texts(kind); }
};


// An object template by name, components and children.
inline engine::ObjectTemplate Node(std::string name, std::vector<engine::ComponentTemplate> components = {},
                                   std::vector<engine::ObjectTemplate> children = {}) {
    engine::ObjectTemplate t;
    t.name = std::move(name);
    t.components = std::move(components);
    t.children = std::move(children);
    return t;
}

inline engine::ObjectTemplate Placed(engine::ObjectTemplate t, engine::Vec3 position) {
    t.position = position;
    return t;
}

inline engine::ObjectTemplate Hidden(engine::ObjectTemplate t) {
    t.active = false;
    return t;
}
