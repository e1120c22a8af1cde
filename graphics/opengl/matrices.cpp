#include "graphics/opengl/matrices.h"

#include <cmath>

namespace Orrin::GUI::OpenGL {

void MultiplyMatrices(float* dst, const float* a, const float* b)
{
    // Formed apart from dst, so that dst may be one of the factors; on the
    // stack rather than in one shared matrix, so that threads do not collide.
    float product[16];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
        {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[4 * k + i] * b[4 * j + k];
            product[4 * j + i] = sum;
        }
    for (int n = 0; n < 16; ++n)
        dst[n] = product[n];
}

void MakeRotationMatrix(float* dst, float x, float y, float z)
{
    const float sx = std::sin(x), cx = std::cos(x);
    const float sy = std::sin(y), cy = std::cos(y);
    const float sz = std::sin(z), cz = std::cos(z);
    const float a[16] = {1, 0, 0, 0, 0, cx, -sx, 0, 0, sx, cx, 0, 0, 0, 0, 1};
    const float b[16] = {cy, 0, sy, 0, 0, 1, 0, 0, -sy, 0, cy, 0, 0, 0, 0, 1};
    const float c[16] = {cz, -sz, 0, 0, sz, cz, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    MultiplyMatrices(dst, a, b);
    MultiplyMatrices(dst, dst, c);
}

void GetRotationAngles(const float* m, float& x, float& y, float& z)
{
    // m[8] = -sin y. Rounding can carry a product of rotations just past 1;
    // asin would then give NaN, so that is treated as the quarter turn too.
    if (m[8] > -1 && m[8] < 1)
    {
        y = -std::asin(m[8]);
        x = std::atan2(m[9], m[10]);
        z = std::atan2(m[4], m[0]);
        return;
    }
    // cos y = 0, and with z = 0 the middle column is (0, cos x, -sin x).
    y = m[8] >= 1 ? static_cast<float>(-M_PI / 2) : static_cast<float>(M_PI / 2);
    x = std::atan2(-m[6], m[5]);
    z = 0;
}

} // namespace Orrin::GUI::OpenGL
