// 4 x 4 matrices as OpenGL keeps them: 16 floats in column-major order, the
// element of row i and column j at index 4j + i. The 3D views turn their
// three stored angles into a rotation matrix and back with these.
#pragma once

namespace Orrin::GUI::OpenGL {

// dst = a * b. dst may be a or b.
void MultiplyMatrices(float* dst, const float* a, const float* b);

// R(x, y, z) = Rx(-x) * Ry(-y) * Rz(-z) for angles in radians: the transpose
// of Rz(z) * Ry(y) * Rx(x), where Rx, Ry, Rz are the right-handed rotations
// about the axes that glRotatef makes.
void MakeRotationMatrix(float* dst, float x, float y, float z);

// Angles whose rotation matrix is the rotation m. When m[8] is 1 or -1 (a
// quarter turn about y), only x - z or x + z is known: z is taken as 0.
void GetRotationAngles(const float* m, float& x, float& y, float& z);

} // namespace Orrin::GUI::OpenGL
