// The info of a model action: the name and description of an object info and
// an optional icon, a graphics object the info deletes when it owns it.
// Actions build their info empty and set the texts afterwards.
#pragma once

#include "core/graphics_2d.h"
#include "core/ownership.h"
#include "datamodel/objects/object_info.h"

namespace Orrin::DataModel::Objects {

class IConstActionInfo : public virtual IConstObjectInfo
{
public:
    // Null when the action has no picture.
    virtual const Graphics::I2DGraphics* GetIcon() const = 0;
};

class IActionInfo : public virtual IConstActionInfo, public virtual IObjectInfo
{
public:
    // With owned true the info deletes the icon when it goes or is replaced.
    virtual void SetIcon(const Graphics::I2DGraphics* icon, bool owned) = 0;
};

class CActionInfo : public CObjectInfo, public virtual IActionInfo
{
public:
    explicit CActionInfo(const char* name = nullptr, const char* description = nullptr,
                         const Graphics::I2DGraphics* icon = nullptr, bool iconOwned = false);
    // The icon has one owner: infos are not copied.
    CActionInfo(const CActionInfo&) = delete;
    CActionInfo& operator=(const CActionInfo&) = delete;
    // An owned icon goes first, then the object info part.
    ~CActionInfo() override = default;

    const Graphics::I2DGraphics* GetIcon() const override { return m_icon.Get(); }
    // Deletes the current icon first when owned and not the new one.
    void SetIcon(const Graphics::I2DGraphics* icon, bool owned) override;

private:
    Core::TOwnership<const Graphics::I2DGraphics> m_icon;
};

} // namespace Orrin::DataModel::Objects
