/*
 * Tests the reference comparison on 2 x 2 images in a temporary folder of its own. The fixture
 * points the fixture and output variables into that folder and clears the rewrite switch, so
 * neither the source tree nor the caller's settings affect a test; TearDown puts the variables
 * back. Tests write their reference through Rewrite and then check it through Compare, looking at
 * which files appear.
 */
#include "tests/support/reference_image.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

namespace {

class ReferenceImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An array and not a pointer to the literal, since mkdtemp writes the final name into it.
        char pattern[] = "/tmp/reference_image_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        SaveVariable("ORRIN_FIXTURES", m_fixtures);
        SaveVariable("ORRIN_IMAGE_OUTPUT", m_output);
        SaveVariable("ORRIN_REWRITE_REFERENCES", m_rewrite);
        setenv("ORRIN_FIXTURES", (m_folder / "fixtures").c_str(), 1);
        setenv("ORRIN_IMAGE_OUTPUT", (m_folder / "output").c_str(), 1);
        // Cleared in case the whole run was started with the switch on: Compare would then
        // overwrite its reference and pass.
        unsetenv("ORRIN_REWRITE_REFERENCES");
    }
    void TearDown() override
    {
        RestoreVariable("ORRIN_FIXTURES", m_fixtures);
        RestoreVariable("ORRIN_IMAGE_OUTPUT", m_output);
        RestoreVariable("ORRIN_REWRITE_REFERENCES", m_rewrite);
        std::filesystem::remove_all(m_folder);
    }

    ::testing::AssertionResult Compare(const std::vector<uint32_t>& pixels, int tolerance)
    {
        // Four words in two rows of 8 bytes, so pixels must hold at least four values.
        return Orrin::Testing::MatchesReferenceImage("images/square.png", pixels.data(), 2, 2, 8, tolerance);
    }
    ::testing::AssertionResult Rewrite(const std::vector<uint32_t>& pixels)
    {
        // The switch is on for this one comparison only; later Compare calls read the reference
        // again.
        setenv("ORRIN_REWRITE_REFERENCES", "1", 1);
        ::testing::AssertionResult result = Compare(pixels, 0);
        unsetenv("ORRIN_REWRITE_REFERENCES");
        return result;
    }

    std::filesystem::path m_folder;

private:
    struct Saved
    {
        // Tells a variable that was unset from one set to an empty text, so each is restored as it
        // was.
        bool set = false;
        std::string value;
    };
    static void SaveVariable(const char* name, Saved& saved)
    {
        const char* value = std::getenv(name);
        saved.set = value != nullptr;
        // Copied, because the text getenv points to may change with the next setenv.
        saved.value = value ? value : "";
    }
    static void RestoreVariable(const char* name, const Saved& saved)
    {
        if (saved.set)
            setenv(name, saved.value.c_str(), 1);
        else
            unsetenv(name);
    }
    Saved m_fixtures, m_output, m_rewrite;
};

TEST_F(ReferenceImageTest, ADifferenceBeyondTheToleranceFailsAndWritesBothImages)
{
    // The colours are premultiplied, so no channel exceeds its alpha: 0x40 under alpha 0x80, and 0
    // under alpha 0.
    const std::vector<uint32_t> reference = {0xFF102030u, 0x80404040u, 0u, 0xFFFFFFFFu};
    // Without a reference the actual image is kept for a look.
    EXPECT_FALSE(Compare(reference, 2));
    EXPECT_TRUE(std::filesystem::exists(m_folder / "output/images_square.png.actual.png"));
    // Removed so that the later check for a missing output folder shows that a passing comparison
    // writes nothing.
    std::filesystem::remove_all(m_folder / "output");
    ASSERT_TRUE(Rewrite(reference));
    EXPECT_TRUE(std::filesystem::exists(m_folder / "fixtures/images/square.png"));
    EXPECT_TRUE(Compare(reference, 0));

    std::vector<uint32_t> within = reference;
    // Blue goes from 0x30 to 0x32, exactly the tolerance of 2, which still matches.
    within[0] += 2; // blue 0x30 + 2
    EXPECT_TRUE(Compare(within, 2));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "output"));

    std::vector<uint32_t> beyond = reference;
    // Adds 0x300 to the word, so green goes from 0x40 to 0x43 and the other channels stay.
    beyond[1] += 3 << 8; // green of a half-transparent pixel, off by tolerance + 1
    EXPECT_FALSE(Compare(beyond, 2));
    EXPECT_TRUE(std::filesystem::exists(m_folder / "output/images_square.png.actual.png"));
    EXPECT_TRUE(std::filesystem::exists(m_folder / "output/images_square.png.diff.png"));
}

TEST_F(ReferenceImageTest, TheSwitchRewritesTheReference)
{
    const std::vector<uint32_t> first = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
    const std::vector<uint32_t> second = {0xFFFFFFFFu, 0xFF000000u, 0xFF000000u, 0xFF0000FFu};
    ASSERT_TRUE(Rewrite(first));
    EXPECT_FALSE(Compare(second, 10));
    ASSERT_TRUE(Rewrite(second));
    EXPECT_TRUE(Compare(second, 0));
    // The first image matched its own reference before; failing now shows that the second one
    // replaced it.
    EXPECT_FALSE(Compare(first, 10));
}

TEST_F(ReferenceImageTest, SurfacesCompareAndOtherSizesFail)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 2, 2);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // What the painted surface should read as: full green, with the undefined top byte taken as
    // opaque.
    const std::vector<uint32_t> green(4, 0xFF00FF00u);
    ASSERT_TRUE(Rewrite(green));
    EXPECT_TRUE(Orrin::Testing::MatchesReferenceImage("images/square.png", surface, 0));
    cairo_surface_destroy(surface);

    const std::vector<uint32_t> wide(6, 0xFF00FF00u);
    // No channel can differ by more than 255, so only the width of 3 against 2 can make this fail.
    EXPECT_FALSE(Orrin::Testing::MatchesReferenceImage("images/square.png", wide.data(), 3, 2, 12, 255));
}

} // namespace
