// Alignment of content inside a larger box, as skins and layouts name it.
#pragma once

namespace Orrin::Core::Align {

enum EHAlign
{
    kLeft = 0,
    kHCenter = 1,
    kRight = 2
};

enum EVAlign
{
    kTop = 0,
    kVCenter = 1,
    kBottom = 2
};

} // namespace Orrin::Core::Align
