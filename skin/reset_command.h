// The command behind a model object's "<id>.ResetValue" action: it sets the
// object back to the default of its info. The info is asked anew at every
// run, so a default changed since registration is the one used, and the value
// goes through SetValue like any other write.
#pragma once

#include "core/command.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/objects_group.h"

namespace Orrin::AppEngine {

// T is a writable captured-object interface (TICaptureObject) or
// IObjectsGroup. The object is not owned.
template <typename T>
class TResetCommand;

template <typename V, typename IInfo>
class TResetCommand<DataModel::TICaptureObject<V, IInfo>> : public Core::ICommand
{
public:
    explicit TResetCommand(DataModel::TICaptureObject<V, IInfo>* object) : m_object(object) {}

    void Execute() override
    {
        m_object->SetValue(DataModel::CaptureDetail::TKind<V>::DefaultOf(m_object->GetInfo()));
    }

private:
    DataModel::TICaptureObject<V, IInfo>* m_object;
};

// Resets every writable member, member groups included. A group that holds
// itself, directly or through other groups, is reset once rather than
// recursing without end.
template <>
class TResetCommand<DataModel::IObjectsGroup> : public Core::ICommand
{
public:
    explicit TResetCommand(DataModel::IObjectsGroup* group) : m_group(group) {}

    void Execute() override;

private:
    DataModel::IObjectsGroup* m_group;
};

} // namespace Orrin::AppEngine
