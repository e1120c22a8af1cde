/*
 * Computes perspective projections and maps points between object and window coordinates. Matrices
 * are column-major, so element (row, column) sits at index 4 * column + row. gluPerspective
 * changes the current OpenGL matrix, while gluProject and gluUnProject work only on their
 * arguments. gluUnProject inverts projection · model-view, so one transform undoes both steps of
 * gluProject.
 */
#include "platform/opengl/glu.h"

#include <cmath>

namespace {

// out = a · b, column-major.
void Multiply(const GLdouble a[16], const GLdouble b[16], GLdouble out[16])
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
        {
            GLdouble sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[4 * k + row] * b[4 * column + k];
            out[4 * column + row] = sum;
        }
}

// out = m · v.
void Transform(const GLdouble m[16], const GLdouble v[4], GLdouble out[4])
{
    for (int row = 0; row < 4; ++row)
        out[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row] * v[3];
}

// Gauss-Jordan elimination with partial pivoting; false when singular.
bool Invert(const GLdouble m[16], GLdouble out[16])
{
    GLdouble work[4][8];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            // The left half takes the matrix, row by row, and the right half the identity; the row
            // operations that reduce the left to the identity turn the right into the inverse.
            work[row][column] = m[4 * column + row];
            work[row][column + 4] = row == column ? 1 : 0;
        }
    for (int column = 0; column < 4; ++column)
    {
        int pivot = column;
        for (int row = column + 1; row < 4; ++row)
            if (std::fabs(work[row][column]) > std::fabs(work[pivot][column]))
                pivot = row;
        if (work[pivot][column] == 0)
            return false;
        if (pivot != column)
            for (int k = 0; k < 8; ++k)
                std::swap(work[pivot][k], work[column][k]);
        // Taken before the loop, which overwrites the pivot itself with 1; the same holds for
        // factor below, whose entry becomes 0.
        const GLdouble scale = 1 / work[column][column];
        for (int k = 0; k < 8; ++k)
            work[column][k] *= scale;
        for (int row = 0; row < 4; ++row)
        {
            if (row == column)
                continue;
            const GLdouble factor = work[row][column];
            for (int k = 0; k < 8; ++k)
                work[row][k] -= factor * work[column][k];
        }
    }
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out[4 * column + row] = work[row][column + 4];
    return true;
}

} // namespace

extern "C" {

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar)
{
    const GLdouble half = fovy / 2 * M_PI / 180;
    const GLdouble depth = zFar - zNear;
    const GLdouble sine = std::sin(half);
    // A degenerate projection leaves the matrix as it is.
    if (depth == 0 || sine == 0 || aspect == 0)
        return;
    // The cotangent of half the angle: 90 degrees gives f = 1, and with an aspect of 2, m[0] =
    // 0.5.
    const GLdouble f = std::cos(half) / sine;
    GLdouble m[16] = {};
    m[0] = f / aspect;
    m[5] = f;
    m[10] = -(zFar + zNear) / depth;
    // Puts -z of the eye space into w. With planes at 1 and 3, m[10] = -2 and m[14] = -3, so z =
    // -1 ends at depth -1 and z = -3 at 3 / 3 = 1.
    m[11] = -1;
    m[14] = -2 * zNear * zFar / depth;
    glMultMatrixd(m);
}

GLint gluProject(GLdouble objX, GLdouble objY, GLdouble objZ, const GLdouble* model, const GLdouble* proj,
                 const GLint* view, GLdouble* winX, GLdouble* winY, GLdouble* winZ)
{
    const GLdouble object[4] = {objX, objY, objZ, 1};
    GLdouble eye[4];
    GLdouble clip[4];
    Transform(model, object, eye);
    Transform(proj, eye, clip);
    if (clip[3] == 0)
        return GL_FALSE;
    // From -1..1 to 0..1; a centred x in a viewport at 10, 200 wide, gives 0.5 * 200 + 10 = 110.
    for (int i = 0; i < 3; ++i)
        clip[i] = clip[i] / clip[3] * 0.5 + 0.5;
    *winX = clip[0] * view[2] + view[0];
    *winY = clip[1] * view[3] + view[1];
    *winZ = clip[2];
    return GL_TRUE;
}

GLint gluUnProject(GLdouble winX, GLdouble winY, GLdouble winZ, const GLdouble* model, const GLdouble* proj,
                   const GLint* view, GLdouble* objX, GLdouble* objY, GLdouble* objZ)
{
    GLdouble product[16];
    GLdouble inverse[16];
    Multiply(proj, model, product);
    if (!Invert(product, inverse) || view[2] == 0 || view[3] == 0)
        return GL_FALSE;
    // Undoes the viewport step: 110 in that viewport gives 100 / 200 * 2 - 1 = 0.
    const GLdouble in[4] = {(winX - view[0]) / view[2] * 2 - 1, (winY - view[1]) / view[3] * 2 - 1, winZ * 2 - 1, 1};
    GLdouble out[4];
    Transform(inverse, in, out);
    if (out[3] == 0)
        return GL_FALSE;
    *objX = out[0] / out[3];
    *objY = out[1] / out[3];
    *objZ = out[2] / out[3];
    return GL_TRUE;
}
}
