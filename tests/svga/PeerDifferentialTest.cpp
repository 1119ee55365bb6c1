// Differential test against reference classes that protoc generated from the
// same schema: seeded random movies travel both ways between the peer and our
// classes and must arrive as the same messages. Where the peer writes other
// bytes than ours may (map entries with an empty key or value, negative zero),
// the expected bytes come from the peer's wire twin, whose entries are plain
// messages and so are written as ours are.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

#include "movie_peer.pb.h"
#include "movie_wire.pb.h"
#include "svga/Svga.h"
#include "tests/svga/WireBytes.h"

namespace peer = velmora::svgapeer;
using namespace Svga;
using svgatest::ToHex;
using svgatest::Write;

namespace {

using ShapeArgs = ShapeEntity::Types::ShapeArgs;
using RectArgs = ShapeEntity::Types::RectArgs;
using EllipseArgs = ShapeEntity::Types::EllipseArgs;
using ShapeStyle = ShapeEntity::Types::ShapeStyle;
using RGBAColor = ShapeStyle::Types::RGBAColor;

// One engine feeds every draw, so the order of calls decides what a seed yields: adding, dropping
// or moving a draw in any Fill changes all later values of that movie. The standard fixes the
// engine's sequence but not the distributions', so a seed names the same movie only under the same
// standard library.
class Random {
public:
    explicit Random(uint32_t seed) : engine_(seed) {}

    bool Chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_) < p; }
    // Gives 0 to n - 1. n must be at least 1, because the distribution needs its lower bound not
    // to exceed its upper one.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }

    // Zero comes up at least a quarter of the time, because proto3 leaves a zero scalar off the
    // wire and that path needs as much exercise as the written one.
    float Float() {
        switch (Below(8)) {
        case 0:
        case 1:
            return 0.0f;
        case 2:
            // Eighths between -125 and 125 are exact in a float: a draw of 1500 gives 500 / 8 =
            // 62.5. A draw of 1000 gives integer 0, which converts to positive zero, so negative
            // zero cannot arise here either.
            return static_cast<float>(Below(2001) - 1000) / 8.0f;
        case 3:
            return std::numeric_limits<float>::quiet_NaN();
        case 4:
            return Chance(0.5) ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::denorm_min();
        default: {
            // Any pattern but negative zero, which the peer writes and we do not.
            const auto bits = static_cast<uint32_t>(engine_());
            return bits == 0x80000000u ? 1.0f : std::bit_cast<float>(bits);
        }
        }
    }

    // Mixes the sizes a varint can take. Values up to 299 lie on both sides of 128, where a second
    // byte starts, and a negative int32 or enum value is sign-extended and takes ten bytes.
    int32_t Int() {
        switch (Below(5)) {
        case 0:
            return 0;
        case 1:
            return Below(300);
        case 2:
            return -1 - Below(300);
        case 3:
            return Chance(0.5) ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
        default:
            return static_cast<int32_t>(engine_());
        }
    }

    // Valid UTF-8 of one to four bytes a character, often empty.
    std::string Text() {
        std::string text;
        const int length = Chance(0.3) ? 0 : Below(12);
        for (int i = 0; i < length; ++i) {
            const int kind = Below(4);
            // The four kinds cover 0x20 to 0x7E, 0x80 to 0x7FF, 0x800 to 0xFFFF and 0x10000 to
            // 0x10FFFF, which are one, two, three and four bytes in UTF-8.
            uint32_t c = kind == 0 ? 0x20 + Below(0x5f)
                         : kind == 1 ? 0x80 + Below(0x780)
                         : kind == 2 ? 0x800 + Below(0xf800)
                                     : 0x10000 + Below(0x100000);
            // The three-byte range includes the surrogates, which have no valid UTF-8 form. A
            // proto3 string holding one would fail to parse, so they become a plain letter.
            if (c >= 0xD800 && c <= 0xDFFF) c = 'x';
            if (c < 0x80) {
                text += static_cast<char>(c);
            } else if (c < 0x800) {
                text += static_cast<char>(0xC0 | (c >> 6));
                text += static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                // The top four bits go in the lead byte and six bits in each of the two that
                // follow: 0x20AC gives E2 82 AC.
                text += static_cast<char>(0xE0 | (c >> 12));
                text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                text += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                text += static_cast<char>(0xF0 | (c >> 18));
                text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                text += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return text;
    }

    // Lengths run from 0 to 199, so the length prefix is sometimes one byte and sometimes two. Any
    // byte value may occur, zero included, so the result suits bytes fields and not proto3
    // strings.
    std::string Bytes() {
        std::string bytes(static_cast<size_t>(Chance(0.2) ? 0 : Below(200)), '\0');
        for (auto& b : bytes) b = static_cast<char>(Below(256));
        return bytes;
    }

    // Unknown fields of every wire type, at numbers the schema leaves free.
    void AddUnknown(google::protobuf::Message& message) {
        if (!Chance(0.15)) return;
        // The unknown set belongs to the message and is serialized with it, so these fields reach
        // our parser inside the ordinary bytes. Match does not look at them; a lost or altered one
        // shows up when the written bytes are compared.
        auto* unknown = message.GetReflection()->MutableUnknownFields(&message);
        const int count = 1 + Below(3);
        for (int i = 0; i < count; ++i) {
            // Numbers run from 20 to 39 and may repeat within a message. Numbers above 15 also
            // need a two-byte tag.
            const int number = 20 + Below(20);
            switch (Below(5)) {
            case 0:
                unknown->AddVarint(number, engine_());
                break;
            case 1:
                unknown->AddFixed32(number, static_cast<uint32_t>(engine_()));
                break;
            case 2:
                unknown->AddFixed64(number, (static_cast<uint64_t>(engine_()) << 32) | engine_());
                break;
            case 3:
                unknown->AddLengthDelimited(number, Bytes());
                break;
            default:
                // A group has no length prefix: it runs from a start tag to the end tag with the
                // same number, so a reader has to walk its contents to find where it stops.
                unknown->AddGroup(number)->AddVarint(1, engine_());
                break;
            }
        }
    }

    void Fill(peer::Transform& t) {
        t.set_a(Float());
        t.set_b(Float());
        t.set_c(Float());
        t.set_d(Float());
        t.set_tx(Float());
        t.set_ty(Float());
        AddUnknown(t);
    }
    void Fill(peer::ShapeEntity_ShapeStyle_RGBAColor& c) {
        c.set_r(Float());
        c.set_g(Float());
        c.set_b(Float());
        c.set_a(Float());
        AddUnknown(c);
    }
    void Fill(peer::ShapeEntity& s) {
        // proto3 enums are open, so a number without a name must survive the trip. About three in
        // ten draws come from Int and are mostly such numbers.
        s.set_type(static_cast<peer::ShapeEntity_ShapeType>(Chance(0.7) ? Below(4) : Int()));
        // The last of the four outcomes leaves the oneof unset. In the others the mutable accessor
        // selects the case by itself, so a member whose fields all stay at their defaults still
        // counts as present.
        switch (Below(4)) {
        case 0:
            s.mutable_shape()->set_d(Text());
            AddUnknown(*s.mutable_shape());
            break;
        case 1: {
            auto* r = s.mutable_rect();
            r->set_x(Float());
            r->set_y(Float());
            r->set_width(Float());
            r->set_height(Float());
            r->set_cornerradius(Float());
            break;
        }
        case 2: {
            auto* e = s.mutable_ellipse();
            e->set_x(Float());
            e->set_y(Float());
            e->set_radiusx(Float());
            e->set_radiusy(Float());
            break;
        }
        default:
            break;
        }
        if (Chance(0.5)) {
            auto* style = s.mutable_styles();
            // Calling the mutable accessor makes the child present even if every field drawn for
            // it is zero, so absent and present-but-empty children both occur.
            if (Chance(0.5)) Fill(*style->mutable_fill());
            if (Chance(0.5)) Fill(*style->mutable_stroke());
            style->set_strokewidth(Float());
            style->set_linecap(static_cast<peer::ShapeEntity_ShapeStyle_LineCap>(Chance(0.8) ? Below(3) : Int()));
            style->set_linejoin(static_cast<peer::ShapeEntity_ShapeStyle_LineJoin>(Chance(0.8) ? Below(3) : Int()));
            style->set_miterlimit(Float());
            style->set_linedashi(Float());
            style->set_linedashii(Float());
            style->set_linedashiii(Float());
            AddUnknown(*style);
        }
        if (Chance(0.4)) Fill(*s.mutable_transform());
        AddUnknown(s);
    }
    void Fill(peer::FrameEntity& f) {
        f.set_alpha(Float());
        if (Chance(0.3)) {
            auto* l = f.mutable_layout();
            l->set_x(Float());
            l->set_y(Float());
            l->set_width(Float());
            l->set_height(Float());
        }
        if (Chance(0.7)) Fill(*f.mutable_transform());
        f.set_clippath(Chance(0.8) ? "" : Text());
        const int shapes = Chance(0.8) ? 0 : 1 + Below(3);
        for (int i = 0; i < shapes; ++i) Fill(*f.add_shapes());
        AddUnknown(f);
    }
    void Fill(peer::MovieEntity& m) {
        m.set_version(Text());
        if (Chance(0.8)) {
            auto* p = m.mutable_params();
            p->set_viewboxwidth(Float());
            p->set_viewboxheight(Float());
            p->set_fps(Int());
            p->set_frames(Int());
            AddUnknown(*p);
        }
        const int images = Below(5);
        // The right side of an assignment is evaluated first, so the image bytes are drawn before
        // the key. Empty keys are frequent, and a repeated key overwrites the earlier image, so
        // the map can end up with fewer entries than the loop has turns.
        for (int i = 0; i < images; ++i) (*m.mutable_images())[Chance(0.2) ? "" : Text()] = Bytes();
        const int sprites = Below(5);
        for (int i = 0; i < sprites; ++i) {
            auto* s = m.add_sprites();
            s->set_imagekey(Text());
            const int frames = Below(6);
            for (int j = 0; j < frames; ++j) Fill(*s->add_frames());
            AddUnknown(*s);
        }
        const int audios = Below(3);
        for (int i = 0; i < audios; ++i) {
            auto* a = m.add_audios();
            a->set_audiokey(Text());
            a->set_startframe(Int());
            a->set_endframe(Int());
            a->set_starttime(Int());
            a->set_totaltime(Int());
            AddUnknown(*a);
        }
        AddUnknown(m);
    }

private:
    std::mt19937 engine_;
};

// Field-by-field agreement of one of ours with one of the peer's, floats by
// bit pattern. Unknown fields are checked through the bytes instead.
bool Same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// Declared ahead because the Match overloads for styles, shapes and frames call it, while its body
// in turn calls Match.
template <class Ours, class Theirs>
bool SameChild(const std::shared_ptr<Ours>& ours, bool theirsPresent, const Theirs& theirs);

bool Match(const Transform& o, const peer::Transform& p) {
    return Same(o.A(), p.a()) && Same(o.B(), p.b()) && Same(o.C(), p.c()) && Same(o.D(), p.d()) &&
           Same(o.Tx(), p.tx()) && Same(o.Ty(), p.ty());
}
bool Match(const Layout& o, const peer::Layout& p) {
    return Same(o.X(), p.x()) && Same(o.Y(), p.y()) && Same(o.Width(), p.width()) && Same(o.Height(), p.height());
}
bool Match(const RGBAColor& o, const peer::ShapeEntity_ShapeStyle_RGBAColor& p) {
    return Same(o.R(), p.r()) && Same(o.G(), p.g()) && Same(o.B(), p.b()) && Same(o.A(), p.a());
}
// Enums are compared as numbers, so values without a name are held to the same standard as named
// ones.
bool Match(const ShapeStyle& o, const peer::ShapeEntity_ShapeStyle& p) {
    return SameChild(o.Fill(), p.has_fill(), p.fill()) && SameChild(o.Stroke(), p.has_stroke(), p.stroke()) &&
           Same(o.StrokeWidth(), p.strokewidth()) && static_cast<int32_t>(o.LineCap()) == p.linecap() &&
           static_cast<int32_t>(o.LineJoin()) == p.linejoin() && Same(o.MiterLimit(), p.miterlimit()) &&
           Same(o.LineDashI(), p.linedashi()) && Same(o.LineDashII(), p.linedashii()) &&
           Same(o.LineDashIII(), p.linedashiii());
}
bool Match(const ShapeEntity& o, const peer::ShapeEntity& p) {
    if (static_cast<int32_t>(o.Type()) != p.type()) return false;
    // Both sides must number their cases alike; the peer's are the field numbers, with zero for
    // none. Once the cases agree, the switch can follow our pointer for the selected member and
    // read the peer's matching one.
    if (static_cast<int32_t>(o.ArgsCase()) != static_cast<int32_t>(p.args_case())) return false;
    switch (o.ArgsCase()) {
    case ShapeEntity::ArgsOneofCase::Shape:
        if (o.Shape()->D() != p.shape().d()) return false;
        break;
    case ShapeEntity::ArgsOneofCase::Rect: {
        const auto& r = p.rect();
        if (!(Same(o.Rect()->X(), r.x()) && Same(o.Rect()->Y(), r.y()) && Same(o.Rect()->Width(), r.width()) &&
              Same(o.Rect()->Height(), r.height()) && Same(o.Rect()->CornerRadius(), r.cornerradius()))) {
            return false;
        }
        break;
    }
    case ShapeEntity::ArgsOneofCase::Ellipse: {
        const auto& e = p.ellipse();
        if (!(Same(o.Ellipse()->X(), e.x()) && Same(o.Ellipse()->Y(), e.y()) &&
              Same(o.Ellipse()->RadiusX(), e.radiusx()) && Same(o.Ellipse()->RadiusY(), e.radiusy()))) {
            return false;
        }
        break;
    }
    case ShapeEntity::ArgsOneofCase::None:
        break;
    }
    return SameChild(o.Styles(), p.has_styles(), p.styles()) &&
           SameChild(o.Transform(), p.has_transform(), p.transform());
}
// The shape counts are compared before the loop, so indexing ours by the peer's count stays in
// range. Order matters: shape i is compared with shape i.
bool Match(const FrameEntity& o, const peer::FrameEntity& p) {
    if (!(Same(o.Alpha(), p.alpha()) && SameChild(o.Layout(), p.has_layout(), p.layout()) &&
          SameChild(o.Transform(), p.has_transform(), p.transform()) && o.ClipPath() == p.clippath() &&
          o.Shapes().Count() == p.shapes_size())) {
        return false;
    }
    for (int i = 0; i < p.shapes_size(); ++i) {
        if (!Match(*o.Shapes()[i], p.shapes(i))) return false;
    }
    return true;
}
bool Match(const MovieEntity& o, const peer::MovieEntity& p) {
    if (o.Version() != p.version()) return false;
    // Presence has to be compared on its own: for an absent message the peer's accessor returns a
    // default instance, which would look the same as a present one full of zeros.
    if ((o.Params() != nullptr) != p.has_params()) return false;
    if (o.Params() && !(Same(o.Params()->ViewBoxWidth(), p.params().viewboxwidth()) &&
                        Same(o.Params()->ViewBoxHeight(), p.params().viewboxheight()) &&
                        o.Params()->Fps() == p.params().fps() && o.Params()->Frames() == p.params().frames())) {
        return false;
    }
    // Equal counts, together with every peer key being found in ours, make the two key sets equal
    // without a second pass the other way.
    if (o.Images().Count() != static_cast<int>(p.images().size())) return false;
    for (const auto& [key, value] : p.images()) {
        const ByteString ours = o.Images().Find(key);
        // A null result counts as a missing key, so an image of zero bytes must come back as a
        // non-null, empty buffer to pass.
        if (!ours || std::string(ours->begin(), ours->end()) != value) return false;
    }
    if (o.Sprites().Count() != p.sprites_size() || o.Audios().Count() != p.audios_size()) return false;
    for (int i = 0; i < p.sprites_size(); ++i) {
        const auto& os = *o.Sprites()[i];
        const auto& ps = p.sprites(i);
        if (os.ImageKey() != ps.imagekey() || os.Frames().Count() != ps.frames_size()) return false;
        for (int j = 0; j < ps.frames_size(); ++j) {
            if (!Match(*os.Frames()[j], ps.frames(j))) return false;
        }
    }
    for (int i = 0; i < p.audios_size(); ++i) {
        const auto& oa = *o.Audios()[i];
        const auto& pa = p.audios(i);
        if (!(oa.AudioKey() == pa.audiokey() && oa.StartFrame() == pa.startframe() && oa.EndFrame() == pa.endframe() &&
              oa.StartTime() == pa.starttime() && oa.TotalTime() == pa.totaltime())) {
            return false;
        }
    }
    return true;
}

// Defined after the last Match on purpose. A template finds these overloads by ordinary lookup
// from where it is defined, and argument-dependent lookup does not search this unnamed namespace,
// so an overload added below this point would not be seen.
template <class Ours, class Theirs>
bool SameChild(const std::shared_ptr<Ours>& ours, bool theirsPresent, const Theirs& theirs) {
    if ((ours != nullptr) != theirsPresent) return false;
    // When both sides lack the child, the peer's default instance is passed in but never looked
    // at.
    return ours == nullptr || Match(*ours, theirs);
}

std::string AsText(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The bytes ours must write for a movie the peer wrote: the peer's own bytes
// read as the wire twin and written again.
std::string PartBytes(const std::string& peerBytes) {
    // The twin holds images as a repeated field, so it keeps the entries in the order the peer
    // wrote them. That matters because a protobuf map has no promised order; expected and actual
    // bytes both start from the same serialized string.
    peer::MovieEntityWire twin;
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // returns a string.
    EXPECT_TRUE(twin.ParseFromString(peerBytes));
    return twin.SerializeAsString();
}

constexpr int kMovies = 3000;

TEST(SvgaPeerDifferential, PeerMoviesReadInOursAndBack) {
    for (uint32_t seed = 1; seed <= kMovies; ++seed) {
        // A failure prints the seed, which is enough to build the same movie again.
        SCOPED_TRACE(seed);
        Random random(seed);
        peer::MovieEntity theirs;
        random.Fill(theirs);
        const std::string peerBytes = theirs.SerializeAsString();

        const auto ours = MovieEntity::Parser().ParseFrom(peerBytes);
        // Fields are compared before bytes, so a misread value is reported as such and not as a
        // difference between two long byte strings.
        ASSERT_TRUE(Match(*ours, theirs));

        const auto oursBytes = Write(*ours);
        ASSERT_EQ(AsText(oursBytes), PartBytes(peerBytes));
        // The computed size must equal the number of bytes really written, with unknown fields
        // counted too.
        ASSERT_EQ(ours->CalculateSize(), static_cast<int32_t>(oursBytes.size()));

        peer::MovieEntity back;
        // The return leg: the peer reads what ours wrote and must agree with our object field by
        // field.
        ASSERT_TRUE(back.ParseFromArray(oursBytes.data(), static_cast<int>(oursBytes.size())));
        ASSERT_TRUE(Match(*ours, back));

        const auto again = MovieEntity::Parser().ParseFrom(oursBytes);
        // Movies often hold NaN, so this passes only if Equals treats identical NaN values as
        // equal, which a plain float comparison would not. Equal messages must also have equal
        // hash codes.
        ASSERT_TRUE(again->Equals(ours.get()));
        ASSERT_EQ(again->GetHashCode(), ours->GetHashCode());
        const auto clone = ours->Clone();
        ASSERT_TRUE(clone->Equals(ours.get()));
        // Equality alone could miss something Equals does not compare, so the clone is also
        // written out and its bytes checked.
        ASSERT_EQ(AsText(Write(*clone)), AsText(oursBytes));
    }
}

// Two movies' bytes back to back read as the first merged with the second:
// runs split in two, message fields and oneof cases present twice, scalars
// overwritten and image keys repeated.
TEST(SvgaPeerDifferential, ConcatenatedMoviesReadAsThePeerMergesThem) {
    for (uint32_t seed = 1; seed <= kMovies / 3; ++seed) {
        SCOPED_TRACE(seed);
        // Seeds are multiples of 7919, which is above the 3000 used in the other test, so no seed
        // is shared. The largest, 1000 * 7919, fits easily in 32 bits.
        Random random(seed * 7919u);
        peer::MovieEntity first;
        peer::MovieEntity second;
        random.Fill(first);
        random.Fill(second);
        // Two random movies seldom share a non-empty key, so half the time one is copied across to
        // force a repeat. The count is tested first because begin() of an empty map cannot be
        // read.
        if (first.images_size() > 0 && random.Chance(0.5)) {
            (*second.mutable_images())[first.images().begin()->first] = random.Bytes();
        }
        const std::string joined = first.SerializeAsString() + second.SerializeAsString();

        peer::MovieEntity merged;
        ASSERT_TRUE(merged.ParseFromString(joined));
        const auto ours = MovieEntity::Parser().ParseFrom(joined);
        ASSERT_TRUE(Match(*ours, merged));

        // The twin keeps every entry of both movies, repeated keys included, so it shows the order
        // in which keys reached our parser.
        peer::MovieEntityWire twin;
        ASSERT_TRUE(twin.ParseFromString(joined));
        // Our output is read as the twin as well, because reading it as a map would hide both the
        // entry order and any key written twice.
        peer::MovieEntityWire written;
        const auto oursBytes = Write(*ours);
        ASSERT_TRUE(written.ParseFromArray(oursBytes.data(), static_cast<int>(oursBytes.size())));
        // Ours keeps one entry per key, where the key first appeared.
        std::vector<std::string> firstSeen;
        for (const auto& entry : twin.images()) {
            // Keys arriving as a, b, a leave the list as a, b: the repeat changes the value but
            // not the position. The values were already checked by Match against the peer's merge.
            if (std::find(firstSeen.begin(), firstSeen.end(), entry.key()) == firstSeen.end()) {
                firstSeen.push_back(entry.key());
            }
        }
        // Stops on a count mismatch, which keeps the index into firstSeen below within range.
        ASSERT_EQ(written.images_size(), static_cast<int>(firstSeen.size()));
        for (int i = 0; i < written.images_size(); ++i) EXPECT_EQ(written.images(i).key(), firstSeen[i]);
    }
}

}  // namespace
