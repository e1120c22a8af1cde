/*
 * Compares matrix multiplication, the building of rotation matrices and the reading back of their
 * angles with results computed by OpenGL itself or written out by hand. The fixture makes a small
 * off-screen context current with the modelview matrix selected, so a test loads and multiplies
 * matrices there and fetches the outcome through ModelView. Matrices are 16 floats in OpenGL's
 * column-major order, with row r of column c at index 4 * c + r.
 */
#include "graphics/opengl/matrices.h"

#include <GL/gl.h>
#include <GL/osmesa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Orrin::GUI::OpenGL {
namespace {

// OpenGL's own matrix arithmetic, in an off-screen context, is the reference.
class MatricesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No depth, stencil or accumulation bits are asked for, since the tests use only the
        // matrix state; the 2 x 2 RGBA buffer is there because a context needs one to become
        // current.
        m_context = OSMesaCreateContextExt(OSMESA_RGBA, 0, 0, 0, nullptr);
        ASSERT_NE(m_context, nullptr);
        ASSERT_TRUE(OSMesaMakeCurrent(m_context, m_buffer.data(), GL_UNSIGNED_BYTE, 2, 2));
        glMatrixMode(GL_MODELVIEW);
    }
    void TearDown() override
    {
        OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
        OSMesaDestroyContext(m_context);
    }

    static std::vector<float> ModelView()
    {
        std::vector<float> m(16);
        glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
        return m;
    }

private:
    OSMesaContext m_context = nullptr;
    std::vector<unsigned char> m_buffer = std::vector<unsigned char>(2 * 2 * 4);
};

void ExpectNear(const float* actual, const std::vector<float>& expected, float tolerance, const char* what)
{
    // The difference may equal the tolerance, so a tolerance of 0 demands equal values.
    for (int n = 0; n < 16; ++n)
        EXPECT_NEAR(actual[n], expected[n], tolerance) << what << ", index " << n;
}

TEST_F(MatricesTest, TheProductIsOpenGLsAndMayBeWrittenOverAFactor)
{
    float a[16];
    float b[16];
    for (int n = 0; n < 16; ++n)
    {
        // Small whole numbers, 1 to 16 in a and -2 to 2 in b, keep every product and sum exact in
        // float, which is what lets the comparisons below use a tolerance of 0.
        a[n] = static_cast<float>(n + 1);
        b[n] = static_cast<float>((n * 7) % 5) - 2;
    }
    glLoadMatrixf(a);
    glMultMatrixf(b);
    const std::vector<float> expected = ModelView();

    float product[16];
    MultiplyMatrices(product, a, b);
    ExpectNear(product, expected, 0, "a * b");
    // The destination is also a factor here, first the left and then the right one. Writing
    // results straight into it would destroy entries that later sums still need.
    float copy[16];
    std::copy(a, a + 16, copy);
    MultiplyMatrices(copy, copy, b);
    ExpectNear(copy, expected, 0, "into a");
    std::copy(b, b + 16, copy);
    MultiplyMatrices(copy, a, copy);
    ExpectNear(copy, expected, 0, "into b");
}

// No rotation, each axis alone, then mixtures. All y values lie strictly within a quarter turn,
// where cos y is not 0; the quarter turn has its own test.
const float kAngles[][3] = {{0, 0, 0}, {0.3f, 0, 0}, {0, -1.1f, 0}, {0, 0, 2.5f}, {0.4f, -0.7f, 1.9f}, {-3, 1.2f, -0.2f}};

TEST_F(MatricesTest, TheRotationMatrixIsABCAndTheTransposeOfTheRotationsAboutZYX)
{
    for (const auto& angle : kAngles)
    {
        const float x = angle[0], y = angle[1], z = angle[2];
        const float sx = std::sin(x), cx = std::cos(x), sy = std::sin(y), cy = std::cos(y);
        const float sz = std::sin(z), cz = std::cos(z);
        std::vector<float> a(16), b(16), c(16);
        // Index 6 is row 2 of column 1, so -sx there makes this the transpose of the usual
        // rotation about x; b and c are transposed likewise.
        a[0] = 1, a[5] = cx, a[6] = -sx, a[9] = sx, a[10] = cx, a[15] = 1;
        b[0] = cy, b[2] = sy, b[5] = 1, b[8] = -sy, b[10] = cy, b[15] = 1;
        c[0] = cz, c[1] = -sz, c[4] = sz, c[5] = cz, c[10] = 1, c[15] = 1;
        glLoadMatrixf(a.data());
        glMultMatrixf(b.data());
        glMultMatrixf(c.data());
        const std::vector<float> abc = ModelView();

        const float degrees = static_cast<float>(180 / M_PI);
        glLoadIdentity();
        // glRotatef multiplies on the right, so calls in the order z, y, x leave Rz Ry Rx in the
        // modelview matrix.
        glRotatef(z * degrees, 0, 0, 1);
        glRotatef(y * degrees, 0, 1, 0);
        glRotatef(x * degrees, 1, 0, 0);
        const std::vector<float> zyx = ModelView();
        std::vector<float> transposed(16);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                transposed[4 * j + i] = zyx[4 * i + j];

        float r[16];
        MakeRotationMatrix(r, x, y, z);
        ExpectNear(r, abc, 1e-6f, "A B C");
        ExpectNear(r, transposed, 1e-5f, "transpose of Rz Ry Rx");
    }
}

TEST_F(MatricesTest, AnglesReadBackFromARotationReproduceIt)
{
    for (const auto& angle : kAngles)
    {
        float r[16];
        MakeRotationMatrix(r, angle[0], angle[1], angle[2]);
        // Starting from NaN makes an angle that is never written fail the comparison.
        float x = NAN, y = NAN, z = NAN;
        GetRotationAngles(r, x, y, z);
        // Matrices are compared instead of angles because different angles can give one rotation:
        // (x, y, z) and (x + pi, pi - y, z + pi) do.
        float again[16];
        MakeRotationMatrix(again, x, y, z);
        ExpectNear(again, std::vector<float>(r, r + 16), 1e-5f, "round trip");
        EXPECT_LE(std::abs(y), M_PI / 2 + 1e-6);
    }
}

// The transpose of Rz(z) Ry(y) Rx(x) with sin y exactly -s and cos y exactly
// 0, so that m[8] is exactly s.
std::vector<float> QuarterTurn(float s, double x, double z)
{
    const double sy = -s;
    const double rx[3][3] = {{1, 0, 0}, {0, std::cos(x), -std::sin(x)}, {0, std::sin(x), std::cos(x)}};
    // The zeros are written out because the cosine of a rounded pi / 2 is not exactly 0.
    const double ry[3][3] = {{0, 0, sy}, {0, 1, 0}, {-sy, 0, 0}};
    const double rz[3][3] = {{std::cos(z), -std::sin(z), 0}, {std::sin(z), std::cos(z), 0}, {0, 0, 1}};
    double yx[3][3] = {};
    double zyx[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                yx[i][j] += ry[i][k] * rx[k][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                zyx[i][j] += rz[i][k] * yx[k][j];
    std::vector<float> m(16);
    // Column j receives row j of the product, which transposes it. For example m[8] is zyx[2][0] =
    // ry[2][0] * rx[0][0] = -sy = s.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[4 * j + i] = static_cast<float>(zyx[j][i]);
    m[15] = 1;
    return m;
}

TEST_F(MatricesTest, AQuarterTurnAboutYGivesZZeroAndAnglesThatReproduceIt)
{
    for (float s : {1.0f, -1.0f})
    {
        // At a quarter turn x and z turn about the same axis, so only their sum or difference is
        // fixed. With z set to 0, x has to carry both: 0.4 + 0.7 = 1.1 for s = 1, and 0.4 - 0.7 =
        // -0.3 for s = -1.
        std::vector<float> m = QuarterTurn(s, 0.4, 0.7);
        ASSERT_EQ(m[8], s);
        float x = NAN, y = NAN, z = NAN;
        GetRotationAngles(m.data(), x, y, z);
        EXPECT_EQ(z, 0) << "m[8] " << s;
        float again[16];
        MakeRotationMatrix(again, x, y, z);
        ExpectNear(again, m, 1e-6f, s > 0 ? "m[8] = 1" : "m[8] = -1");

        // Rounding may carry the entry just past 1: still finite angles.
        m[8] = std::nextafter(s, 2 * s);
        // The step towards 2 * s leads away from 0 for either sign, and the arcsine of such a
        // value would be NaN.
        GetRotationAngles(m.data(), x, y, z);
        EXPECT_TRUE(std::isfinite(x) && std::isfinite(y) && std::isfinite(z)) << "past " << s;
    }
}

} // namespace
} // namespace Orrin::GUI::OpenGL
