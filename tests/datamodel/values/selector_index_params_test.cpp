/*
 * Checks how connect commands, each given an identifier, fill a selector, and how the index and
 * validity properties built over that selector behave. The fixture registers two read-only
 * parameters and one string, Link runs a command per identifier, and the tests then read the
 * selector directly or through its properties. The properties keep no index of their own: what
 * they show is the selector's state, so a change made on either side is seen on the other. Failed
 * links are judged by the messages left in the fixture's log.
 */
#include "datamodel/values/selector_index_params.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_string.h"
#include "datamodel/values/selector_connect_commands.h"
#include "tests/datamodel/values/change_counter.h"
#include "tests/datamodel/wrappers/lookup_test_support.h"

namespace Orrin::DataModel {
namespace {

using Objects::CCaptureParam;
using Testing::CChangeCounter;

// A CONST_PARAM_SELECTOR over "a;missing;title;c" with weak links: the element
// queues one command per identifier, in list order, and publishes its index
// properties.
class SelectorElementTest : public ::testing::Test
{
protected:
    SelectorElementTest()
    {
        // The way of registering decides what a link finds later: a and c are known as read-only
        // parameters, while title exists but is no parameter, which gives the wrong-type case.
        fixture.AddConstParam("a", a);
        fixture.AddConstParam("c", c);
        fixture.AddString("title", title);
        // The maximum is raised before the values are set, so that 3.0 lies within the range.
        a.GetWritableInfo().SetMax(10.0);
        c.GetWritableInfo().SetMax(10.0);
        a.SetValue(1.0);
        c.SetValue(3.0);
    }

    // Runs the queued commands as the model's link step does: all of them,
    // in order, the results combined.
    bool Link(const std::vector<const char*>& identifiers, bool required)
    {
        bool linked = true;
        for (const char* identifier : identifiers)
        {
            // The factory returns a raw pointer that the caller owns. The command can go at the
            // end of each pass, since the link it made stays in the selector.
            std::unique_ptr<Core::TIReturnCommand<bool>> command(
                NewSelectorConnectCommand(&fixture.objects, &selector, identifier, required));
            // Execute stands on the left so that each command runs even after one has failed. With
            // the operands swapped, && would skip the rest and their messages would be missing.
            linked = command->Execute() && linked;
        }
        return linked;
    }

    // Destruction runs in reverse order: the selector goes before the parameters it is linked to,
    // and those before the fixture they are registered with.
    Testing::CLookupFixture fixture;
    CCaptureParam a, c;
    Objects::CCaptureString title;
    CConstParamSelector selector;
};

TEST_F(SelectorElementTest, WeakLinksSkipMissingAndMistypedObjectsSilently)
{
    const std::vector<const char*> identifiers{"a", "missing", "title", "c"};
    EXPECT_TRUE(Link(identifiers, false));
    EXPECT_TRUE(fixture.log.messages.empty());
    ASSERT_EQ(selector.GetTargetCount(), 2);
    // Only a and c became targets, at 0 and 1, so index 1 reads c although it stands fourth in the
    // list.
    selector.SetSelectedIndex(1);
    EXPECT_EQ(selector.GetValue(), 3.0) << "later targets move down one index";

    std::unique_ptr<TSelectedIndexParam<CConstParamSelector>> index(
        NewSelectedIndexParam(selector, "sel.selected_index", static_cast<int>(identifiers.size())));
    // Four identifiers give 4 - 1 = 3, though only indices 0 and 1 have a target. The lower end is
    // -1, no selection.
    EXPECT_EQ(index->GetInfo().GetMax(), 3.0) << "every listed identifier counts, found or not";
    EXPECT_EQ(index->GetInfo().GetMin(), -1.0);
    EXPECT_EQ(index->GetInfo().GetType(), Objects::kParamTypeInteger);
    EXPECT_STREQ(index->GetInfo().GetName(), "sel.selected_index");
}

TEST_F(SelectorElementTest, RequiredLinksReportWhatTheyMiss)
{
    EXPECT_FALSE(Link({"a", "missing", "title"}, true));
    EXPECT_EQ(fixture.log.messages,
              (std::vector<std::string>{"missing: Unknown identifier (object does not exist).",
                                        "title: Unknown read only parameter identifier (wrong object type)."}));
    // The failures undo nothing: a was linked first and stays.
    EXPECT_EQ(selector.GetTargetCount(), 1);
}

TEST_F(SelectorElementTest, TheIndexPropertyTruncatesWritesAndTheValidityFollowsItsWrites)
{
    // With missing in last place, a is 0, c is 1, and index 2 is in range but has no target.
    Link({"a", "c", "missing"}, false);
    std::unique_ptr<TSelectedIndexParam<CConstParamSelector>> index(
        NewSelectedIndexParam(selector, "sel.selected_index", 3));
    // Declared after the index it is given, so it is destroyed before it.
    std::unique_ptr<TIsTargetValidParam<CConstParamSelector>> valid(
        NewIsTargetValidParam(selector, "sel.is_target_valid", index.get()));
    EXPECT_EQ(index->GetInfo().GetMax(), 2.0);
    EXPECT_EQ(index->GetInfo().GetDefault(), 0.0);
    EXPECT_EQ(index->GetValue(), -1.0) << "the info's default is not applied";
    EXPECT_EQ(valid->GetValue(), 0.0);
    EXPECT_EQ(valid->GetInfo().GetType(), Objects::kParamTypeBoolean);
    EXPECT_EQ(valid->GetInfo().GetMax(), 1.0);

    CChangeCounter validChanges(valid->GetValueChangedEvent());
    index->SetValue(1.9);
    EXPECT_EQ(selector.GetSelectedIndex(), 1);
    EXPECT_EQ(valid->GetValue(), 1.0);
    // Truncation goes toward zero, so -0.5 selects target 0; rounding down would give -1 and no
    // target.
    index->SetValue(-0.5);
    EXPECT_EQ(selector.GetSelectedIndex(), 0);
    index->SetValue(0.0);
    EXPECT_EQ(validChanges.count, 3) << "raised by every write of the index, changed or not";
    index->SetValue(1.0);
    index->SetValue(std::nan(""));
    EXPECT_EQ(selector.GetSelectedIndex(), 1) << "a NaN names no target and changes nothing";
    EXPECT_EQ(validChanges.count, 4);
    index->SetValue(0.0);

    // This goes past the index property, so validity is read correctly afterwards but nobody is
    // told.
    selector.SetSelectedIndex(2);
    EXPECT_EQ(validChanges.count, 5) << "not when the index changes another way";
    EXPECT_EQ(valid->GetValue(), 0.0) << "nothing at index 2";
    EXPECT_EQ(index->GetValue(), 2.0);

    index->BeginCapture();
    EXPECT_TRUE(valid->IsCapturing()) << "the gesture state is that of the index";
    index->EndCapture();

    // Without an index property, validity still comes from the selector; only the source of its
    // notifications is gone.
    std::unique_ptr<TIsTargetValidParam<CConstParamSelector>> alone(
        NewIsTargetValidParam(selector, "sel.is_target_valid", nullptr));
    CChangeCounter aloneChanges(alone->GetValueChangedEvent());
    index->SetValue(1.0);
    EXPECT_EQ(aloneChanges.count, 0) << "its own event, which nothing raises";
    EXPECT_EQ(alone->GetValue(), 1.0);
}

TEST_F(SelectorElementTest, AWritableSelectorLinksWritableTargets)
{
    CCaptureParam gain;
    fixture.AddParam("gain", gain);
    CParamSelector writable;
    std::unique_ptr<Core::TIReturnCommand<bool>> found(
        NewSelectorConnectCommand(&fixture.objects, &writable, "gain", true));
    // The object a exists, but was registered as read only, so a writable selector has to refuse
    // it.
    std::unique_ptr<Core::TIReturnCommand<bool>> readOnly(
        NewSelectorConnectCommand(&fixture.objects, &writable, "a", true));
    EXPECT_TRUE(found->Execute());
    EXPECT_FALSE(readOnly->Execute());
    EXPECT_EQ(fixture.log.messages,
              std::vector<std::string>{"a: Unknown parameter identifier (wrong object type)."});

    // The range covers both identifiers tried, yet only index 0 has a target because the link to a
    // failed.
    std::unique_ptr<TSelectedIndexParam<CParamSelector>> index(NewSelectedIndexParam(writable, "w.selected_index", 2));
    index->SetValue(0.0);
    writable.SetValue(0.0);
    EXPECT_EQ(writable.GetTargetCount(), 1);
    EXPECT_TRUE(writable.IsTargetValid());
}

} // namespace
} // namespace Orrin::DataModel
