// How a child sits inside its group: alignment, an explicit position,
// a size relative to the group and a share of the free space (flex). The
// group listens to the changed event and lays itself out again.
#pragma once

#include "core/align.h"
#include "core/events/event_provider.h"
#include "core/geometry.h"

namespace Orrin::Layout {

class ILayoutOptions
{
public:
    virtual void SetVAlign(int align) = 0;
    virtual void SetHAlign(int align) = 0;
    virtual void SetHPosition(int position) = 0;
    virtual void SetVPosition(int position) = 0;
    // Negative relative sizes mean none.
    virtual void SetRelativeWidth(float relative) = 0;
    virtual void SetRelativeHeight(float relative) = 0;
    virtual void SetFlex(float flex) = 0;
    virtual int GetVAlign() const = 0;
    virtual int GetHAlign() const = 0;
    virtual int GetHPosition() const = 0;
    virtual int GetVPosition() const = 0;
    virtual float GetRelativeWidth() const = 0;
    virtual float GetRelativeHeight() const = 0;
    virtual float GetFlex() const = 0;
    virtual Core::IEventProvider& GetChangedEventProvider() = 0;
    virtual ~ILayoutOptions() = default;
};

class CLayoutOptions : public ILayoutOptions
{
public:
    CLayoutOptions() = default;
    // Copies the values; listeners stay with the original.
    CLayoutOptions(const CLayoutOptions& other);
    CLayoutOptions& operator=(const CLayoutOptions& other);

    void SetVAlign(int align) override;
    void SetHAlign(int align) override;
    // The first call marks the position as set and is always announced, so
    // that a group learns the child now has a position even at 0.
    void SetHPosition(int position) override;
    void SetVPosition(int position) override;
    void SetRelativeWidth(float relative) override;
    void SetRelativeHeight(float relative) override;
    void SetFlex(float flex) override;
    int GetVAlign() const override { return m_vAlign; }
    int GetHAlign() const override { return m_hAlign; }
    int GetHPosition() const override { return m_position.x; }
    int GetVPosition() const override { return m_position.y; }
    float GetRelativeWidth() const override { return float(m_relativeWidth); }
    float GetRelativeHeight() const override { return float(m_relativeHeight); }
    float GetFlex() const override { return float(m_flex); }
    Core::IEventProvider& GetChangedEventProvider() override { return m_changedEvent; }

    bool IsHPositionSet() const { return m_hPositionSet; }
    bool IsVPositionSet() const { return m_vPositionSet; }

private:
    void CopyValues(const CLayoutOptions& other);

    int m_hAlign = Core::Align::kHCenter;
    int m_vAlign = Core::Align::kVCenter;
    Core::C2DPoint m_position;
    bool m_hPositionSet = false;
    bool m_vPositionSet = false;
    double m_relativeWidth = -1.0;
    double m_relativeHeight = -1.0;
    double m_flex = 0.0;
    Core::CEventProvider m_changedEvent;
};

} // namespace Orrin::Layout
