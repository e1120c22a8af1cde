// What every data object (memory, undo snapshot, XML, INI, empty) adds to the
// data stream it implements: its owner asks whether a value is there, removes
// one or empties the object.
#pragma once

#include "core/serialization/data_stream.h"

namespace Orrin::Serialization {

class IDataObject : public IReadWriteDataStream
{
public:
    virtual bool HasValue(const char* name) const = 0;
    virtual bool RemoveValue(const char* name) = 0;
    virtual void Clear() = 0;
};

} // namespace Orrin::Serialization
