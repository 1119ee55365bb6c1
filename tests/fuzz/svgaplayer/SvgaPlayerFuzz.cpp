// A downloaded animation runs through the whole player: the input is taken
// as a movie's content, wrapped as a file the way the format stores it, with
// and without its trailer, then loaded and played for a few frames. Loading
// may refuse it with one of the system's errors; nothing else may happen.
// The resource limits are set low, so content that claims much is refused
// quickly rather than built.

#include <zlib.h>

#include <cstdint>
#include <vector>

#include "platform/base/Errors.h"
#include "platform/base/ResourceLimits.h"
#include "platform/engine/Console.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Ui.h"
#include "svga/SvgaPlayer.h"

namespace {

std::vector<uint8_t> AsFile(const uint8_t* data, size_t size) {
    uLongf packed = compressBound(static_cast<uLong>(size));
    std::vector<uint8_t> file(packed);
    if (compress2(file.data(), &packed, data, static_cast<uLong>(size), Z_BEST_SPEED) != Z_OK) return {};
    file.resize(packed);
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Console::SetPrinter({});
        Velmora::ResourceLimits limits;
        limits.largestMovieBytes = 1u << 20;
        limits.moviePixels = 1u << 16;
        limits.moviePictures = 16;
        limits.movieSprites = 64;
        limits.movieFrames = 1024;
        Velmora::ResourceLimits::Set(limits);
        return true;
    }();
    (void)quiet;
    std::vector<uint8_t> file = AsFile(data, size);
    if (file.empty()) return 0;

    for (const bool trailer : {true, false}) {
        // The Adler-32 trailer is never read: a file may come without it.
        if (!trailer) file.resize(file.size() - 4);
        engine::SceneObject* stage = engine::Scene::CreateObject("Stage");
        stage->AttachComponent<engine::RectLayout>();
        auto* player = stage->AttachComponent<Svga::SvgaPlayer>();
        try {
            player->LoadSvgaFileData(file);
            player->Play(1, [] {});
            engine::FrameLoop::RunFrames(3);
        } catch (const CoreError&) {
            // refused: the player reports it to its caller
        }
        engine::FrameLoop::Reset();
        engine::Console::Clear();
    }
    return 0;
}
