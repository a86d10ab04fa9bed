// Vector and matrix arithmetic of the simulator, on the SDK's VECTOR3 and MATRIX3.
#pragma once

#include <cmath>

#include "host/types.h"

namespace vek2sim {

inline VECTOR3 add(const VECTOR3& a, const VECTOR3& b) {
    return _V(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline VECTOR3 sub(const VECTOR3& a, const VECTOR3& b) {
    return _V(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline VECTOR3 scale(const VECTOR3& a, double s) {
    return _V(a.x * s, a.y * s, a.z * s);
}
inline double dot(const VECTOR3& a, const VECTOR3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline double length(const VECTOR3& a) {
    return std::sqrt(dot(a, a));
}
inline VECTOR3 cross(const VECTOR3& a, const VECTOR3& b) {
    return _V(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

inline MATRIX3 identity_matrix() {
    return _M(1, 0, 0, 0, 1, 0, 0, 0, 1);
}

inline MATRIX3 mul(const MATRIX3& a, const MATRIX3& b) {
    MATRIX3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += a.data[i * 3 + k] * b.data[k * 3 + j];
            r.data[i * 3 + j] = s;
        }
    return r;
}

inline VECTOR3 mul(const MATRIX3& a, const VECTOR3& v) {
    return _V(a.m11 * v.x + a.m12 * v.y + a.m13 * v.z, a.m21 * v.x + a.m22 * v.y + a.m23 * v.z,
              a.m31 * v.x + a.m32 * v.y + a.m33 * v.z);
}

inline MATRIX3 transpose(const MATRIX3& a) {
    return _M(a.m11, a.m21, a.m31, a.m12, a.m22, a.m32, a.m13, a.m23, a.m33);
}

/// The matrix whose columns are x, y and z.
inline MATRIX3 from_columns(const VECTOR3& x, const VECTOR3& y, const VECTOR3& z) {
    return _M(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

/// Rotation by `angle` radians about the unit axis (x, y, z): the standard rotation matrix
/// cos a I + sin a [k]x + (1 - cos a) k k^T.
inline MATRIX3 rotation(double x, double y, double z, double angle) {
    double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
    return _M(c + x * x * k, x * y * k - z * s, x * z * k + y * s,  //
              y * x * k + z * s, c + y * y * k, y * z * k - x * s,  //
              z * x * k - y * s, z * y * k + x * s, c + z * z * k);
}

/// The columns of R turned back into an orthonormal frame, so rounding does not pile up over steps.
inline MATRIX3 orthonormal(const MATRIX3& R) {
    VECTOR3 x = _V(R.m11, R.m21, R.m31), y = _V(R.m12, R.m22, R.m32);
    x = scale(x, 1 / length(x));
    y = add(y, scale(x, -dot(x, y)));
    y = scale(y, 1 / length(y));
    VECTOR3 z = cross(x, y);
    return _M(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

}  // namespace vek2sim
