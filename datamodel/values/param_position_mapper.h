// How a parameter's value maps to the normalised position of a control (0 to
// 1 over the range for the linear mapper) and back. A parameter info holds one;
// controls, MIDI CC mappings and hosted-plug-in links convert through it.
#pragma once

namespace Orrin::DataModel::Objects {

class IParamPositionMapper
{
public:
    virtual double ValueToPosition(double value) const = 0;
    virtual double PositionToValue(double position) const = 0;
    // A new mapper with the same settings, owned by the caller.
    virtual IParamPositionMapper* Clone() const = 0;
    virtual ~IParamPositionMapper() = default;
};

} // namespace Orrin::DataModel::Objects
