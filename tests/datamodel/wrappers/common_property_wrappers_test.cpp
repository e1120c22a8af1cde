/*
 * Checks two ready-made parameters, one over a reverse flag and one over a refresh period in
 * milliseconds. Their factories fill in name, type, range and a default taken from the target's
 * state at creation. They differ in who announces a change: the reverse parameter hands out the
 * target's event, while the period parameter owns one, since its target has none.
 */
#include "datamodel/wrappers/common_property_wrappers.h"

#include <climits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel {
namespace {

using Testing::CChangeCounter;

class CReversible : public IReverse
{
public:
    void SetReverse(bool reverse) override
    {
        // An unchanged flag raises nothing, so the single notification the test counts is the one
        // for the real change.
        if (reverse == m_reverse)
            return;
        m_reverse = reverse;
        m_changed.Notify();
    }
    bool IsReverse() const override { return m_reverse; }
    Core::IEventProvider& GetReverseChangedEvent() const override { return m_changed; }

private:
    bool m_reverse = false;
    mutable Core::CEventProvider m_changed;
};

class CTimed : public Core::IRefreshTime
{
public:
    void SetRefreshTime(unsigned milliseconds) override { period = milliseconds; }
    unsigned GetRefreshTime() const override { return period; }

    unsigned period = 50;
};

std::string TakeText(char* text)
{
    const std::unique_ptr<char[]> owned(text);
    return text ? text : "<null>";
}

TEST(ReverseParam, AHalfSetsTheFlagAndReadsBackAsOneThroughTheTargetsEvent)
{
    CReversible link;
    // The factory returns a heap object that the caller must delete; the link is declared earlier
    // and so outlives it.
    std::unique_ptr<CReverseParamWrapper> reverse(NewReverseParam(link, "link.reverse"));
    const auto& info = reverse->GetInfo();
    EXPECT_STREQ(info.GetName(), "link.reverse");
    EXPECT_EQ(info.GetType(), Objects::kParamTypeBoolean);
    EXPECT_EQ(info.GetMin(), 0.0);
    EXPECT_EQ(info.GetMax(), 1.0);
    EXPECT_EQ(info.GetDefault(), 0.0);
    EXPECT_EQ(&reverse->GetValueChangedEvent(), &link.GetReverseChangedEvent());

    CChangeCounter changes(reverse->GetValueChangedEvent());
    reverse->SetValue(0.5);
    EXPECT_TRUE(link.IsReverse());
    EXPECT_EQ(reverse->GetValue(), 1.0);
    EXPECT_EQ(changes.count, 1) << "raised once, by the target";
    EXPECT_EQ(TakeText(reverse->GetValueAsText()), "reverse");

    std::unique_ptr<CReverseParamWrapper> again(NewReverseParam(link, "link.reverse"));
    EXPECT_EQ(again->GetInfo().GetDefault(), 1.0) << "the default is the flag at creation";
}

TEST(RefreshTimeParam, WritesTruncateAndANegativePeriodBecomesZero)
{
    CTimed timer;
    std::unique_ptr<CRefreshTimeParamWrapper> period(NewRefreshTimeParam(timer, "anim.refresh_time_ms"));
    const auto& info = period->GetInfo();
    EXPECT_EQ(info.GetType(), Objects::kParamTypeInteger);
    EXPECT_STREQ(info.GetUnit(), "ms");
    EXPECT_EQ(info.GetMin(), 0.0);
    EXPECT_EQ(info.GetMax(), 1000000.0);
    EXPECT_EQ(info.GetDefault(), 50.0);

    CChangeCounter changes(period->GetValueChangedEvent());
    period->SetValue(20.9);
    EXPECT_EQ(timer.period, 20u);
    // Wrapped into a 32-bit unsigned number, -5 would be 4294967291, a period of about 50 days.
    period->SetValue(-5.0);
    EXPECT_EQ(timer.period, 0u) << "not wrapped to a huge period";
    EXPECT_EQ(changes.count, 2) << "the parameter owns its event";

    // 3000000000 fits an unsigned but not an int, so the read stops at 2147483647 instead of
    // turning negative.
    timer.period = 3000000000u;
    EXPECT_EQ(period->GetValue(), static_cast<double>(INT_MAX));

    CRefreshTimeParamWrapper detached(nullptr);
    // With a null target the write has nowhere to go, and the read answers 0.
    detached.SetValue(10.0);
    EXPECT_EQ(detached.GetValue(), 0.0);
}

} // namespace
} // namespace Orrin::DataModel
