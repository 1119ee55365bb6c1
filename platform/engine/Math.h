#pragma once

#include <cstdint>

namespace engine {

// Axes: x right, y up, z forward. A positive turn about +y takes +z toward +x.

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    bool operator==(const Vec2&) const = default;
};

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    static constexpr Vec3 Zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vec3 One() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vec3 Up() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vec3 Right() { return {1.0f, 0.0f, 0.0f}; }
    static constexpr Vec3 Forward() { return {0.0f, 0.0f, 1.0f}; }

    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend Vec3 operator*(float s, Vec3 a) { return {a.x * s, a.y * s, a.z * s}; }
    friend Vec3 operator/(Vec3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
    bool operator==(const Vec3&) const = default;

    float Length() const;
    // Each component multiplied by (or divided by) the other vector's.
    static Vec3 Scaled(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vec3 Divided(Vec3 a, Vec3 b);  // a zero divisor component gives 0
    static float DotProduct(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static Vec3 CrossProduct(Vec3 a, Vec3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
};

// Unit-length copy; a vector too short to have a direction gives zero.
Vec3 UnitLength(Vec3 v);

struct Vec3Int {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    bool operator==(const Vec3Int&) const = default;
};

struct Quat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    static constexpr Quat Identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    // Degrees: applied about z first, then x, then y.
    static Quat FromEuler(Vec3 degrees);
    static Quat FromAxisAngle(Vec3 axis, float degrees);
    // The rotation that turns +z toward `forward` with +y kept as near `up` as
    // it can be; a zero direction gives the identity.
    static Quat LookToward(Vec3 forward, Vec3 up = Vec3::Up());

    // Euler angles in degrees, each brought into 0 up to (not including) 360.
    Vec3 EulerDegrees() const;
    Quat Inverted() const { return {-x, -y, -z, w}; }

    friend Quat operator*(Quat a, Quat b);
    friend Vec3 operator*(Quat q, Vec3 v);
    bool operator==(const Quat&) const = default;
};

// A box by centre and half size.
struct FloatBox {
    Vec3 center;
    Vec3 extents;

    static FloatBox FromCenterSize(Vec3 center, Vec3 size) { return {center, size * 0.5f}; }
    Vec3 Min() const { return center - extents; }
    Vec3 Max() const { return center + extents; }
    Vec3 Size() const { return extents * 2.0f; }
    bool operator==(const FloatBox&) const = default;
};

struct Rgba {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
    bool operator==(const Rgba&) const = default;
};

// Row-major 4x4 matrix; points are columns, so A * B applies B first.
struct Matrix4 {
    float m[4][4] = {};

    static Matrix4 Identity();
    float At(int row, int column) const { return m[row][column]; }
    float& At(int row, int column) { return m[row][column]; }
    friend Matrix4 operator*(const Matrix4& a, const Matrix4& b);
    bool operator==(const Matrix4&) const = default;
};

// Float to integer conversions. Out of range they clamp a finite value to the
// nearest bound and give INT32_MIN for either infinity and 0 for NaN.
int32_t ToInt32Clamped(double value);
int32_t RoundToEven(float value);  // ties go to the even neighbour
int32_t FloorToInt32(float value);
int32_t CeilToInt32(float value);

}  // namespace engine
