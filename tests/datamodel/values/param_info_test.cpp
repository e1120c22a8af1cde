/*
 * Checks the description of a parameter: its texts, type, range, value converter, position mapper
 * and optional metadata factory. The setters keep the built-in linear mapper in step with type and
 * range, and raise one changed event for a real change. Converters and mappers are held either as
 * owned or as lent objects, and counting test doubles show when an owned one is deleted. Copies
 * get a converter, a mapper and metadata of their own, so a later change to a copy leaves its
 * source alone.
 */
#include "datamodel/values/param_info.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/containers/dynamic_vector.h"
#include "core/text/string_functions.h"
#include "datamodel/objects/enum_to_text.h"
#include "tests/datamodel/objects/fake_named_objects_factory.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel::Objects {
namespace {

using Testing::CChangeCounter;
using Testing::ShowValue;

// Records its own destruction, so tests see who deleted what.
class CTrackedValueToText : public IParamValueToText
{
public:
    CTrackedValueToText(const char* text, int* destroyed) : m_text(text), m_destroyed(destroyed) {}
    ~CTrackedValueToText() override { ++*m_destroyed; }
    // Hands out a new array, which the caller has to free, both through the reference and as the
    // result.
    char* ValueToText(char*& text, double) const override { return text = Core::DuplicateString(m_text); }
    bool TextToValue(const char*, double&) const override { return false; }
    // Clones share the counter, so the death of a clone is counted like that of the original.
    IParamValueToText* Clone() const override { return new CTrackedValueToText(m_text, m_destroyed); }

private:
    const char* m_text;
    int* m_destroyed;
};

// Answers with a fixed position whatever the value is, so a result shows which mapper was asked.
// Clones share the destruction counter.
class CTrackedMapper : public IParamPositionMapper
{
public:
    CTrackedMapper(double position, int* destroyed) : m_position(position), m_destroyed(destroyed) {}
    ~CTrackedMapper() override { ++*m_destroyed; }
    double ValueToPosition(double) const override { return m_position; }
    double PositionToValue(double) const override { return -m_position; }
    IParamPositionMapper* Clone() const override { return new CTrackedMapper(m_position, m_destroyed); }

private:
    double m_position;
    int* m_destroyed;
};

std::string ShowInfoValue(const IConstParamInfo& info, double value)
{
    return ShowValue(info.GetValueToText(), value);
}

TEST(ParamInfo, DefaultConverterShowsTheTypesRounding)
{
    // Types 0, 1 and 3 show whole numbers, type 2 shows two decimals, and the unknown type 9 is
    // shown like type 2.
    const struct
    {
        unsigned type;
        double value;
        const char* shown;
    } cases[] = {
        {2, 0.5, "0.50"}, {1, 2.6, "3"}, {0, 0.75, "1"}, {3, 0.25, "0"}, {9, 0.5, "0.50"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShowInfoValue(CParamInfo(c.type), c.value), c.shown) << c.type;

    const CParamInfo defaults;
    EXPECT_EQ(defaults.GetType(), 2u);
    // Texts that were never set read as empty strings, not as null.
    EXPECT_STREQ(defaults.GetUnit(), "");
    EXPECT_STREQ(defaults.GetName(), "");
    EXPECT_EQ(defaults.GetMin(), 0.0);
    EXPECT_EQ(defaults.GetMax(), 0.0);
    EXPECT_EQ(defaults.GetDefault(), 0.0);
    EXPECT_EQ(ShowInfoValue(defaults, 0.5), "0.50");
}

TEST(ParamInfo, LinearMapperFollowsTypeAndRange)
{
    CParamInfo info(0, "Switch", nullptr, nullptr, nullptr, 0.0, 1.0, 0.0);
    // A boolean snaps at the midpoint: the midpoint itself gives the minimum.
    EXPECT_EQ(info.GetPositionMapper().PositionToValue(0.5), 0.0);
    EXPECT_EQ(info.GetPositionMapper().PositionToValue(0.51), 1.0);

    info.SetType(2);
    info.SetMax(10.0);
    // 2.5 / 10. Once the minimum is 5 as well, 7.5 maps to (7.5 - 5) / (10 - 5) = 0.5.
    EXPECT_EQ(info.GetPositionMapper().ValueToPosition(2.5), 0.25);
    info.SetMin(5.0);
    EXPECT_EQ(info.GetPositionMapper().ValueToPosition(7.5), 0.5);
    info.SetType(1);
    EXPECT_EQ(info.GetPositionMapper().PositionToValue(0.25), 6.0); // 6.25 rounded

    // A mapper from outside keeps its own range until the reset.
    int destroyed = 0;
    info.SetPositionMapper(new CTrackedMapper(0.75, &destroyed), true);
    // The foreign mapper does not follow this change, but the info still records it: after the
    // reset 11.0 maps to (11 - 5) / (20 - 5) = 0.4.
    info.SetMax(20.0);
    EXPECT_EQ(info.GetPositionMapper().ValueToPosition(7.5), 0.75);
    info.ResetPositionMapper();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(info.GetPositionMapper().ValueToPosition(11.0), 0.4);
}

TEST(ParamInfo, SettersRaiseTheChangeEventOnlyOnChange)
{
    CParamInfo info(2, "Gain", "dB", nullptr, nullptr, 0.0, 1.0, 0.5);
    CChangeCounter changes(info.GetChangedEvent());

    // A NaN is refused without an event, and so is a value equal to the stored one. The minimum
    // checked below shows that the NaN was not stored.
    info.SetMin(std::nan(""));
    info.SetMax(std::nan(""));
    info.SetDefault(std::nan(""));
    info.SetMin(0.0);
    info.SetMax(1.0);
    info.SetDefault(0.5);
    info.SetType(2);
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(info.GetMin(), 0.0);

    info.SetMin(-1.0);
    info.SetMax(2.0);
    info.SetDefault(0.25);
    info.SetType(1);
    EXPECT_EQ(changes.count, 4);

    // These always raise it.
    info.SetUnit("dB");
    // The info takes over the new converter. Together with the repeated unit and the null mapper
    // this makes three events on top of four.
    info.SetValueToText(new CParamValueToText("%.1f"), true);
    info.SetPositionMapper(nullptr, false);
    EXPECT_EQ(changes.count, 7);
}

TEST(ParamInfo, StoredNaNRangeCanBeRepaired)
{
    // Unlike the setters, the constructor stores a NaN. No number equals a NaN, so each of the
    // setters below sees a change, and the mapper then works on the repaired range: 1 / 4 = 0.25.
    CParamInfo info(2, nullptr, nullptr, nullptr, nullptr, std::nan(""), std::nan(""), std::nan(""));
    CChangeCounter changes(info.GetChangedEvent());
    info.SetMin(0.0);
    info.SetMax(4.0);
    info.SetDefault(1.0);
    EXPECT_EQ(changes.count, 3);
    EXPECT_EQ(info.GetPositionMapper().ValueToPosition(1.0), 0.25);
}

TEST(ParamInfo, HeldObjectsAreDeletedOnlyWhenOwned)
{
    int converters = 0;
    int mappers = 0;
    {
        // Objects given to the constructor belong to the info from then on.
        CParamInfo info(2, "x", nullptr, nullptr, new CTrackedValueToText("a", &converters), 0.0, 1.0, 0.0,
                        new CTrackedMapper(0.5, &mappers));
        EXPECT_EQ(ShowInfoValue(info, 0.0), "a");
        EXPECT_EQ(info.GetPositionMapper().ValueToPosition(0.0), 0.5);

        // Lives on the stack, so it must be passed as not owned: the info would otherwise delete
        // it.
        CTrackedValueToText lent("b", &converters);
        info.SetValueToText(&lent, false);
        EXPECT_EQ(converters, 1); // the owned one went
        info.SetValueToText(&lent, false);
        EXPECT_EQ(converters, 1);

        auto* owned = new CTrackedValueToText("c", &converters);
        info.SetValueToText(owned, true);
        // Deleting the old object before storing the new one would leave a dangling pointer here,
        // since both are the same.
        info.SetValueToText(owned, true); // the same pointer again is kept
        EXPECT_EQ(converters, 1);
        EXPECT_EQ(ShowInfoValue(info, 0.0), "c");

        // Null gives back a converter for the type, never an empty holder.
        info.SetValueToText(nullptr, false);
        // The two deleted so far are "a" and "c". The lent "b" was replaced without being deleted.
        EXPECT_EQ(converters, 2);
        EXPECT_EQ(ShowInfoValue(info, 0.5), "0.50");

        CTrackedMapper lentMapper(0.9, &mappers);
        info.SetPositionMapper(&lentMapper, false);
        EXPECT_EQ(mappers, 1);
        // Null brings back the linear mapper even when passed as owned, and the lent mapper
        // survives being replaced.
        info.SetPositionMapper(nullptr, true);
        EXPECT_EQ(info.GetPositionMapper().ValueToPosition(0.25), 0.25);
        EXPECT_EQ(mappers, 1);
        // The lent objects are destroyed before the info, as they were declared after it. By now
        // the info refers to neither.
        info.SetPositionMapper(new CTrackedMapper(0.1, &mappers), true);
    }
    // The lent ones died with the scope, the owned mapper with the info.
    EXPECT_EQ(converters, 3);
    EXPECT_EQ(mappers, 3);
}

// The source has three labels on 0..2, so value 2 shows "Auto" and value 1 sits at position 0.5.
// The fixture holds a factory with tag 7, to tell its metadata from that of a target.
class ParamInfoCopy : public ::testing::Test
{
protected:
    ParamInfoCopy()
        : source(1, "Mode", "steps", "How it runs", new CEnumToText("Off;On;Auto"), 0.0, 2.0, 1.0, nullptr,
                 &factory)
    {
    }

    // Compares texts, range, conversion and mapping. Metadata is left out, because the two ways of
    // copying treat it differently.
    static void ExpectSameDescription(const IConstParamInfo& copy)
    {
        EXPECT_STREQ(copy.GetName(), "Mode");
        EXPECT_STREQ(copy.GetDescription(), "How it runs");
        EXPECT_STREQ(copy.GetUnit(), "steps");
        EXPECT_EQ(copy.GetType(), 1u);
        EXPECT_EQ(copy.GetMin(), 0.0);
        EXPECT_EQ(copy.GetMax(), 2.0);
        EXPECT_EQ(copy.GetDefault(), 1.0);
        EXPECT_EQ(ShowInfoValue(copy, 2.0), "Auto");
        EXPECT_EQ(copy.GetPositionMapper().ValueToPosition(1.0), 0.5);
    }

    // Members are built in this order: the factory needs the log and the source needs the factory.
    // They are destroyed in reverse, so the source goes first.
    Testing::SFactoryLog log;
    Testing::CFakeNamedObjectsFactory factory{7, {"display_name"}, &log};
    CParamInfo source;
};

TEST_F(ParamInfoCopy, CopyFromCopiesEverythingWithOneEvent)
{
    CParamInfo target(2, "Other", "dB", nullptr, nullptr, -5.0, 5.0, 0.0);
    CChangeCounter changes(target.GetChangedEvent());
    target.CopyFrom(source);
    // Name, unit, type, range and default all differ, yet listeners hear of the copy once, when it
    // is complete.
    EXPECT_EQ(changes.count, 1);
    ExpectSameDescription(target);
    EXPECT_NE(&target.GetValueToText(), &source.GetValueToText());
    auto* metadata = dynamic_cast<const Testing::CFakeNamedObjectsFactory*>(target.GetObjectsFactory());
    ASSERT_NE(metadata, nullptr);
    // The metadata is a clone of the source's factory, not a shared pointer to it.
    EXPECT_NE(metadata, source.GetObjectsFactory());

    // Nothing changed: still one event.
    target.CopyFrom(source);
    EXPECT_EQ(changes.count, 2);

    // Copying from itself keeps everything.
    target.CopyFrom(static_cast<const IConstParamInfo&>(target));
    ExpectSameDescription(target);
}

TEST_F(ParamInfoCopy, CopyFromWithoutMetadataKeepsTheTargetsMetadata)
{
    Testing::CFakeNamedObjectsFactory own{9, {}, &log};
    CParamInfo target(2, "Other", nullptr, nullptr, nullptr, 0.0, 1.0, 0.0, nullptr, &own);
    CChangeCounter changes(target.GetChangedEvent());
    target.CopyFromWithoutMetadata(source);
    EXPECT_EQ(changes.count, 1);
    ExpectSameDescription(target);
    auto* metadata = dynamic_cast<const Testing::CFakeNamedObjectsFactory*>(target.GetObjectsFactory());
    ASSERT_NE(metadata, nullptr);
    // The source's factory has tag 7, so 9 shows that the target kept its own.
    EXPECT_EQ(metadata->GetTag(), 9);
}

TEST_F(ParamInfoCopy, CopiesMapThroughTheirOwnLinearMapper)
{
    // The four ways to copy are the copy constructor, construction from the interface, assignment,
    // and the copy a vector makes when it stores an element.
    const CParamInfo copied(source);
    const CParamInfo fromInterface(static_cast<const IConstParamInfo&>(source));
    CParamInfo assigned;
    assigned = source;
    Core::TDynamicVector<CParamInfo> infos;
    infos.Add(source);

    for (const CParamInfo* copy : std::initializer_list<const CParamInfo*>{&copied, &fromInterface, &assigned, &infos[0]})
    {
        ExpectSameDescription(*copy);
        EXPECT_NE(&copy->GetPositionMapper(), &source.GetPositionMapper());
    }
    // ... and it keeps following their range.
    assigned.SetMax(4.0);
    // 1 / 4 for the copy with its new maximum, still 1 / 2 for the source. A shared mapper would
    // have moved both.
    EXPECT_EQ(assigned.GetPositionMapper().ValueToPosition(1.0), 0.25);
    EXPECT_EQ(source.GetPositionMapper().ValueToPosition(1.0), 0.5);
}

TEST_F(ParamInfoCopy, ForeignMappersAreCloned)
{
    int destroyed = 0;
    source.SetPositionMapper(new CTrackedMapper(0.3, &destroyed), true);
    {
        CParamInfo copy(source);
        // A foreign mapper is cloned instead of being replaced by a linear one, so the copy goes
        // on answering 0.3 even after its range changes.
        EXPECT_EQ(copy.GetPositionMapper().ValueToPosition(1.0), 0.3);
        EXPECT_NE(&copy.GetPositionMapper(), &source.GetPositionMapper());
        copy.SetMax(10.0);
        EXPECT_EQ(copy.GetPositionMapper().ValueToPosition(1.0), 0.3);
        copy.ResetPositionMapper();
        // The reset deletes the copy's clone. The source's mapper is still alive, and the copy now
        // maps 1 / 10 = 0.1.
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(copy.GetPositionMapper().ValueToPosition(1.0), 0.1);
    }
    // The end of the copy adds nothing, since its tracked mapper was already gone.
    EXPECT_EQ(destroyed, 1);
    source.ResetPositionMapper();
    EXPECT_EQ(destroyed, 2);
}

} // namespace
} // namespace Orrin::DataModel::Objects
