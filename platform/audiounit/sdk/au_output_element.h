// An output element: the buffers a render of its bus fills, its own or the
// host's.
#pragma once

#include "platform/audiounit/sdk/au_io_element.h"

class AUOutputElement : public AUIOElement
{
public:
    explicit AUOutputElement(AUBase& audioUnit) : AUIOElement(audioUnit) {}
};
