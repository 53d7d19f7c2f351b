/*
 * Defines the plain values in which positions, colours and transforms are passed around, with
 * short arithmetic inline and the longer quaternion and matrix work in math.cpp. Vectors start at
 * zero, colours as opaque white, and Quat and Mat4 as identity, which is also what a zero axis or
 * a singular matrix yields. Equality compares components exactly, so computed results may need a
 * tolerance of the caller's own.
 */
#pragma once
// Small value types of the scene: vectors, colours, quaternions, 4x4 matrices (column vectors, column-major).
// Angles are degrees where the name says Euler; rotation order of Euler angles is Z, then X, then Y.

#include <cmath>

namespace platform {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  // The divisor is not checked: at run time zero gives infinite or NaN components.
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vec2& operator+=(Vec2 o) { return *this = *this + o; }
  constexpr Vec2& operator-=(Vec2 o) { return *this = *this - o; }
  constexpr bool operator==(const Vec2&) const = default;
  float Length() const { return std::sqrt(x * x + y * y); }
  static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
  static constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  // With z defaulting to 0, {x, y} makes a point in the z = 0 plane. A whole Vec2 has to be
  // converted explicitly.
  constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  constexpr explicit Vec3(Vec2 v) : x(v.x), y(v.y), z(0) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vec3& operator+=(Vec3 o) { return *this = *this + o; }
  constexpr Vec3& operator-=(Vec3 o) { return *this = *this - o; }
  constexpr bool operator==(const Vec3&) const = default;
  constexpr Vec2 xy() const { return {x, y}; }
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  // Multiplies component by component, where operator* takes a single factor for all three.
  static constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }
  static constexpr Vec3 One() { return {1, 1, 1}; }
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

struct Quat {
  // For a unit quaternion, x, y and z are the axis times the sine of half the angle and w is the
  // cosine of half, so w = 1 alone means no rotation.
  float x = 0, y = 0, z = 0, w = 1;
  static Quat AxisAngle(Vec3 axis, float degrees);
  // Z first, then X, then Y (so the result is Y * X * Z).
  static Quat Euler(Vec3 degrees);
  Vec3 ToEuler() const;  // each angle in [0, 360)
  Quat operator*(Quat o) const;
  Vec3 Rotate(Vec3 v) const;
  Quat Inverse() const { return {-x, -y, -z, w}; }  // unit quaternions
  // Negating all four components gives the same rotation but compares unequal.
  bool operator==(const Quat&) const = default;
};

struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // column-major: m[col * 4 + row]
  // The row comes first although storage runs by column: at(0, 3), the x translation, is m[12].
  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }
  static Mat4 Identity() { return {}; }
  static Mat4 TRS(Vec3 t, Quat r, Vec3 s);
  Mat4 operator*(const Mat4& o) const;
  Vec3 MultiplyPoint(Vec3 p) const;
  Vec3 MultiplyVector(Vec3 v) const;
  Mat4 Inverse() const;  // general inverse; identity when singular
};

// t is not limited, so values outside 0 to 1 extrapolate: Lerp(10, 20, 1.5f) is 25. Pass t through
// Clamp01 to stay between the ends.
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
// NaN fails both comparisons and is returned unchanged.
inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

}  // namespace platform
