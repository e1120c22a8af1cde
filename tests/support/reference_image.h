// Test support: compares pixels with a reference PNG under tests/fixtures/.
//
// Pixels are 32-bit words 0xAARRGGBB with premultiplied alpha (cairo's ARGB32,
// the layout of 32-bit bitmap contexts); an RGB24 surface counts as opaque.
// A pixel matches when none of its four channels differs from the
// reference's by more than the tolerance.
//
// On a mismatch the actual image and a difference image (red where a pixel
// is off by more than the tolerance, dark yellow where it is off within it,
// black where equal) are written to the folder named by ORRIN_IMAGE_OUTPUT,
// or else to "image_differences/" in the working directory, as
// <reference path with "/" turned to "_">.actual.png and .diff.png, and the
// comparison fails naming them.
//
// With ORRIN_REWRITE_REFERENCES set (to anything but "" or "0") the actual
// image is written as the reference instead, and the comparison passes.
#pragma once

#include <cairo.h>

#include <string>

#include <gtest/gtest.h>

namespace Orrin::Testing {

// The fixture folder: ORRIN_FIXTURES, or the source tree's tests/fixtures.
std::string FixturePath(const std::string& relative);

// `reference` is relative to the fixture folder.
::testing::AssertionResult MatchesReferenceImage(const std::string& reference, const void* pixels, int width,
                                                 int height, int bytesPerRow, int tolerance);
// Flushes the surface first; only ARGB32 and RGB24 image surfaces compare.
::testing::AssertionResult MatchesReferenceImage(const std::string& reference, cairo_surface_t* surface,
                                                 int tolerance);

} // namespace Orrin::Testing
