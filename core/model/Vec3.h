#pragma once
#include <cstdint>

#include "platform/Errors.h"
#include "platform/Real.h"

namespace velm {

// A point or direction indexed by the letters X (optical axis), Y (meridional), Z (sagittal).
struct Vec3 {
    Real x = 0, y = 0, z = 0;

    Real& operator[](char axis) {
        switch (axis) {
            case 'X': return x;
            case 'Y': return y;
            case 'Z': return z;
        }
        throw ERangeError();
    }
    Real operator[](char axis) const { return const_cast<Vec3&>(*this)[axis]; }

    Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    friend Vec3 operator+(Vec3 a, const Vec3& b) { return a += b; }
    friend Vec3 operator-(Vec3 a, const Vec3& b) { return a -= b; }
    friend Vec3 operator*(Real s, const Vec3& v) { return {s * v.x, s * v.y, s * v.z}; }
    friend bool operator==(const Vec3&, const Vec3&) = default;
};

inline Real Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A point of the drawings in signed 32-bit picture units.
struct IntPoint3 {
    int32_t x = 0, y = 0, z = 0;

    int32_t& operator[](char axis) {
        switch (axis) {
            case 'X': return x;
            case 'Y': return y;
            case 'Z': return z;
        }
        throw ERangeError();
    }
    int32_t operator[](char axis) const { return const_cast<IntPoint3&>(*this)[axis]; }
    friend bool operator==(const IntPoint3&, const IntPoint3&) = default;
};

// 3 x 3 matrix, row-major, indexed from 0 internally; model accessors use 1..3.
struct Matrix3 {
    Real m[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    Vec3 operator*(const Vec3& v) const {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
                m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
    // Transpose times v.
    Vec3 TransposeTimes(const Vec3& v) const {
        return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z,
                m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
                m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
    }
    friend bool operator==(const Matrix3&, const Matrix3&) = default;
};

}  // namespace velm
