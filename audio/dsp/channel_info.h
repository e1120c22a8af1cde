// The description of one input or output channel of an I/O configuration: a
// name (by default "In" or "Out") and a description.
#pragma once

#include "datamodel/objects/object_info.h"

namespace Orrin::Audio::DSP {

class IInputInfo : public virtual DataModel::IConstObjectInfo
{
};

class IOutputInfo : public virtual DataModel::IConstObjectInfo
{
};

class CInputInfo : public DataModel::CObjectInfo, public virtual IInputInfo
{
public:
    explicit CInputInfo(const char* name = "In", const char* description = nullptr)
        : CObjectInfo(name, description)
    {
    }
};

class COutputInfo : public DataModel::CObjectInfo, public virtual IOutputInfo
{
public:
    explicit COutputInfo(const char* name = "Out", const char* description = nullptr)
        : CObjectInfo(name, description)
    {
    }
};

} // namespace Orrin::Audio::DSP
