/*
 * Lays text out as a block of measured lines and draws it, possibly rotated, aligned within a
 * rectangle. The text is first split and measured, then the bounding box of the turned block is
 * placed in the rectangle. Drawing happens in coordinates centred on the block, so the line
 * positions are the same for every angle. The surface's state is restored at the end, but its
 * current path is lost.
 */
#include "graphics/draw_text_in_rect.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Orrin::Graphics {

namespace {

struct SLine
{
    std::string text;
    Geometry::Rectangle<double> extent;
};

double WidthOf(IDrawSurface& surface, const std::string& text)
{
    return surface.GetFont().GetTextExtents(text.c_str(), kTextAsTypographicLine).width;
}

// Greedy filling: words are added while the line stays within the width; a
// single word wider than the width keeps a line of its own.
void BreakWords(IDrawSurface& surface, const std::string& paragraph, double width, std::vector<std::string>& lines)
{
    std::string line;
    size_t start = 0;
    // The test includes the end position, so an empty paragraph or a trailing space still yields
    // one last empty word. Repeated spaces inside a line survive as empty words joined by spaces.
    while (start <= paragraph.size())
    {
        size_t space = paragraph.find(' ', start);
        if (space == std::string::npos)
            space = paragraph.size();
        const std::string word = paragraph.substr(start, space - start);
        const std::string candidate = line.empty() ? word : line + " " + word;
        // If "aa bb" measures 45 and "aa bb cc" 70, a width of 50 stores "aa bb" and starts again
        // with "cc". The first word is taken unmeasured, so no empty line is stored ahead of a
        // word that is too wide.
        if (!line.empty() && WidthOf(surface, candidate) > width)
        {
            lines.push_back(line);
            line = word;
        }
        else
        {
            line = candidate;
        }
        start = space + 1;
    }
    lines.push_back(line);
}

// Line breaks separate paragraphs, so "a\r\n\nb" gives "a", "" and "b", and a trailing newline
// adds an empty last line. The width matters only with word breaking.
std::vector<std::string> SplitLines(IDrawSurface& surface, const std::string& text, const STextOptions& options,
                                    double width)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string paragraph = text.substr(start, end - start);
        if (!paragraph.empty() && paragraph.back() == '\r')
            paragraph.pop_back();
        if (options.flags & STextOptions::kWordBreak)
            BreakWords(surface, paragraph, width, lines);
        else
            lines.push_back(paragraph);
        start = end + 1;
    }
    return lines;
}

// Alignment 0 is the start, 2 the end and other values the centre: with start 10, available 100
// and used 40 they give 10, 70 and 40. Content larger than the space gives a negative remainder,
// so centred content sticks out equally on both sides.
double Place(int alignment, double start, double available, double used)
{
    if (alignment == 0)
        return start;
    if (alignment == 2)
        return start + available - used;
    return start + (available - used) / 2;
}

} // namespace

void DrawTextInRect(IDrawSurface& surface, const char* text, const Core::C2DRectangle& rectangle,
                    const STextOptions& options, const Geometry::Rectangle<double>* extent)
{
    if (!text || !*text)
        return;
    std::vector<SLine> lines;
    if (options.flags & STextOptions::kSingleLine)
    {
        // A caller's extent replaces measuring only here; the multi-line branch ignores it.
        // Newlines stay in the text.
        lines.push_back({text, extent ? *extent : surface.GetFont().GetTextExtents(text, kTextAsTypographicLine)});
    }
    else
    {
        for (std::string& line : SplitLines(surface, text, options, rectangle.size.width))
        {
            // An empty line still takes the line's height.
            Geometry::Rectangle<double> lineExtent =
                surface.GetFont().GetTextExtents(line.empty() ? " " : line.c_str(), kTextAsTypographicLine);
            if (line.empty())
                lineExtent.width = 0;
            lines.push_back({std::move(line), lineExtent});
        }
    }

    double blockWidth = 0;
    double blockHeight = 0;
    for (const SLine& line : lines)
    {
        blockWidth = std::max(blockWidth, line.extent.width);
        blockHeight += line.extent.height;
    }

    // Degrees to radians. The absolute values make the box size right in every quadrant.
    const double radians = options.angle * 0.017453292519943295;
    const double s = std::fabs(std::sin(radians));
    const double c = std::fabs(std::cos(radians));
    // Bounds of the turned block: 100 by 20 at 90 degrees needs a box 20 wide and 100 high. Angle
    // 0 uses the block's own size.
    const double boxWidth = options.angle == 0 ? blockWidth : c * blockWidth + s * blockHeight;
    const double boxHeight = options.angle == 0 ? blockHeight : s * blockWidth + c * blockHeight;
    const double centreX = Place(options.horizontalAlignment, rectangle.origin.x, rectangle.size.width, boxWidth) +
                           boxWidth / 2;
    const double centreY = Place(options.verticalAlignment, rectangle.origin.y, rectangle.size.height, boxHeight) +
                           boxHeight / 2;

    surface.SaveState();
    // Moving to the centre before rotating makes the block turn about its own middle. The angle is
    // negated because a positive rotation runs clockwise with y downwards, so positive option
    // angles turn the text anticlockwise.
    surface.GetTransform().Translate(centreX, centreY);
    if (options.angle != 0)
        surface.GetTransform().Rotate(-options.angle);
    IDrawPath& path = surface.GetPath();
    double top = -blockHeight / 2;
    for (const SLine& line : lines)
    {
        if (!line.text.empty())
        {
            // Aligns the line inside the block: in a block 100 wide, a right-aligned line of 60
            // starts at -10.
            const double left = Place(options.horizontalAlignment, -blockWidth / 2, blockWidth, line.extent.width);
            path.Clear();
            // Extents are relative to the current point, so subtracting their origin puts the
            // line's top-left corner at (left, top). With top -10 and extent.y -12 the baseline
            // lies at 2.
            path.MoveTo(left - line.extent.x, top - line.extent.y);
            surface.WriteText(line.text.c_str());
        }
        // Empty lines advance too, which keeps their gap in the block.
        top += line.extent.height;
    }
    // Cairo's saved state does not include the path, so the last line's point is cleared by hand.
    path.Clear();
    surface.RestoreState();
}

} // namespace Orrin::Graphics
