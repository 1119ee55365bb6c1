// Template bundle text as the loading screen reads it from the device: any
// text either parses or gives nothing, a parsed bundle writes itself out and
// reads back the same, and its scene and templates build or fail with the
// error family, never otherwise.

#include "platform/base/Errors.h"
#include "platform/engine/Console.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Scene.h"
#include "platform/engine/TemplateBundle.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (engine::Console::SetPrinter({}), true);
    (void)quiet;

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto bundle = engine::TemplateBundle::Parse(text);
    if (!bundle) return 0;

    auto again = engine::TemplateBundle::Parse(bundle->ToText());
    if (!again || again->TemplateNames() != bundle->TemplateNames() ||
        again->SceneObjects() != bundle->SceneObjects())
        std::abort();
    for (const auto& name : bundle->TemplateNames())
        if (*again->LoadTemplate(name) != *bundle->LoadTemplate(name)) std::abort();

    try {
        bundle->BuildScene();
    } catch (const CoreError&) {
    }
    for (const auto& name : bundle->TemplateNames()) {
        try {
            engine::TemplateBundle::CreateFromTemplate(*bundle->LoadTemplate(name));
        } catch (const CoreError&) {
        }
    }
    engine::FrameLoop::RunFrame();
    engine::FrameLoop::Reset();
    engine::Console::Clear();
    return 0;
}
