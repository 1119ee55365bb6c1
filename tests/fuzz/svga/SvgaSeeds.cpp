// Writes the seeds of the two movie targets: small movies built with the
// message classes, as the content of an animation file (the players' target
// wraps it in the file's zlib stream itself). Each folder named on the
// command line gets the same movies.

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/svgaplayer/MovieFiles.h"

namespace {

using Svga::ShapeEntity;
using Types = ShapeEntity::Types;
using StyleTypes = Types::ShapeStyle::Types;

// Each call makes a new colour message, so the fill and the stroke of a style never share one.
std::shared_ptr<StyleTypes::RGBAColor> Colour(float r, float g, float b, float a) {
    auto colour = std::make_shared<StyleTypes::RGBAColor>();
    colour->R(r);
    colour->G(g);
    colour->B(b);
    colour->A(a);
    return colour;
}

// One frame drawing a rectangle, an ellipse and a path, each styled.
std::shared_ptr<Svga::FrameEntity> ShapesFrame() {
    auto frame = playertest::Frame(1, playertest::MakeTransform(1, 0, 0, 1, 5, 5));
    auto layout = std::make_shared<Svga::Layout>();
    layout->X(1);
    layout->Y(2);
    layout->Width(30);
    layout->Height(20);
    frame->Layout(layout);
    frame->ClipPath("M0 0L30 0L30 20Z");

    // This one style is handed to both the rectangle and the path. The ellipse gets a transform
    // and no style, so the seed holds shapes with and without each.
    auto style = std::make_shared<Types::ShapeStyle>();
    style->Fill(Colour(1, 0, 0, 1));
    style->Stroke(Colour(0, 0, 1, 0.5f));
    style->StrokeWidth(2);
    style->LineCap(StyleTypes::LineCap::Round);
    style->LineJoin(StyleTypes::LineJoin::Bevel);
    style->MiterLimit(4);
    style->LineDashI(1);
    style->LineDashII(2);
    style->LineDashIII(3);

    auto rect = std::make_shared<ShapeEntity>();
    rect->Type(Types::ShapeType::Rect);
    auto rectArgs = std::make_shared<Types::RectArgs>();
    rectArgs->Width(10);
    rectArgs->Height(8);
    rectArgs->CornerRadius(2);
    rect->Rect(rectArgs);
    rect->Styles(style);
    frame->Shapes().Add(rect);

    auto ellipse = std::make_shared<ShapeEntity>();
    ellipse->Type(Types::ShapeType::Ellipse);
    auto ellipseArgs = std::make_shared<Types::EllipseArgs>();
    ellipseArgs->X(5);
    ellipseArgs->Y(5);
    ellipseArgs->RadiusX(4);
    ellipseArgs->RadiusY(3);
    ellipse->Ellipse(ellipseArgs);
    ellipse->Transform(playertest::MakeTransform(0, 1, -1, 0, 0, 0));
    frame->Shapes().Add(ellipse);

    // Type is not called for the path, so it keeps the type a new ShapeEntity starts with.
    auto path = std::make_shared<ShapeEntity>();
    auto pathArgs = std::make_shared<Types::ShapeArgs>();
    pathArgs->D("M0 0C1 2 3 4 5 6Z");
    path->Shape(pathArgs);
    path->Styles(style);
    frame->Shapes().Add(path);
    return frame;
}

// Returns each movie's written bytes beside a name. main uses that name as the file name, so names
// must be unique: a second "audio" would overwrite the first in every folder.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Movies() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> movies;
    movies.emplace_back("version-only", playertest::Write(*playertest::Movie(std::nullopt)));
    movies.emplace_back("stage-only", playertest::Write(*playertest::Movie(3, 40, 30)));

    // Pictures are added under "a" and "b" only, so the third sprite names a key that no picture
    // in this movie has.
    auto pictures = playertest::Movie(4, 8, 8);
    playertest::AddImage(*pictures, "a", playertest::Png(2, 2));
    playertest::AddImage(*pictures, "b", playertest::Png(1, 3));
    playertest::AddSprite(*pictures, "a", 4, 0);
    playertest::AddSprite(*pictures, "b", 2, 1);
    playertest::AddSprite(*pictures, "missing", 1, 2);
    movies.emplace_back("pictures", playertest::Write(*pictures));

    auto shapes = playertest::Movie(2, 40, 30);
    auto sprite = std::make_shared<Svga::SpriteEntity>();
    // The frame with real shapes must go in first: the keep frame added after it has shapes to
    // keep only if another frame comes before it.
    sprite->Frames().Add(ShapesFrame());
    // A frame of the kind the format keeps the previous frame's shapes with.
    auto keep = std::make_shared<ShapeEntity>();
    keep->Type(Types::ShapeType::Keep);
    auto kept = playertest::Frame(0.5f);
    kept->Shapes().Add(keep);
    sprite->Frames().Add(kept);
    shapes->Sprites().Add(sprite);
    movies.emplace_back("shapes", playertest::Write(*shapes));

    auto sound = playertest::Movie(10, 8, 8);
    // The sound's bytes are stored with AddImage like a picture. The audio entity below finds them
    // by key, so both strings must stay "sound".
    playertest::AddImage(*sound, "sound", {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0});
    auto audio = std::make_shared<Svga::AudioEntity>();
    audio->AudioKey("sound");
    audio->StartFrame(1);
    audio->EndFrame(9);
    audio->StartTime(0);
    audio->TotalTime(400);
    sound->Audios().Add(audio);
    movies.emplace_back("audio", playertest::Write(*sound));
    return movies;
}

}  // namespace

// With no folders named, nothing is written and the result is 0. The folders must already exist,
// since opening a file does not create them. The first file that fails ends the run with 1,
// leaving earlier files in place.
int main(int argc, char** argv) {
    const auto movies = Movies();
    for (int i = 1; i < argc; ++i) {
        for (const auto& [name, bytes] : movies) {
            const std::string path = std::string(argv[i]) + "/" + name;
            // Binary mode keeps the bytes as they are, and truncating replaces a longer seed left
            // by an earlier run.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            // A failed open also ends up here, because writing to a stream that did not open
            // leaves it failed.
            if (!out) {
                std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
                return 1;
            }
        }
    }
    return 0;
}
