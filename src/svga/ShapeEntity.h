/*
 * Models a frame's vector shapes as message classes: a shape has a type number, at most one
 * geometry message, a style and a transform. The geometry sits behind one base-class pointer with
 * a case value beside it; the setters, the parse, merging and copying all change that pair through
 * SetArgs, and the typed getters rely on it when they cast. Submessages are null until set, while
 * numbers start at zero, so an absent number and a zero look alike.
 */
#pragma once

#include "svga/MessageRuntime.h"
#include "svga/Transform.h"

namespace Svga {

// A vector shape of a frame: a path, a rectangle or an ellipse (the oneof
// `args`), with its style and transform. Parsed and kept; nothing draws it.
class ShapeEntity final : public IMessageOf<ShapeEntity> {
    // Among other things this declares the nested Fields struct and Descriptor, which
    // ShapeEntity.cpp defines; as a member, Fields may name the private fields below.
    SVGA_MESSAGE_OPERATIONS(ShapeEntity);

public:
    class Types {
    public:
        // The fixed int32_t base lets the enum hold a number outside this list, such as 7, so a
        // switch over it needs a default.
        enum class ShapeType : int32_t {
            Shape = 0,    // SHAPE
            Rect = 1,     // RECT
            Ellipse = 2,  // ELLIPSE
            Keep = 3,     // KEEP
        };
        // Declared here and defined after ShapeEntity, which is enough because the shape holds
        // them only through shared pointers.
        class ShapeArgs;
        class RectArgs;
        class EllipseArgs;
        class ShapeStyle;
    };

    // Each case carries the field number of its field.
    enum class ArgsOneofCase : int32_t {
        // Zero is no valid field number, so None cannot collide with a field. The other values
        // also enter the hash of the shape.
        None = 0,
        Shape = 2,
        Rect = 3,
        Ellipse = 4,
    };

    // These numbers must agree with the tags in ShapeEntity.cpp: transform is 11 * 8 + 2 = 90 =
    // 0x5a there.
    static constexpr int TypeFieldNumber = 1;
    static constexpr int ShapeFieldNumber = 2;
    static constexpr int RectFieldNumber = 3;
    static constexpr int EllipseFieldNumber = 4;
    static constexpr int StylesFieldNumber = 10;
    static constexpr int TransformFieldNumber = 11;

    Types::ShapeType Type() const { return type_; }
    // Independent of the oneof: setting the type to Rect creates no RectArgs, and Rect(value)
    // leaves the type alone. Note the different numbers, 1 here and 3 in ArgsOneofCase.
    void Type(Types::ShapeType value) { type_ = value; }

    // The oneof's message when its case is current, otherwise none. Setting
    // one makes its case current; setting none clears whatever case was set.
    std::shared_ptr<Types::ShapeArgs> Shape() const;
    // Stores the caller's own object, not a copy, so later edits through the caller's pointer show
    // in this shape.
    void Shape(std::shared_ptr<Types::ShapeArgs> value);
    std::shared_ptr<Types::RectArgs> Rect() const;
    void Rect(std::shared_ptr<Types::RectArgs> value);
    std::shared_ptr<Types::EllipseArgs> Ellipse() const;
    void Ellipse(std::shared_ptr<Types::EllipseArgs> value);
    ArgsOneofCase ArgsCase() const { return argsCase_; }
    void ClearArgs();

    // Returns a reference to the member, which a later Styles(value) changes; copy the pointer to
    // keep the present style.
    const std::shared_ptr<Types::ShapeStyle>& Styles() const { return styles_; }
    void Styles(std::shared_ptr<Types::ShapeStyle> value) { styles_ = std::move(value); }
    // The class name needs its namespace here, because inside ShapeEntity the plain name means
    // this method.
    const std::shared_ptr<Svga::Transform>& Transform() const { return transform_; }
    void Transform(std::shared_ptr<Svga::Transform> value) { transform_ = std::move(value); }

private:
    // `message` must be of the class that belongs to `which`. Nothing checks this, and the getters
    // and the schema rules cast on the strength of it.
    void SetArgs(std::shared_ptr<IMessage> message, ArgsOneofCase which);

    // Zero is also the value Shape, so this type alone does not show that a path is present.
    Types::ShapeType type_ = Types::ShapeType::Shape;
    std::shared_ptr<Types::ShapeStyle> styles_;
    std::shared_ptr<Svga::Transform> transform_;
    // Holds a message of the current case's class, and is empty exactly when
    // the case is None.
    std::shared_ptr<IMessage> args_;
    ArgsOneofCase argsCase_ = ArgsOneofCase::None;
};

// The path of a free-form shape.
class ShapeEntity::Types::ShapeArgs final : public IMessageOf<ShapeArgs> {
    SVGA_MESSAGE_OPERATIONS(ShapeArgs);

public:
    static constexpr int DFieldNumber = 1;

    const std::string& D() const { return d_.Get(); }
    // RequireText runs before Set, so if it throws, the former text stays.
    void D(std::optional<std::string> value) { d_.Set(detail::RequireText(std::move(value))); }

private:
    detail::TextStore d_;
};

// Plain storage with no checks on set: a negative width or a radius larger than the rectangle is
// kept as given.
class ShapeEntity::Types::RectArgs final : public IMessageOf<RectArgs> {
    SVGA_MESSAGE_OPERATIONS(RectArgs);

public:
    static constexpr int XFieldNumber = 1;
    static constexpr int YFieldNumber = 2;
    static constexpr int WidthFieldNumber = 3;
    static constexpr int HeightFieldNumber = 4;
    static constexpr int CornerRadiusFieldNumber = 5;

    float X() const { return x_; }
    void X(float value) { x_ = value; }
    float Y() const { return y_; }
    void Y(float value) { y_ = value; }
    float Width() const { return width_; }
    void Width(float value) { width_ = value; }
    float Height() const { return height_; }
    void Height(float value) { height_ = value; }
    float CornerRadius() const { return cornerRadius_; }
    void CornerRadius(float value) { cornerRadius_ = value; }

private:
    float x_ = 0.0f;
    float y_ = 0.0f;
    float width_ = 0.0f;
    float height_ = 0.0f;
    float cornerRadius_ = 0.0f;
};

// Shares its first two field numbers with RectArgs but is a separate class; the case in
// ShapeEntity tells which one is held.
class ShapeEntity::Types::EllipseArgs final : public IMessageOf<EllipseArgs> {
    SVGA_MESSAGE_OPERATIONS(EllipseArgs);

public:
    static constexpr int XFieldNumber = 1;
    static constexpr int YFieldNumber = 2;
    static constexpr int RadiusXFieldNumber = 3;
    static constexpr int RadiusYFieldNumber = 4;

    float X() const { return x_; }
    void X(float value) { x_ = value; }
    float Y() const { return y_; }
    void Y(float value) { y_ = value; }
    float RadiusX() const { return radiusX_; }
    void RadiusX(float value) { radiusX_ = value; }
    float RadiusY() const { return radiusY_; }
    void RadiusY(float value) { radiusY_ = value; }

private:
    float x_ = 0.0f;
    float y_ = 0.0f;
    float radiusX_ = 0.0f;
    float radiusY_ = 0.0f;
};

// Fill, stroke and dash settings of a shape.
class ShapeEntity::Types::ShapeStyle final : public IMessageOf<ShapeStyle> {
    SVGA_MESSAGE_OPERATIONS(ShapeStyle);

public:
    class Types {
    public:
        enum class LineCap : int32_t {
            Butt = 0,    // LineCap_BUTT
            Round = 1,   // LineCap_ROUND
            Square = 2,  // LineCap_SQUARE
        };
        enum class LineJoin : int32_t {
            Miter = 0,  // LineJoin_MITER
            Round = 1,  // LineJoin_ROUND
            Bevel = 2,  // LineJoin_BEVEL
        };
        class RGBAColor;
    };

    // Fields 4 and 5 travel as varints and 3 and 6 to 9 as 32-bit floats, so changing a member's
    // type also means changing its rule.
    static constexpr int FillFieldNumber = 1;
    static constexpr int StrokeFieldNumber = 2;
    static constexpr int StrokeWidthFieldNumber = 3;
    static constexpr int LineCapFieldNumber = 4;
    static constexpr int LineJoinFieldNumber = 5;
    static constexpr int MiterLimitFieldNumber = 6;
    static constexpr int LineDashIFieldNumber = 7;
    static constexpr int LineDashIIFieldNumber = 8;
    static constexpr int LineDashIIIFieldNumber = 9;

    const std::shared_ptr<Types::RGBAColor>& Fill() const { return fill_; }
    void Fill(std::shared_ptr<Types::RGBAColor> value) { fill_ = std::move(value); }
    const std::shared_ptr<Types::RGBAColor>& Stroke() const { return stroke_; }
    void Stroke(std::shared_ptr<Types::RGBAColor> value) { stroke_ = std::move(value); }
    float StrokeWidth() const { return strokeWidth_; }
    void StrokeWidth(float value) { strokeWidth_ = value; }
    // The enum is written with Types:: because this method has the same name and would hide it.
    Types::LineCap LineCap() const { return lineCap_; }
    void LineCap(Types::LineCap value) { lineCap_ = value; }
    Types::LineJoin LineJoin() const { return lineJoin_; }
    void LineJoin(Types::LineJoin value) { lineJoin_ = value; }
    float MiterLimit() const { return miterLimit_; }
    void MiterLimit(float value) { miterLimit_ = value; }
    float LineDashI() const { return lineDashI_; }
    void LineDashI(float value) { lineDashI_ = value; }
    float LineDashII() const { return lineDashII_; }
    void LineDashII(float value) { lineDashII_ = value; }
    float LineDashIII() const { return lineDashIII_; }
    void LineDashIII(float value) { lineDashIII_ = value; }

private:
    // A null colour means none was given; a colour message that is present but empty has all four
    // channels at 0 instead.
    std::shared_ptr<Types::RGBAColor> fill_;
    std::shared_ptr<Types::RGBAColor> stroke_;
    float strokeWidth_ = 0.0f;
    Types::LineCap lineCap_ = Types::LineCap::Butt;
    Types::LineJoin lineJoin_ = Types::LineJoin::Miter;
    float miterLimit_ = 0.0f;
    // Three separate fields, not a list, so there is no count: an unset dash value reads as 0.
    float lineDashI_ = 0.0f;
    float lineDashII_ = 0.0f;
    float lineDashIII_ = 0.0f;
};

// Channels are stored as given, without clamping or scaling. A new colour has alpha 0 as well, so
// code that builds one must set alpha itself.
class ShapeEntity::Types::ShapeStyle::Types::RGBAColor final : public IMessageOf<RGBAColor> {
    SVGA_MESSAGE_OPERATIONS(RGBAColor);

public:
    static constexpr int RFieldNumber = 1;
    static constexpr int GFieldNumber = 2;
    static constexpr int BFieldNumber = 3;
    static constexpr int AFieldNumber = 4;

    float R() const { return r_; }
    void R(float value) { r_ = value; }
    float G() const { return g_; }
    void G(float value) { g_ = value; }
    float B() const { return b_; }
    void B(float value) { b_ = value; }
    float A() const { return a_; }
    void A(float value) { a_ = value; }

private:
    float r_ = 0.0f;
    float g_ = 0.0f;
    float b_ = 0.0f;
    float a_ = 0.0f;
};

}  // namespace Svga
