// COLLECTION and FOREACH in skins: one copy of the content per item at the
// element's place in its row, growing and shrinking without rebuilding the
// items that stay, the items' objects in the skin's model, an item's errors
// shown to the user, and the elements' own failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/containers/iterators.h"
#include "core/system/work_batch.h"
#include "datamodel/values/collection.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "datamodel/wrappers/skin_model.h"
#include "gui/layout/group_layout_cell.h"
#include "gui/text_light_widget.h"
#include "platform/cocoa/driver.h"
#include "platform/corefoundation/cf_run_loop.h"
#include "skin/model_state.h"
#include "skin/skin_load_budget.h"
#include "skin_ui/gui_skin_data.h"
#include "skin_ui/gui_sub_skin_light_widget.h"
#include "tests/skin/skin_parser_test_support.h"
#include "tests/support/allocation_counter.h"
#include "tests/skin_ui/open_skin_test_support.h"
#include "tests/skin_ui/skin_ui_test_support.h"
#include "tests/skin_ui/widget_element_test_support.h"

namespace Orrin::AppEngine {
namespace {

using GUI::LightWidgets::CTextLightWidget;

void CollectTexts(GUI::ILightWidget* widget, std::vector<CTextLightWidget*>& found)
{
    if (widget == nullptr)
        return;
    if (auto* text = dynamic_cast<CTextLightWidget*>(widget))
        found.push_back(text);
    std::unique_ptr<Containers::I2WaysIterator<GUI::ILightWidget>> children(widget->CreateChildrenIterator());
    for (children->First(); !children->IsEnd(); children->Next())
        CollectTexts(&children->GetItem(), found);
}

// A host's listener that acts once, the first time it is told.
using CListener = Testing::CRunOnce;

class CollectionElementTest : public Testing::SkinWidgetTest
{
protected:
    bool Load(const std::string& body)
    {
        widget->UnloadSkin();
        const std::string path = Write("skin.xml", "<SKIN width='300' height='100'>" + body + "</SKIN>");
        return widget->LoadSkinFile(path.c_str(), 1.0);
    }
    // The texts shown, by their value, in the order of their x or y
    // positions.
    std::vector<std::string> TextsInOrder(bool vertical)
    {
        std::vector<CTextLightWidget*> texts;
        CollectTexts(widget->GetRootLightWidget(), texts);
        std::sort(texts.begin(), texts.end(), [vertical](CTextLightWidget* a, CTextLightWidget* b) {
            return vertical ? a->GetPosition().y < b->GetPosition().y : a->GetPosition().x < b->GetPosition().x;
        });
        std::vector<std::string> values;
        for (CTextLightWidget* text : texts)
            values.emplace_back(text->text.GetValue());
        return values;
    }
    std::vector<std::string> TextsFromLeft() { return TextsInOrder(false); }
    // The texts shown, by their value, a row of them for each height; those
    // `left` says were left out of the layout are not counted.
    std::vector<std::vector<std::string>> Rows(const std::function<bool(const std::string&)>& left = nullptr)
    {
        std::vector<CTextLightWidget*> texts;
        CollectTexts(widget->GetRootLightWidget(), texts);
        if (left)
            texts.erase(std::remove_if(texts.begin(), texts.end(),
                                       [&](CTextLightWidget* t) { return left(t->text.GetValue()); }),
                        texts.end());
        // Texts in one place (left out of the layout) by value.
        std::sort(texts.begin(), texts.end(), [](CTextLightWidget* a, CTextLightWidget* b) {
            return std::make_tuple(a->GetPosition().y, a->GetPosition().x, std::string(a->text.GetValue())) <
                   std::make_tuple(b->GetPosition().y, b->GetPosition().x, std::string(b->text.GetValue()));
        });
        std::vector<std::vector<std::string>> found;
        for (size_t i = 0; i < texts.size(); ++i)
        {
            if (i == 0 || texts[i]->GetPosition().y != texts[i - 1]->GetPosition().y)
                found.emplace_back();
            found.back().emplace_back(texts[i]->text.GetValue());
        }
        return found;
    }
    size_t TextCount()
    {
        std::vector<CTextLightWidget*> texts;
        CollectTexts(widget->GetRootLightWidget(), texts);
        return texts.size();
    }
    CTextLightWidget* Text(const std::string& value)
    {
        std::vector<CTextLightWidget*> texts;
        CollectTexts(widget->GetRootLightWidget(), texts);
        for (CTextLightWidget* text : texts)
            if (value == text->text.GetValue())
                return text;
        return nullptr;
    }
    DataModel::ICollection* Collection(const char* id)
    {
        Runtime::IDynamicObject* object = widget->GetSkinData().GetSkinModel().GetAllObjects()->FindObject(id);
        return object != nullptr ? static_cast<DataModel::ICollection*>(
                                       object->GetMember(Runtime::GetInterfaceGUID<DataModel::ICollection>()))
                                 : nullptr;
    }
    bool Has(const char* id)
    {
        return widget->GetSkinData().GetSkinModel().GetAllObjects()->FindObject(id) != nullptr;
    }
    // Sets C's count to `count` in one batch after a growth that spent the
    // batch's budget: the slots past what still fitted stay empty.
    void SetAfterSpendingTheBudget(int count)
    {
        const Core::CWorkBatch batch;
        Collection("C")->SetCount(4000);
        Collection("C")->SetCount(0);
        Collection("C")->SetCount(count);
    }
    // Loads collection C, then `more` in its row, and a script run of
    // `changes` count changes between `low` and 4,000 that setting `go`
    // starts; returns `go`, null when the load failed.
    DataModel::ICaptureParam* LoadScriptRun(const std::string& more, int changes, int low = 0)
    {
        const std::string body =
            "<ROW><COLLECTION id='C' count='0' max_count='65536'><TEXT value='i' width='1' height='1'/></COLLECTION>" +
            more +
            "</ROW><PARAM id='go' max='1'/><SCRIPT requires='C.count;go' script='int unused;'/>"
            "<ACTION_TRIGGER event_id='go.value_changed' script='for (int i = 0; i &lt; " +
            std::to_string(changes) + "; i++) { C.count = " + std::to_string(low) + " + (i % 2) * " +
            std::to_string(4000 - low) + "; }'/>";
        EXPECT_TRUE(Load(body)) << ::testing::PrintToString(Messages());
        Boxes();
        return FindTypedObject<DataModel::ICaptureParam>(*widget->GetSkinData().GetSkinModel().GetAllObjects(),
                                                         "go", false);
    }
    // The change left one message box, which says that `construct` passed
    // the elements allowance.
    void ExpectOneRefusal(const char* construct)
    {
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(
            boxes[0].text.find(CSkinLoadBudget::RefusalMessage(CSkinLoadBudget::EKind::kElementsPlayed, construct)),
            std::string::npos)
            << boxes[0].text;
    }
};

// A hang guard, not a speed goal: under the address sanitizer, with the
// other tests running beside them, the largest builds here take minutes.
constexpr unsigned kHangGuardSeconds = 300;

// A row holding collection C of one text an item, none at first, and eight
// FOREACHs over it, of one text an item.
std::string CollectionFollowedByEightFOREACHs()
{
    std::string body = "<ROW><COLLECTION id='C' count='0' max_count='65536'><TEXT value='i' width='1' height='1'/>"
                       "</COLLECTION>";
    for (int i = 0; i < 8; ++i)
        body += "<FOREACH id='E" + std::to_string(i) +
                "' collection_id='C'><TEXT value='e' width='1' height='1'/></FOREACH>";
    return body + "</ROW>";
}

// A row holding collection C of one text an item, none at first.
constexpr const char* kPlainCollection =
    "<ROW><COLLECTION id='C' count='0' max_count='65536'><TEXT value='i' width='1' height='1'/></COLLECTION></ROW>";

constexpr const char* kRow = "<ROW><TEXT value='A' width='10' height='10'/>"
                             "<COLLECTION id='C' count='3'><TEXT value='item $item_index$' width='10' height='10'/>"
                             "<PARAM id='$item_id$.gain'/><PARAM_TEXT param_id='$item_id$.gain'/></COLLECTION>"
                             "<TEXT value='Z' width='10' height='10'/></ROW>";

TEST_F(CollectionElementTest, ItemsAreLaidOutSideBySideWhereTheElementStands)
{
    ASSERT_TRUE(Load(kRow)) << ::testing::PrintToString(Messages());
    EXPECT_EQ(TextsFromLeft(), (std::vector<std::string>{"A", "item 0", "item 1", "item 2", "Z"}));
    EXPECT_TRUE(Has("C[0].gain"));
    EXPECT_TRUE(Has("C[2].gain"));
    // One item's width apart: a text and its parameter's text.
    const int step = Text("item 1")->GetPosition().x - Text("item 0")->GetPosition().x;
    EXPECT_GT(step, 10);
    EXPECT_EQ(Text("item 2")->GetPosition().x - Text("item 1")->GetPosition().x, step);
    EXPECT_EQ(Text("Z")->GetPosition().x - Text("item 2")->GetPosition().x, step);
}

TEST_F(CollectionElementTest, GrowingBuildsOnlyTheNewItemAndShrinkingRemovesTheLast)
{
    ASSERT_TRUE(Load(std::string(kRow).replace(std::string(kRow).find("count='3'"), 9, "count='2'")))
        << ::testing::PrintToString(Messages());
    EXPECT_EQ(TextsFromLeft(), (std::vector<std::string>{"A", "item 0", "item 1", "Z"}));
    CTextLightWidget* first = Text("item 0");
    CTextLightWidget* second = Text("item 1");
    const int zBefore = Text("Z")->GetPosition().x;
    DataModel::ICollection* collection = Collection("C");
    ASSERT_NE(collection, nullptr);

    collection->SetCount(3);
    EXPECT_EQ(TextsFromLeft(), (std::vector<std::string>{"A", "item 0", "item 1", "item 2", "Z"}));
    EXPECT_EQ(Text("item 0"), first);
    EXPECT_EQ(Text("item 1"), second);
    // Laid out again: the new copy pushed the next cell along.
    const int step = Text("item 1")->GetPosition().x - Text("item 0")->GetPosition().x;
    EXPECT_EQ(Text("item 2")->GetPosition().x - Text("item 1")->GetPosition().x, step);
    EXPECT_EQ(Text("Z")->GetPosition().x - Text("item 2")->GetPosition().x, step);
    EXPECT_TRUE(Has("C[2].gain"));

    collection->SetCount(2);
    EXPECT_EQ(TextsFromLeft(), (std::vector<std::string>{"A", "item 0", "item 1", "Z"}));
    EXPECT_FALSE(Has("C[2].gain"));
    EXPECT_TRUE(Has("C[1].gain"));
    EXPECT_EQ(Text("Z")->GetPosition().x, zBefore);
    EXPECT_TRUE(Boxes().empty());
}

// An item goes where the items before it end, whatever came or went since:
// the place was kept as the cell it follows, and once a nested collection or
// the collection before had taken that cell away, the item went to the end
// of the row (after Z). Right in a table, where the items are rows, empty
// collections side by side all followed the same row: the one grown second
// came first.
TEST_F(CollectionElementTest, ItemsGoWhereTheItemsBeforeThemEndAfterCellsBeforeThemWent)
{
    enum EPlace
    {
        kRow,
        kTableRows,
        kTableCells
    };
    for (const EPlace place : {kRow, kTableRows, kTableCells})
    {
        SCOPED_TRACE(place);
        const bool table = place == kTableRows;
        // A text as an item's content: as rows of a table, in a row of its
        // own.
        const auto text = [table](const std::string& value) {
            return std::string(table ? "<TABLE_ROW/>" : "") + "<TEXT value='" + value + "' width='10' height='10'/>";
        };
        const std::string body =
            text("A") + "<COLLECTION id='C' count='0'>" + text("c$item_index$") +
            "<COLLECTION id='$item_id$.N' count='0'>" + text("n$item_index$") + "</COLLECTION></COLLECTION>" +
            "<COLLECTION id='P' count='0'>" + text("p$item_index$") + "</COLLECTION>" +
            "<COLLECTION id='Q' count='0'>" + text("q$item_index$") + "</COLLECTION>" + text("Z");
        widget = std::make_unique<CGUISkinWidget>();
        ASSERT_TRUE(Load(place == kRow ? "<ROW>" + body + "</ROW>"
                                       : "<TABLE>" + std::string(table ? "" : "<TABLE_ROW/>") + body + "</TABLE>"))
            << ::testing::PrintToString(Messages());
        const auto shown = [&] { return TextsInOrder(table); };
        // The texts the counts show, in order.
        const auto expected = [&] {
            std::vector<std::string> texts{"A"};
            for (int i = 0; i < Collection("C")->GetCount(); ++i)
            {
                texts.push_back("c" + std::to_string(i));
                const std::string nested = "C[" + std::to_string(i) + "].N";
                // The outer item's index: its content was expanded as it played.
                for (int j = 0; j < Collection(nested.c_str())->GetCount(); ++j)
                    texts.push_back("n" + std::to_string(i));
            }
            for (const char* id : {"P", "Q"})
                for (int j = 0; j < Collection(id)->GetCount(); ++j)
                    texts.push_back(std::string(1, static_cast<char>(id[0] + 'p' - 'P')) + std::to_string(j));
            texts.emplace_back("Z");
            return texts;
        };
        // The cases found: the last item's nested collection shrinks, then the
        // collection grows; the collection before an empty one shrinks, then
        // the empty one grows; empty ones grow in turn.
        Collection("C")->SetCount(1);
        Collection("C[0].N")->SetCount(1);
        Collection("C[0].N")->SetCount(0);
        Collection("C")->SetCount(2);
        EXPECT_EQ(shown(), expected());
        Collection("P")->SetCount(1);
        Collection("P")->SetCount(0);
        Collection("Q")->SetCount(1);
        EXPECT_EQ(shown(), expected());
        Collection("P")->SetCount(1);
        EXPECT_EQ(shown(), expected());
        // And every order of such changes.
        uint32_t seed = 12345;
        const auto next = [&seed](uint32_t bound) {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) % bound;
        };
        for (int step = 0; step < 2000; ++step)
        {
            const int count = static_cast<int>(next(4));
            switch (next(4))
            {
            case 0: Collection("C")->SetCount(count); break;
            case 1: Collection("P")->SetCount(count); break;
            case 2: Collection("Q")->SetCount(count); break;
            default:
                if (Collection("C")->GetCount() != 0)
                {
                    const std::string nested =
                        "C[" + std::to_string(next(static_cast<uint32_t>(Collection("C")->GetCount()))) + "].N";
                    Collection(nested.c_str())->SetCount(count);
                }
            }
            ASSERT_EQ(shown(), expected()) << "step " << step;
        }
        EXPECT_TRUE(Boxes().empty());
    }
}

TEST_F(CollectionElementTest, AnItemWithAnErrorIsCountedAndItsMessagesShownOnce)
{
    // The loader alone: the skin stays built although its load failed.
    EXPECT_FALSE(FactoryLoad(Write("skin.xml", "<SKIN width='300' height='100'><COLLECTION id='C' count='1'>"
                                               "<PARAM_TEXT param_id='nothing'/></COLLECTION></SKIN>")));
    Boxes();
    DataModel::ICollection* collection = Collection("C");
    ASSERT_NE(collection, nullptr);
    // The failed load set no count: both items are built now, their
    // messages in one box (a box each made a change of 4,000 failing items
    // 4,000 boxes).
    collection->SetCount(2);
    const auto both = Boxes();
    ASSERT_EQ(both.size(), 1u);
    const std::string unknown = "nothing: Unknown identifier (object does not exist).";
    EXPECT_NE(both[0].text.find(unknown), both[0].text.rfind(unknown)) << both[0].text;
    collection->SetCount(3);
    EXPECT_EQ(collection->GetCount(), 3);
    EXPECT_NE(collection->GetItem(2), nullptr);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "OUIML Loading Error");
    EXPECT_NE(boxes[0].text.find("nothing: Unknown identifier (object does not exist)."), std::string::npos)
        << boxes[0].text;
}

// What one change sets off says its items' messages in one box: the
// collections nested in failing items and the FOREACHs that follow showed a
// box each.
TEST_F(CollectionElementTest, TheMessagesOfOneChangeShareOneBox)
{
    const std::string failing = "<PARAM_TEXT param_id='nothing' width='1' height='1'/>";
    const std::string bodies[] = {
        "<ROW><COLLECTION id='C' count='0'><COLLECTION id='$item_id$.N' count='1'>" + failing +
            "</COLLECTION></COLLECTION></ROW>",
        "<ROW><COLLECTION id='C' count='0'>" + failing + "</COLLECTION><FOREACH id='E' collection_id='C'>" +
            failing + "</FOREACH></ROW>",
        "<ROW><COLLECTION id='C' count='0'><TEXT value='i' width='1' height='1'/></COLLECTION>"
        "<FOREACH id='E' collection_id='C'><COLLECTION id='$item_id$.N' count='2'>" +
            failing + "</COLLECTION></FOREACH></ROW>",
    };
    for (const std::string& body : bodies)
    {
        SCOPED_TRACE(body);
        // The loader alone: the load fails already, on the items' prototypes.
        widget = std::make_unique<CGUISkinWidget>();
        FactoryLoad(Write("skin.xml", "<SKIN width='300' height='100'>" + body + "</SKIN>"));
        Boxes();
        ASSERT_NE(Collection("C"), nullptr);
        Collection("C")->SetCount(3);
        const auto boxes = Boxes();
        EXPECT_EQ(boxes.size(), 1u);
        if (boxes.empty())
            continue;
        const std::string unknown = "nothing: Unknown identifier (object does not exist).";
        EXPECT_NE(boxes[0].text.find(unknown), boxes[0].text.rfind(unknown)) << boxes[0].text;
    }
}

// So do the messages of one script run's changes: a run of 100,000 changes
// of a failing item showed 4,001 boxes.
TEST_F(CollectionElementTest, TheMessagesOfAScriptRunShareOneBox)
{
    const std::string failing = "<PARAM_TEXT param_id='nothing' width='1' height='1'/>";
    const std::string unknown = "nothing: Unknown identifier (object does not exist).";
    widget = std::make_unique<CGUISkinWidget>();
    FactoryLoad(Write("skin.xml",
                      "<SKIN width='300' height='100'><ROW><COLLECTION id='C' count='0' max_count='65536'>" +
                          failing +
                          "</COLLECTION></ROW><PARAM id='go' max='1'/><SCRIPT requires='C.count;go' "
                          "script='int unused;'/><ACTION_TRIGGER event_id='go.value_changed' script='for (int i = 0; "
                          "i &lt; 200; i++) { C.count = 0; C.count = 1; }'/></SKIN>"));
    Boxes();
    auto* go = FindTypedObject<DataModel::ICaptureParam>(*widget->GetSkinData().GetSkinModel().GetAllObjects(), "go",
                                                         false);
    ASSERT_NE(go, nullptr);
    go->SetValue(1);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(unknown), boxes[0].text.rfind(unknown)) << boxes[0].text;
}

// The messages of failing items inside the sub-skins that a change's items
// load are the change's too: they went to the skin's log, missed the box
// and made the next load of the same skin fail.
TEST_F(CollectionElementTest, TheMessagesOfItemsInsideSubSkinsAreTheChanges)
{
    // The outer item's index is played into the inner skin: the first item
    // (and the prototype) finds its parameter, the others fail.
    const std::string inner =
        "&lt;SKIN&gt;&lt;PARAM id=&quot;nothing0&quot;/&gt;&lt;ROW&gt;&lt;COLLECTION id=&quot;K&quot; "
        "count=&quot;2&quot;&gt;&lt;PARAM_TEXT param_id=&quot;nothing$item_index$&quot; width=&quot;1&quot; "
        "height=&quot;1&quot;/&gt;&lt;/COLLECTION&gt;&lt;/ROW&gt;&lt;/SKIN&gt;";
    const std::string body = "<ROW><COLLECTION id='O' count='0' max_count='100'><OUIML_WIDGET width='30' "
                             "height='10' innerOUIML='" + inner + "'/></COLLECTION></ROW>";
    ASSERT_TRUE(Load(body)) << ::testing::PrintToString(Messages());
    Boxes();
    Collection("O")->SetCount(3);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("nothing2: Unknown identifier (object does not exist)."), std::string::npos)
        << boxes[0].text;
    EXPECT_TRUE(Load(body)) << ::testing::PrintToString(Messages());
    EXPECT_TRUE(Boxes().empty());
}

// The messages of the items a load builds are the load's: each collection
// showed a box of its own before the load's.
TEST_F(CollectionElementTest, TheMessagesOfItemsBuiltByALoadAreInTheLoadsBox)
{
    std::string body = "<PARAM id='nothing0'/><ROW>";
    for (const char* id : {"A", "B", "C"})
        body += std::string("<COLLECTION id='") + id +
                "' count='2'><PARAM_TEXT param_id='nothing$item_index$' width='1' height='1'/></COLLECTION>";
    body += "</ROW><PARAM_TEXT param_id='missing' width='1' height='1'/>";
    EXPECT_FALSE(Load(body));
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    const std::string unknown = "nothing1: Unknown identifier (object does not exist).";
    EXPECT_EQ(Testing::Occurrences(boxes[0].text, unknown), 3u) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("missing: Unknown identifier"), std::string::npos) << boxes[0].text;
    // A load that fails on its items alone still loads.
    widget = std::make_unique<CGUISkinWidget>();
    body.erase(body.find("<PARAM_TEXT param_id='missing'"));
    EXPECT_TRUE(Load(body)) << ::testing::PrintToString(Messages());
    const auto alone = Boxes();
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_NE(alone[0].text.find(unknown), std::string::npos) << alone[0].text;
}

TEST_F(CollectionElementTest, ForeachFollowsItsCollection)
{
    ASSERT_TRUE(Load("<COLLECTION id='C' count='2'/><ROW><FOREACH collection_id='C'>"
                     "<TEXT value='copy $item_index$' width='10' height='10'/></FOREACH></ROW>"))
        << ::testing::PrintToString(Messages());
    EXPECT_EQ(TextsFromLeft(), (std::vector<std::string>{"copy 0", "copy 1"}));
    Collection("C")->SetCount(3);
    EXPECT_EQ(TextsFromLeft(), (std::vector<std::string>{"copy 0", "copy 1", "copy 2"}));
}

TEST_F(CollectionElementTest, AnElementWithoutItsIdentifierFails)
{
    const struct
    {
        const char* body;
        const char* message;
    } cases[] = {
        {"<COLLECTION><TEXT value='x'/></COLLECTION>", "Cannot create collection, id field is empty."},
        {"<COLLECTION id=''/>", "Cannot create collection, id field is empty."},
        {"<FOREACH><TEXT value='x'/></FOREACH>", "Cannot create \"foreach\" collection, collection_id field is empty."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_FALSE(Load(c.body));
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find(std::string("error: ") + c.message), std::string::npos) << boxes[0].text;
    }
}

// Slots past the budget stay empty: each held a model and listeners, and
// eight collections of the most items took minutes and gigabytes.
TEST_F(CollectionElementTest, CollectionsOfTheMostItemsLoadWithinTheLoadsBudget)
{
    std::string body = "<ROW>";
    for (int i = 0; i < 8; ++i)
        body += "<COLLECTION id='C" + std::to_string(i) +
                "' count='65536' max_count='65536'><TEXT value='i' width='1' height='1'/></COLLECTION>";
    body += "<TEXT value='Z' width='10' height='10'/></ROW>";
    Orrin::Testing::ExpectToReturn([&] { ASSERT_TRUE(Load(body)); }, kHangGuardSeconds);
    ASSERT_TRUE(Load(body)) << ::testing::PrintToString(Messages());
    ExpectOneRefusal("COLLECTION");
    EXPECT_NE(Text("Z"), nullptr);
    EXPECT_EQ(Collection("C7")->GetCount(), 65536);
    EXPECT_NE(Collection("C0")->GetItem(0), nullptr);
    EXPECT_EQ(Collection("C7")->GetItem(65535), nullptr);
}

// A count set by a script is an update of its own: its items share one
// budget, as the items of a load share the load's, and building them walks
// the container once, not once per item.
TEST_F(CollectionElementTest, TheItemsOfOneUpdateShareOneBudget)
{
    const struct
    {
        const char* items;
        std::string literal;
        int count;
    } cases[] = {
        // Each item a copy of 128 KiB: 512 MiB without a bound.
        {"large items", std::string(size_t{128} << 10, 'x'), 4000},
        // Each item built walked every item before it.
        {"the most items", "x", 65536},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        const std::string body = "<ROW><COLLECTION id='C' count='0' max_count='65536'><TEXT value='i' tag='" +
                                 c.literal + "' width='1' height='1'/></COLLECTION></ROW>";
        // A hang guard first: the checks run only when the update ends.
        Orrin::Testing::ExpectToReturn(
            [&] {
                ASSERT_TRUE(Load(body));
                Collection("C")->SetCount(c.count);
            },
            kHangGuardSeconds);
        ASSERT_TRUE(Load(body)) << ::testing::PrintToString(Messages());
        Collection("C")->SetCount(c.count);
        EXPECT_EQ(Collection("C")->GetCount(), c.count);
        ExpectOneRefusal("COLLECTION");
        const size_t perItem = CSkinLoadBudget::kElementsPerItemBuilt + 2 + c.literal.size() / 1024;
        EXPECT_GE(TextCount(), 1u);
        EXPECT_LE(TextCount(), CSkinLoadBudget::kMaxElementsPlayed / perItem + 1);
        // A later update has a budget of its own.
        Collection("C")->SetCount(0);
        Collection("C")->SetCount(3);
        EXPECT_EQ(TextCount(), 3u);
        EXPECT_TRUE(Boxes().empty());
    }
}

// What one count change sets off is one update: the FOREACHs that follow the
// collection build within its budget and its one message.
TEST_F(CollectionElementTest, TheFOREACHsThatFollowACountChangeShareItsBudget)
{
    ASSERT_TRUE(Load(CollectionFollowedByEightFOREACHs())) << ::testing::PrintToString(Messages());
    Boxes();
    Orrin::Testing::ExpectToReturn([&] { Collection("C")->SetCount(3000); }, kHangGuardSeconds);
    Collection("C")->SetCount(3000);
    ExpectOneRefusal("FOREACH");
    // The collection's own items fit, and the first FOREACH's that still do;
    // with a budget each, every FOREACH built as many again.
    const size_t perItem = CSkinLoadBudget::kElementsPerItemBuilt + 2;
    EXPECT_GT(TextCount(), 3000u);
    EXPECT_LE(TextCount(), CSkinLoadBudget::kMaxElementsPlayed / perItem + 1);
}

// The count changes of one script run build within one budget: a loop of 100
// changes between 0 and 4,000 items built the allowance's items 50 times.
TEST_F(CollectionElementTest, TheCountChangesOfOneScriptRunShareOneBudget)
{
    DataModel::ICaptureParam* go = LoadScriptRun("", 100);
    ASSERT_NE(go, nullptr);
    Orrin::Testing::ExpectToReturn([&] { go->SetValue(1); }, kHangGuardSeconds);
    go->SetValue(1);
    EXPECT_EQ(Collection("C")->GetCount(), 4000);
    ExpectOneRefusal("COLLECTION");
    // The first growth took the allowance: the last one's slots stay empty.
    EXPECT_LT(TextCount(), 4000u);
    // A change made after the run has a budget of its own.
    Collection("C")->SetCount(0);
    Collection("C")->SetCount(3);
    EXPECT_EQ(TextCount(), 3u);
    EXPECT_TRUE(Boxes().empty());
}

// Slots past a spent budget cost their place and nothing more: each was
// named and given its attributes for a build that was refused, and a run of
// 100,000 changes between 0 and 4,000 items took 90 s; a change across them
// laid the row out again, 18 ms a change beside 3,000 items.
TEST_F(CollectionElementTest, RefusedSlotsCostOnlyTheirPlace)
{
    // Between 2,000 and 4,000: the items of the first growth stay, and each
    // later change crosses the slots past them, which the budget refused.
    DataModel::ICaptureParam* go = LoadScriptRun(
        "<FOREACH id='E' collection_id='C'><TEXT value='e' width='1' height='1'/></FOREACH>", 100000, 2000);
    ASSERT_NE(go, nullptr);
    Orrin::Testing::ExpectToReturn([&] { go->SetValue(1); }, kHangGuardSeconds);

    if (!Orrin::Testing::AllocationCountingAvailable())
        GTEST_SKIP() << "allocations are counted in the sanitizer builds";
    // Items before the empty slots: a change across the empty slots only
    // lays nothing out again.
    const Core::CWorkBatch batch;
    Collection("C")->SetCount(4000);
    Collection("C")->SetCount(2000);
    Collection("C")->SetCount(4000);
    Collection("C")->SetCount(2000);
    const size_t texts = TextCount();
    Orrin::Testing::CAllocationCount count;
    Collection("C")->SetCount(4000);
    // The events of the change; not one per slot, nor a layout of the row.
    EXPECT_LT(count.Stop(), 200u);
    EXPECT_EQ(TextCount(), texts);
}

// Slots a spent budget left empty are built by a later change with a budget
// of its own; they were left empty for as long as the count did not fall
// below them.
TEST_F(CollectionElementTest, ALaterChangeBuildsTheSlotsARefusalLeftEmpty)
{
    ASSERT_TRUE(Load(kPlainCollection)) << ::testing::PrintToString(Messages());
    SetAfterSpendingTheBudget(3000);
    ExpectOneRefusal("COLLECTION");
    EXPECT_LT(TextCount(), 3000u);
    Collection("C")->SetCount(3001);
    EXPECT_EQ(TextCount(), 3001u);
    EXPECT_NE(Collection("C")->GetItem(2999), nullptr);
    EXPECT_TRUE(Boxes().empty());
    // The same count set again fills them too.
    Collection("C")->SetCount(0);
    SetAfterSpendingTheBudget(3001);
    Boxes();
    ASSERT_LT(TextCount(), 3001u);
    Collection("C")->SetCount(3001);
    EXPECT_EQ(TextCount(), 3001u);
}

// Slots past a spent budget take no memory: stored, 4,000 collections of
// 65,536 refused slots took 2 GB (a preset can ask for them).
TEST_F(CollectionElementTest, RefusedSlotsTakeNoMemory)
{
    if (!Orrin::Testing::AllocationCountingAvailable())
        GTEST_SKIP() << "allocations are counted in the sanitizer builds";
    ASSERT_TRUE(Load(kPlainCollection)) << ::testing::PrintToString(Messages());
    const Core::CWorkBatch batch;
    Collection("C")->SetCount(4000);
    Collection("C")->SetCount(0);
    Orrin::Testing::CAllocationCount count;
    Collection("C")->SetCount(65536);
    EXPECT_LT(count.GetBytes(), size_t{64} << 10);
}

// A FOREACH item over a source's empty slot would refer to objects that are
// not there: each said so in a box of its own, hundreds for one change.
TEST_F(CollectionElementTest, AFOREACHLeavesItsItemsOverEmptySourceSlotsEmpty)
{
    const std::string tag(size_t{128} << 10, 'x');
    ASSERT_TRUE(Load("<ROW><COLLECTION id='C' count='0' max_count='65536'><TEXT value='i' tag='" + tag +
                     "' width='1' height='1'/><PARAM id='$item_id$.gain'/></COLLECTION>"
                     "<COLLECTION id='B' count='0' max_count='65536'><TEXT value='b' width='1' height='1'/>"
                     "</COLLECTION><FOREACH id='E' collection_id='C;B'><PARAM_TEXT param_id='$C_item_id$.gain' "
                     "width='1' height='1'/></FOREACH></ROW>"))
        << ::testing::PrintToString(Messages());
    Collection("C")->SetCount(2000);
    ExpectOneRefusal("COLLECTION");
    int built = 0;
    while (Collection("C")->GetItem(built) != nullptr)
        ++built;
    ASSERT_LT(built, 2000);
    Collection("B")->SetCount(2000);
    EXPECT_TRUE(Boxes().empty());
    auto* foreach = FindTypedObject<DataModel::IConstCollection>(
        *widget->GetSkinData().GetSkinModel().GetAllObjects(), "E", false);
    ASSERT_NE(foreach, nullptr);
    EXPECT_EQ(foreach->GetCount(), 2000);
    EXPECT_NE(foreach->GetItem(built - 1), nullptr);
    EXPECT_EQ(foreach->GetItem(built), nullptr);
    // The source filled by a change of its own: the FOREACH fills with it.
    Collection("C")->SetCount(2000);
    Boxes();
    EXPECT_NE(Collection("C")->GetItem(built), nullptr);
    EXPECT_NE(foreach->GetItem(built), nullptr);
}

// A FOREACH whose items the change that filled its source could not all
// build fills when the source's count is set again: a full source told its
// followers nothing, and the FOREACH stayed short for good.
TEST_F(CollectionElementTest, AFOREACHShortOfItsFullSourceFillsWhenTheCountIsSetAgain)
{
    ASSERT_TRUE(Load("<ROW><COLLECTION id='C' count='0' max_count='65536'><TEXT value='i' width='1' height='1'/>"
                     "</COLLECTION><FOREACH id='E' collection_id='C'><TEXT value='e' width='1' height='1'/>"
                     "</FOREACH><FOREACH id='F' collection_id='E'><TEXT value='f' width='1' height='1'/>"
                     "</FOREACH></ROW>"))
        << ::testing::PrintToString(Messages());
    Boxes();
    // The collection's items take more than half the budget: the FOREACHs'
    // do not all fit.
    const int count = static_cast<int>(CSkinLoadBudget::kMaxElementsPlayed / (CSkinLoadBudget::kElementsPerItemBuilt + 1)) / 2 + 100;
    Collection("C")->SetCount(count);
    ExpectOneRefusal("FOREACH");
    auto* e = FindTypedObject<DataModel::IConstCollection>(*widget->GetSkinData().GetSkinModel().GetAllObjects(),
                                                           "E", false);
    auto* f = FindTypedObject<DataModel::IConstCollection>(*widget->GetSkinData().GetSkinModel().GetAllObjects(),
                                                           "F", false);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(Collection("C")->GetItem(count - 1), nullptr);
    ASSERT_EQ(e->GetItem(count - 1), nullptr);
    // Each set builds what fits of the next one short, then the next.
    for (int set = 0; set < 4; ++set)
        Collection("C")->SetCount(count);
    EXPECT_NE(e->GetItem(count - 1), nullptr);
    EXPECT_NE(f->GetItem(count - 1), nullptr);
    EXPECT_EQ(TextCount(), static_cast<size_t>(count) * 3);
    // Sets of a full cascade cost nothing more.
    Boxes();
    for (int set = 0; set < 100000; ++set)
        Collection("C")->SetCount(count);
    EXPECT_EQ(TextCount(), static_cast<size_t>(count) * 3);
    EXPECT_TRUE(Boxes().empty());
}

// What a same-count set fills is one change: each short FOREACH filled
// with an allowance and a box of its own (8 boxes and 148,000 items for one
// set), and in a lattice of FOREACHs over two of the level before, each told
// its followers as often as it was told (15 s for 56 FOREACHs).
TEST_F(CollectionElementTest, WhatASameCountSetFillsIsOneChange)
{
    ASSERT_TRUE(Load(CollectionFollowedByEightFOREACHs())) << ::testing::PrintToString(Messages());
    Collection("C")->SetCount(3000);
    ExpectOneRefusal("FOREACH");
    const size_t perItem = CSkinLoadBudget::kElementsPerItemBuilt + 2;
    for (int set = 0; set < 3; ++set)
    {
        const size_t before = TextCount();
        Collection("C")->SetCount(3000);
        EXPECT_LE(Boxes().size(), 1u);
        EXPECT_LE(TextCount() - before, CSkinLoadBudget::kMaxElementsPlayed / perItem + 1);
    }

    // The lattice, with a collection S left short so that sets tell.
    std::string body = "<ROW><COLLECTION id='S' count='0' max_count='65536'><TEXT value='s' width='1' height='1'/>"
           "</COLLECTION><COLLECTION id='C' count='0'><TEXT value='i' width='1' height='1'/></COLLECTION>";
    constexpr int kLevels = 40;
    for (int level = 1; level <= kLevels; ++level)
    {
        const std::string sources =
            level == 1 ? std::string("C") : "A" + std::to_string(level - 1) + ";B" + std::to_string(level - 1);
        for (const char* side : {"A", "B"})
            body += std::string("<FOREACH id='") + side + std::to_string(level) + "' collection_id='" + sources +
                    "'><TEXT value='e' width='1' height='1'/></FOREACH>";
    }
    ASSERT_TRUE(Load(body + "</ROW>")) << ::testing::PrintToString(Messages());
    Collection("S")->SetCount(8000);
    Boxes();
    ASSERT_EQ(Collection("S")->GetItem(7999), nullptr);
    const auto sets = [&] {
        for (const int count : {1, 1, 2, 2, 1})
            Collection("C")->SetCount(count);
    };
    Orrin::Testing::ExpectToReturn(sets, kHangGuardSeconds);
    sets();
    auto* last = FindTypedObject<DataModel::IConstCollection>(*widget->GetSkinData().GetSkinModel().GetAllObjects(),
                                                              ("B" + std::to_string(kLevels)).c_str(), false);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetCount(), 1);
    EXPECT_NE(last->GetItem(0), nullptr);
}

// A change lays the row out once and leaves the switches of the cells inside
// alone: switching every cell's layout off and on again re-registered their
// listeners, and a change of one item in a row of 4,000 took 40 ms.
TEST_F(CollectionElementTest, AChangeLeavesTheCellsItDoesNotTouchAlone)
{
    if (!Orrin::Testing::AllocationCountingAvailable())
        GTEST_SKIP() << "allocations are counted in the sanitizer builds";
    ASSERT_TRUE(Load("<ROW><COLLECTION id='C' count='0' max_count='65536'><TEXT value='i' width='1' height='1'/>"
                     "</COLLECTION><FOREACH id='E' collection_id='C'><TEXT value='e' width='1' height='1'/>"
                     "</FOREACH></ROW>"))
        << ::testing::PrintToString(Messages());
    Collection("C")->SetCount(2000);
    Collection("C")->SetCount(1999);
    Orrin::Testing::CAllocationCount count;
    Collection("C")->SetCount(1998);
    // Laying the row out allocates less than once a cell; re-registering
    // every cell's listeners took some ten allocations a cell.
    EXPECT_LT(count.Stop(), 2u * 4000);
    EXPECT_EQ(TextCount(), 2u * 1998);
}

// A cell that counts how often its row walks it: each layout, each pass that
// shows or hides the row's cells, each switch of every cell's layout.
class CCountingCell : public Layout::CGroupLayoutCell
{
public:
    CCountingCell() : CGroupLayoutCell(0, 0, 0, 0, 0, Layout::kHorizontal) {}
    void UpdateVisibility() override
    {
        ++walks;
        CGroupLayoutCell::UpdateVisibility();
    }
    void ArrangeAt(const Geometry::Point& origin, const Core::C2DPoint& position) override
    {
        ++walks;
        CGroupLayoutCell::ArrangeAt(origin, position);
    }
    void EnableLayout(bool enable, bool update) override
    {
        ++walks;
        CGroupLayoutCell::EnableLayout(enable, update);
    }
    int walks = 0;
};

// One change walks the row it changes a few times, however many collections
// it updates there and whoever listens to their counts: each FOREACH that
// followed the change, and each item that left, walked the whole row again. A chain of 6,000 FOREACHs in one row took
// 11.6 s for one change, and 35 s to fill what a spent budget left; a lattice
// of 200 levels, 4 s.
TEST_F(CollectionElementTest, OneChangeWalksItsRowAFewTimes)
{
    const std::string text = "<TEXT value='e' width='1' height='1'/>";
    std::string chain = "<ROW><COLLECTION id='C' count='0' max_count='65536'>" + text + "</COLLECTION>";
    for (int i = 1, previous = 0; i <= 100; previous = i++)
        chain += "<FOREACH id='E" + std::to_string(i) + "' collection_id='" +
                 (previous == 0 ? std::string("C") : "E" + std::to_string(previous)) + "'>" + text + "</FOREACH>";
    std::string lattice = "<ROW><COLLECTION id='C' count='0' max_count='65536'>" + text + "</COLLECTION>";
    for (int level = 1; level <= 50; ++level)
        for (const char* side : {"A", "B"})
            lattice += std::string("<FOREACH id='") + side + std::to_string(level) + "' collection_id='" +
                       (level == 1 ? std::string("C")
                                   : "A" + std::to_string(level - 1) + ";B" + std::to_string(level - 1)) +
                       "'>" + text + "</FOREACH>";
    // A trigger on each count of the chain that reads no position costs no
    // layout: each laid the row out before it was told.
    std::string triggers = "<PARAM id='x' max='1000000'/><SCRIPT requires='x";
    for (int i = 1; i <= 100; ++i)
        triggers += ";E" + std::to_string(i) + ".count";
    triggers += "' script='int unused;'/>";
    for (int i = 1; i <= 100; ++i)
        triggers += "<ACTION_TRIGGER event_id='E" + std::to_string(i) + ".count.value_changed' script='x = x + 1;'/>";
    for (const auto& [row, after] : {std::pair{chain, std::string()}, std::pair{lattice, std::string()},
                                    std::pair{chain, triggers}})
    {
        SCOPED_TRACE(row.substr(0, 200) + after.substr(0, 100));
        widget = std::make_unique<CGUISkinWidget>();
        ASSERT_TRUE(Load(row + "</ROW>" + after)) << ::testing::PrintToString(Messages());
        auto* layout = dynamic_cast<Layout::IGroupLayoutCell*>(widget->GetSkinData().GetTopLevelCell(0));
        ASSERT_NE(layout, nullptr);
        CCountingCell counter;
        layout->AddCell(&counter, Layout::CLayoutOptions(), false);
        const auto walks = [&](const std::function<void()>& change) {
            counter.walks = 0;
            change();
            return counter.walks;
        };
        EXPECT_LE(walks([&] { Collection("C")->SetCount(1); }), 4);
        EXPECT_EQ(TextCount(), 101u);
        EXPECT_LE(walks([&] { Collection("C")->SetCount(3); }), 4);
        EXPECT_LE(walks([&] { Collection("C")->SetCount(0); }), 4);
        EXPECT_EQ(TextCount(), 0u);
        // Past the budget, then filled by the same count set again.
        Collection("C")->SetCount(4000);
        const size_t spent = TextCount();
        EXPECT_LE(walks([&] { Collection("C")->SetCount(4000); }), 4);
        EXPECT_GT(TextCount(), spent);
        layout->RemoveCell(&counter, false);
        Boxes();
    }
}

// A row laid out at the change's end is laid out all the same when a script
// reads positions inside the change (it read them one change behind), ends a
// layout change of its own there, or a collection goes mid-change (either
// left the row's layout off for good).
TEST_F(CollectionElementTest, ARowLaidOutAtTheChangesEndIsLaidOutWhateverTheChangeDoes)
{
    const std::string text = " width='10' height='10'/>";
    const auto param = [this](const char* id) {
        return FindTypedObject<DataModel::ICaptureParam>(*widget->GetSkinData().GetSkinModel().GetAllObjects(), id,
                                                         false);
    };
    for (const bool table : {false, true})
    {
        SCOPED_TRACE(table);
        widget = std::make_unique<CGUISkinWidget>();
        ASSERT_TRUE(Load(std::string(table ? "<TABLE><TABLE_ROW/>" : "<ROW id='r'>") +
                         "<COLLECTION id='C' count='0' max_count='64'><TEXT value='c'" + text +
                         "</COLLECTION><FOREACH id='E' collection_id='C'><TEXT value='e'" + text +
                         "</FOREACH><TEXT id='z' value='z'" + text + (table ? "</TABLE>" : "</ROW>") +
                         "<PARAM id='seenC' min='-1' max='10000'/><PARAM id='seenE' min='-1' max='10000'/>"
                         "<SCRIPT requires='C.count;E.count;z.h_position;seenC;seenE' script='int unused;'/>"
                         "<ACTION_TRIGGER event_id='C.count.value_changed' script='seenC = z.h_position;'/>"
                         "<ACTION_TRIGGER event_id='E.count.value_changed' script='seenE = z.h_position;'/>"))
            << ::testing::PrintToString(Messages());
        for (const int count : {3, 1, 5})
        {
            Collection("C")->SetCount(count);
            const double z = param("z.h_position")->GetValue();
            EXPECT_EQ(param("seenC")->GetValue(), z);
            EXPECT_EQ(param("seenE")->GetValue(), z);
        }
    }

    // The script's own layout change, begun outside and ended inside.
    const std::string row = "<ROW id='r'><COLLECTION id='C' count='0' max_count='64'><TEXT value='c'" + text +
                            "</COLLECTION><TEXT id='z' value='z'" + text + "</ROW>";
    widget = std::make_unique<CGUISkinWidget>();
    ASSERT_TRUE(Load(row)) << ::testing::PrintToString(Messages());
    Collection("C")->SetCount(1);
    const int zAfterOne = Text("z")->GetPosition().x;
    widget = std::make_unique<CGUISkinWidget>();
    ASSERT_TRUE(Load(row + "<PARAM id='go' max='10'/><SCRIPT requires='C.count;go;r.BeginLayoutChange;"
                           "r.EndLayoutChange' script='int unused;'/><ACTION_TRIGGER event_id='go.value_changed' "
                           "script='if (go == 1) r.BeginLayoutChange();'/><ACTION_TRIGGER "
                           "event_id='C.count.value_changed' script='if (go == 1) { r.EndLayoutChange(); go = 2; }'/>"))
        << ::testing::PrintToString(Messages());
    param("go")->SetValue(1);
    Collection("C")->SetCount(2);
    Collection("C")->SetCount(4);
    Collection("C")->SetCount(1);
    EXPECT_EQ(Text("z")->GetPosition().x, zAfterOne);

    // A collection that goes mid-change: its outer item goes from a trigger
    // of its own count.
    for (const bool table : {false, true})
    {
        SCOPED_TRACE(table);
        const std::string inner = table ? "<TABLE_ROW/><COLLECTION id='$item_id$.N' item_name='n' count='0'>"
                                          "<TABLE_ROW/><TEXT value='n'" + text + "</COLLECTION><TEXT value='w'" + text
                                        : "<COLLECTION id='$item_id$.N' item_name='n' count='0'><TEXT value='n'" +
                                              text + "</COLLECTION><TEXT value='w'" + text;
        widget = std::make_unique<CGUISkinWidget>();
        ASSERT_TRUE(Load(std::string(table ? "<TABLE><TABLE_ROW/>" : "<ROW>") + "<TEXT value='A'" + text +
                         "<COLLECTION id='O' count='2' max_count='8'>" + inner + "</COLLECTION><TEXT value='Z'" +
                         text + (table ? "</TABLE>" : "</ROW>") +
                         "<SCRIPT requires='O.count;O[1].N.count' script='int unused;'/>"
                         "<ACTION_TRIGGER event_id='O[1].N.count.value_changed' script='O.count = 1;'/>"))
            << ::testing::PrintToString(Messages());
        Collection("O[1].N")->SetCount(3);
        EXPECT_EQ(Collection("O")->GetCount(), 1);
        Collection("O")->SetCount(3);
        Collection("O[2].N")->SetCount(2);
        // Laid out: no two texts in one place.
        std::vector<CTextLightWidget*> texts;
        CollectTexts(widget->GetRootLightWidget(), texts);
        std::set<std::pair<int, int>> places;
        for (CTextLightWidget* shown : texts)
            places.emplace(shown->GetPosition().x, shown->GetPosition().y);
        EXPECT_EQ(places.size(), texts.size()) << ::testing::PrintToString(TextsInOrder(table));
        widget->UnloadSkin();
    }
    // The trigger on the gone item's collection lets go of nothing when the
    // skin goes (it left the freed collection's event).
    widget = std::make_unique<CGUISkinWidget>();
    ASSERT_TRUE(Load("<ROW><COLLECTION id='O' count='2' max_count='8'><COLLECTION id='$item_id$.N' item_name='n' "
                     "count='0'><TEXT value='n'" + text + "</COLLECTION></COLLECTION></ROW><PARAM id='x' max='10'/>"
                     "<SCRIPT requires='O.count;O[1].N.count;x' script='int unused;'/>"
                     "<ACTION_TRIGGER event_id='O[1].N.count.value_changed' script='x = 1;'/>"))
        << ::testing::PrintToString(Messages());
    Collection("O")->SetCount(1);
    widget->UnloadSkin();
    // Nor runs an action that went with its item.
    widget = std::make_unique<CGUISkinWidget>();
    ASSERT_TRUE(Load("<ROW><COLLECTION id='O' count='2' max_count='8'><TEXT value='i'" + text +
                     "<ACTION type='Script' id='$item_id$.act' script='x = x + 1;' requires='x'/></COLLECTION></ROW>"
                     "<PARAM id='x' max='1000'/><PARAM id='go' max='1000'/><SCRIPT requires='O.count;go;x' "
                     "script='int unused;'/><ACTION_TRIGGER event_id='go.value_changed' action_id='O[1].act'/>"))
        << ::testing::PrintToString(Messages());
    param("go")->SetValue(1);
    EXPECT_EQ(param("x")->GetValue(), 1.0);
    Collection("O")->SetCount(1);
    param("go")->SetValue(2);
    EXPECT_EQ(param("x")->GetValue(), 1.0);
    widget->UnloadSkin();
    Boxes();
}

// Cells of a collection right in a table stay in the row where the element
// stands, whatever rows a collection before them added since: they went to
// that collection's last row, and were deleted with it, and their own item
// read the freed cell as it left.
TEST_F(CollectionElementTest, CellsInATableStayInTheirRowWhateverRowsComeBeforeThem)
{
    const std::string text = " width='10' height='10'/>";
    ASSERT_TRUE(Load("<TABLE spacing='2'><TABLE_ROW/><TEXT value='A'" + text +
                     "<COLLECTION id='R' count='0'><TABLE_ROW/><TEXT value='r$item_index$'" + text +
                     "</COLLECTION><COLLECTION id='P' count='0'><TEXT value='p$item_index$'" + text +
                     "</COLLECTION><TEXT value='Z'" + text + "<TABLE_ROW/><TEXT value='Y'" + text + "</TABLE>"))
        << ::testing::PrintToString(Messages());
    // A, the p's and Z side by side in the first row; the r's and Y below,
    // a row each.
    const auto rows = [&] { return Rows(); };
    const auto expected = [&] {
        std::vector<std::vector<std::string>> want{{"A"}};
        for (int i = 0; i < Collection("P")->GetCount(); ++i)
            want[0].push_back("p" + std::to_string(i));
        want[0].emplace_back("Z");
        for (int i = 0; i < Collection("R")->GetCount(); ++i)
            want.push_back({"r" + std::to_string(i)});
        want.push_back({"Y"});
        return want;
    };
    // The case found: R grows, then P; R's rows go, then P's cells.
    Collection("R")->SetCount(1);
    Collection("P")->SetCount(1);
    EXPECT_EQ(rows(), expected());
    Collection("R")->SetCount(0);
    Collection("P")->SetCount(0);
    EXPECT_EQ(rows(), expected());
    uint32_t seed = 777;
    for (int step = 0; step < 2000; ++step)
    {
        seed = seed * 1664525u + 1013904223u;
        Collection((seed >> 20) % 2 != 0 ? "R" : "P")->SetCount(static_cast<int>((seed >> 8) % 4));
        ASSERT_EQ(rows(), expected()) << "step " << step;
    }
    EXPECT_TRUE(Boxes().empty());
}

// Collections standing in a table before its first row: cells there have no
// row, as a text written there has none, whether the items come with the load
// or later. A load put them into the last row another collection made, and
// a later count dropped them; the text after them went with it.
TEST_F(CollectionElementTest, CellsBeforeATablesFirstRowHaveNoRowAtALoadAsLater)
{
    const std::string text = " width='10' height='10'/>";
    const auto body = [&](int r, int p, int q) {
        return "<TABLE spacing='2'><COLLECTION id='R' count='" + std::to_string(r) +
               "'><TABLE_ROW/><TEXT value='r$item_index$'" + text + "<TEXT value='rr$item_index$'" + text +
               "</COLLECTION><COLLECTION id='P' count='" + std::to_string(p) + "'><TEXT value='p$item_index$'" +
               text + "</COLLECTION><COLLECTION id='Q' count='" + std::to_string(q) +
               "'><TEXT value='q$item_index$'" + text + "<TABLE_ROW/><TEXT value='qq$item_index$'" + text +
               "</COLLECTION><TEXT value='W'" + text + "<TABLE_ROW/><TEXT value='A'" + text + "<TEXT value='Z'" +
               text + "</TABLE>";
    };
    const auto expected = [&] {
        std::vector<std::vector<std::string>> want;
        for (int i = 0; i < Collection("R")->GetCount(); ++i)
            want.push_back({"r" + std::to_string(i), "rr" + std::to_string(i)});
        for (int i = 0; i < Collection("Q")->GetCount(); ++i)
            want.push_back({"qq" + std::to_string(i)});
        want.push_back({"A", "Z"});
        return want;
    };
    ASSERT_TRUE(Load(body(0, 0, 0))) << ::testing::PrintToString(Messages());
    uint32_t seed = 4242;
    for (int step = 0; step < 600; ++step)
    {
        seed = seed * 1664525u + 1013904223u;
        const char* ids[] = {"R", "P", "Q"};
        Collection(ids[(seed >> 20) % 3])->SetCount(static_cast<int>((seed >> 8) % 4));
        // The p's and W have no row; nor have the q's before their item's row.
        const auto left = [](const std::string& value) {
            return value == "W" || value[0] == 'p' || (value[0] == 'q' && value[1] != 'q');
        };
        ASSERT_EQ(Rows(left), expected()) << "step " << step;
        if (step % 50 != 0)
            continue;
        // A load with these counts shows the same.
        const auto set = Rows();
        const int r = Collection("R")->GetCount(), p = Collection("P")->GetCount(), q = Collection("Q")->GetCount();
        ASSERT_TRUE(Load(body(r, p, q))) << ::testing::PrintToString(Messages());
        ASSERT_EQ(Rows(), set) << r << p << q;
    }
    EXPECT_TRUE(Boxes().empty());
}

// A source changed again by a listener of the FOREACH's own update: its
// notification passes the FOREACH by, which kept an item the source no
// longer had. A listener lowering the source by one at every update lowers it
// more often than a rise is followed: past 16 lowerings the FOREACH kept one.
TEST_F(CollectionElementTest, AFOREACHFollowsASourceChangedDuringItsUpdate)
{
    const std::string body =
        "<ROW><COLLECTION id='C' count='0' max_count='65536'><TEXT value='i' width='1' height='1'/></COLLECTION>"
        "<FOREACH id='E' collection_id='C'><TEXT value='e' width='1' height='1'/></FOREACH></ROW>"
        "<SCRIPT requires='C.count;E.count' script='int unused;'/>"
        "<ACTION_TRIGGER event_id='E.count.value_changed' script='if (C.count &gt; 5) C.count = C.count - 1;'/>";
    for (const int set : {8, 40, 400}) {
        SCOPED_TRACE(set);
        ASSERT_TRUE(Load(body)) << ::testing::PrintToString(Messages());
        Collection("C")->SetCount(set);
        auto* foreach = FindTypedObject<DataModel::IConstCollection>(
            *widget->GetSkinData().GetSkinModel().GetAllObjects(), "E", false);
        ASSERT_NE(foreach, nullptr);
        EXPECT_EQ(Collection("C")->GetCount(), 5);
        EXPECT_EQ(foreach->GetCount(), 5);
        EXPECT_EQ(TextCount(), 10u);
        EXPECT_TRUE(Boxes().empty());
    }
}

// A script run that a listener starts inside a change is a batch that ends
// while the change goes on: it made the change's budget anew for what came
// after it. Eight FOREACHs with a trigger each built 25,000 items for one
// change, and a source flipped at every update 16 allowances.
TEST_F(CollectionElementTest, AScriptRunInsideAChangeKeepsItsBudget)
{
    std::string foreachs;
    std::string triggers;
    for (int i = 0; i < 8; ++i) {
        foreachs += "<FOREACH id='E" + std::to_string(i) +
                    "' collection_id='C'><TEXT value='e' width='1' height='1'/></FOREACH>";
        triggers += "<ACTION_TRIGGER event_id='E" + std::to_string(i) + ".count.value_changed' script='x = 0;'/>";
    }
    const struct
    {
        const char* name;
        std::string body;
        const char* changed;
        int count;
    } cases[] = {
        {"a trigger on each FOREACH",
         "<ROW><COLLECTION id='C' count='0' max_count='65536'><TEXT value='i' width='1' height='1'/></COLLECTION>" +
             foreachs + "</ROW><PARAM id='x'/><SCRIPT requires='x' script='int unused;'/>" + triggers,
         "C", 3000},
        {"a source flipped at every update",
         "<ROW><COLLECTION id='C' count='0' max_count='65536'><TEXT value='i' width='1' height='1'/></COLLECTION>"
         "<FOREACH id='E' collection_id='C'><TEXT value='e' width='1' height='1'/></FOREACH></ROW>"
         "<SCRIPT requires='C.count;E.count' script='int unused;'/>"
         "<ACTION_TRIGGER event_id='E.count.value_changed' script='C.count = (C.count == 0) ? 4000 : 0;'/>",
         "C", 4000},
        {"two FOREACHs flipping each other's source",
         "<ROW><COLLECTION id='A' count='0' max_count='65536'><TEXT value='a' width='1' height='1'/></COLLECTION>"
         "<COLLECTION id='B' count='0' max_count='65536'><TEXT value='b' width='1' height='1'/></COLLECTION>"
         "<FOREACH id='EA' collection_id='A'><TEXT value='ea' width='1' height='1'/></FOREACH>"
         "<FOREACH id='EB' collection_id='B'><TEXT value='eb' width='1' height='1'/></FOREACH></ROW>"
         "<SCRIPT requires='A.count;B.count;EA.count;EB.count' script='int unused;'/>"
         "<ACTION_TRIGGER event_id='EA.count.value_changed' script='B.count = (B.count == 0) ? 2000 : 0;'/>"
         "<ACTION_TRIGGER event_id='EB.count.value_changed' script='A.count = (A.count == 0) ? 2000 : 0;'/>",
         "A", 2000},
    };
    const size_t perItem = CSkinLoadBudget::kElementsPerItemBuilt + 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Load(c.body)) << ::testing::PrintToString(Messages());
        Boxes();
        Orrin::Testing::ExpectToReturn([&] { Collection(c.changed)->SetCount(c.count); }, kHangGuardSeconds);
        Collection(c.changed)->SetCount(c.count);
        EXPECT_LE(TextCount(), CSkinLoadBudget::kMaxElementsPlayed / perItem + 1);
        EXPECT_EQ(Boxes().size(), 1u);
    }
}

// Restoring a state is one batch: each count it set built within a budget of
// its own, and a preset of nested counts built 40,000 items in 12 s.
TEST_F(CollectionElementTest, AStateRestoreBuildsWithinOneBudget)
{
    const std::string body =
        "<ROW><COLLECTION id='C' count='0' max_count='65536' persistent='true'>"
        "<COLLECTION id='$item_id$.D' count='0' max_count='65536' persistent='true'>"
        "<TEXT value='d' width='1' height='1'/></COLLECTION></COLLECTION></ROW>";
    ASSERT_TRUE(Load(body)) << ::testing::PrintToString(Messages());
    constexpr int kOuter = 4;
    constexpr int kInner = 3000;
    Collection("C")->SetCount(kOuter);
    for (int i = 0; i < kOuter; ++i) {
        const std::string id = "C[" + std::to_string(i) + "].D";
        ASSERT_NE(Collection(id.c_str()), nullptr) << id;
        Collection(id.c_str())->SetCount(kInner);
    }
    ASSERT_EQ(TextCount(), size_t{kOuter} * kInner);
    Boxes();
    CModelState state;
    widget->GetSkinData().GetModel().GetState(state, nullptr, false);
    Collection("C")->SetCount(0);
    widget->ApplyState(state);
    EXPECT_EQ(Collection("C")->GetCount(), kOuter);
    EXPECT_EQ(Collection("C[3].D")->GetCount(), kInner);
    const size_t perItem = CSkinLoadBudget::kElementsPerItemBuilt + 1;
    EXPECT_GT(TextCount(), 0u);
    EXPECT_LE(TextCount(), CSkinLoadBudget::kMaxElementsPlayed / perItem + 1);
    ExpectOneRefusal("COLLECTION");
    // The same state again fills what the budget left: counts already as
    // they are set were passed by.
    const size_t before = TextCount();
    widget->ApplyState(state);
    EXPECT_GT(TextCount(), before);
}

// An image the items share is decoded once into the cache and charged once:
// each item's build charged it again, and 64 items of a 1024 x 1024 image
// were refused as 64 Mi pixels decoded.
TEST_F(CollectionElementTest, AnImageTheItemsShareIsChargedOnce)
{
    Testing::WritePng(Write("big.png", ""), 1024, 1024, 0.2, 0.4, 0.6);
    const std::string body =
        "<ROW><COLLECTION id='C' count='80' max_count='65536'><IMAGE image='big.png'/></COLLECTION></ROW>";
    ASSERT_TRUE(Load(body)) << ::testing::PrintToString(Messages());
    EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
    EXPECT_TRUE(Boxes().empty());
    Collection("C")->SetCount(0);
    Collection("C")->SetCount(200);
    EXPECT_TRUE(Boxes().empty());
}

// A listener that closes the skin while a collection's update runs: the
// update and the notification pass went on in freed memory.
TEST_F(CollectionElementTest, AListenerMayCloseTheSkinDuringAnUpdate)
{
    const std::string body =
        "<ROW><COLLECTION id='C' count='0' max_count='65536'><TEXT value='i' width='1' height='1'/></COLLECTION>"
        "<FOREACH id='E' collection_id='C'><TEXT value='e' width='1' height='1'/></FOREACH></ROW>";
    struct CUnload : Core::INotify, Core::TIArgNotify<int>
    {
        std::function<void()> close;
        void Notify() override { Run(); }
        void Notify(int) override { Run(); }
        void Run()
        {
            if (close)
                std::exchange(close, nullptr)();
        }
    };
    for (const bool changing : {false, true}) {
        SCOPED_TRACE(changing ? "count changing" : "count changed");
        ASSERT_TRUE(Load(body)) << ::testing::PrintToString(Messages());
        CUnload unload;
        unload.close = [&] { widget->UnloadSkin(); };
        auto* foreach = FindTypedObject<DataModel::IConstCollection>(
            *widget->GetSkinData().GetSkinModel().GetAllObjects(), "E", false);
        ASSERT_NE(foreach, nullptr);
        if (changing)
            foreach->GetCountChangingEvent().AddListener(&unload);
        else
            foreach->GetCountChangedEvent().AddListener(&unload);
        Collection("C")->SetCount(5);
        EXPECT_EQ(TextCount(), 0u);
    }
    // Through the count's parameter, as a script writes it: the parameter
    // went with the skin and told its listeners from freed memory.
    ASSERT_TRUE(Load(body + "<SCRIPT requires='C.count' script='int unused;'/>"))
        << ::testing::PrintToString(Messages());
    CUnload unload;
    unload.close = [&] { widget->UnloadSkin(); };
    Collection("C")->GetCountChangedEvent().AddListener(&unload);
    auto* count = FindTypedObject<DataModel::ICaptureParam>(*widget->GetSkinData().GetSkinModel().GetAllObjects(),
                                                            "C.count", false);
    ASSERT_NE(count, nullptr);
    count->SetValue(5);
    EXPECT_EQ(TextCount(), 0u);
}

// The sub-skins of one update's items load within one run: each item's run
// started a budget of its own.
TEST_F(CollectionElementTest, TheSubSkinsOfOneUpdatesItemsShareOneRun)
{
    const std::string body =
        "<ROW><COLLECTION id='C' count='0' max_count='100'><OUIML_WIDGET width='10' height='10' "
        "innerOUIML='&lt;SKIN&gt;&lt;REPEAT count=&quot;40000&quot;&gt;&lt;ROW/&gt;&lt;/REPEAT&gt;&lt;/SKIN&gt;'/>"
        "</COLLECTION><TEXT value='Z' width='10' height='10'/></ROW>";
    ASSERT_TRUE(Load(body)) << ::testing::PrintToString(Messages());
    Boxes();
    // 30 runs of 80,000 elements each, silent, without the shared run.
    Collection("C")->SetCount(30);
    const auto messages = Messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                         CSkinLoadBudget::RefusalMessage(CSkinLoadBudget::EKind::kElementsPlayed, "REPEAT")),
              1);
    EXPECT_NE(Text("Z"), nullptr);
}

// Every kind of link made by identifier from outside a collection item to
// one of the item's objects: it lets go when the item goes (each kind read or
// wrote the freed object, at the latest when the skin went), and follows the
// object when the item is built again.
TEST_F(CollectionElementTest, LinksIntoAnItemLetGoWhenItGoesAndFollowItBack)
{
    const std::string text = " width='10' height='10'/>";
    const auto objects = [this] { return widget->GetSkinData().GetSkinModel().GetAllObjects(); };
    const auto param = [&](const char* id) { return FindTypedObject<DataModel::ICaptureParam>(*objects(), id, false); };
    const auto value = [&](const char* id) {
        auto* found = FindTypedObject<DataModel::IConstCaptureParam>(*objects(), id, false);
        return found != nullptr ? found->GetValue() : -1.0;
    };
    const auto string = [&](const char* id) {
        auto* found = FindTypedObject<DataModel::IConstCaptureString>(*objects(), id, false);
        return std::string(found != nullptr && found->GetValue() != nullptr ? found->GetValue() : "");
    };
    // What shows that the link follows the rebuilt item's objects; none for
    // the kinds that show nothing a test can read.
    using CCheck = std::function<void()>;
    const CCheck none = [] {};
    const std::vector<std::pair<std::string, CCheck>> links = {
        {"<PARAM_LINK from='O[1].p' to='x'/>", [&] { param("O[1].p")->SetValue(5); EXPECT_EQ(value("x"), 5); }},
        {"<PARAM_LINK from='x' to='O[1].p'/>", [&] { param("x")->SetValue(7); EXPECT_EQ(value("O[1].p"), 7); }},
        {"<PARAM_MULTI_LINK from='O[1].p' to='x'/>", [&] { param("O[1].p")->SetValue(6); EXPECT_EQ(value("x"), 6); }},
        {"<PARAM_CONNECTION id1='O[1].p' id2='x'/>", [&] { param("O[1].p")->SetValue(4); EXPECT_EQ(value("x"), 4); }},
        {"<PARAM_ANIMATED_LINK from='O[1].p' to='x'/>", none},
        {"<FORMULA_PARAM id='f' formula='O[1].p*2'/>", [&] { param("O[1].p")->SetValue(4); EXPECT_EQ(value("f"), 8); }},
        {"<ACTION_TRIGGER event_id='O[1].p.value_changed' script='x = x + 1;'/>",
         [&] {
             const double before = value("x");
             param("O[1].p")->SetValue(9);
             EXPECT_EQ(value("x"), before + 1);
         }},
        {"<ACTION_TRIGGER event_id='go.value_changed' condition_formula='O[1].p' script='x = x + 1;'/>", none},
        {"<ACTION_TRIGGER event_id='go.value_changed' action_id='O[1].act'/>",
         [&] {
             const double before = value("x");
             param("go")->SetValue(value("go") + 1);
             EXPECT_EQ(value("x"), before + 1);
         }},
        {"<ACTION type='Script' id='a2' script='x = x + 1;' requires='O[1].p;x'/>", none},
        {"<STRING_LINK from='O[1].s' to='str'/>",
         [&] {
             FindTypedObject<DataModel::ICaptureString>(*objects(), "O[1].s", false)->SetValue("back");
             EXPECT_EQ(string("str"), "back");
         }},
        {"<STRING_MULTI_LINK from='O[1].s' to='str'/>", none},
        {"<PARAM_TO_STRING_LINK from='O[1].p' to='str'/>", none},
        {"<CONST_PARAM_SELECTOR id='sel' param_ids='O[1].p;x'/>", none},
        {"<PARAM_SELECTOR id='sel' param_ids='O[1].p;x'/>", none},
        {"<STRING_SELECTOR id='ss' string_ids='O[1].s;str'/>", none},
        {"<GROUP id='g' object_ids='O[1].p'/>", none},
        {"<PERSISTENT_PARAMS param_ids='O[1].p'/>", none},
        {"<EXPOSED_OBJECTS object_ids='O[1].p'/>", none},
        {"<PARAM_ANIMATOR id='an' param_id='O[1].p'/>", none},
        {"<CURVE_FROM_PARAM_OVER_TIME id='cv' param_id='O[1].p'/>", none},
        {"<CURVE_VALUE_PARAM id='cvp' curve_id='O[1].c' x_param_id='x'/>", none},
        {"<CURVE_LINK from='O[1].c' to='cc'/>", none},
        {"<FORMULA_CURVE id='fc' formula='O[1].c(x)'/>", none},
        {"<SURFACE_FROM_CURVE_OVER_TIME id='sf' curve_id='O[1].c'/>", none},
        {"<SCRIPT requires='O[1].p;x' script='void f() {}'/>", none},
        {"<PARAM_TEXT param_id='O[1].p'" + text, none},
        {"<IMAGE_PARAM_KNOB param_id='O[1].p'" + text, none},
        {"<PARAM_TOOLTIP param_id='O[1].p'/>", none},
        {"<TEXT string_id='O[1].s'" + text, none},
        {"<CURVE_GRAPH curve_id='O[1].c'" + text, none},
        {"<INVISIBLE_ACTION_BUTTON action_id='O[1].act'" + text, none},
        {"<ACTION type='Sequence' id='seq' action_ids='O[1].act'/><ACTION_TRIGGER event_id='go.value_changed' "
         "action_id='seq'/>",
         [&] {
             const double before = value("x");
             param("go")->SetValue(value("go") + 1);
             EXPECT_EQ(value("x"), before + 1);
         }},
        {"<GROUP id='g' object_ids='O[1].p'/><PERSISTENT_OBJECTS object_ids='g'/>", none},
        {"<POPUP_MENU id='m'><MENU_ITEM name='a' action_id='O[1].act' checked_param_id='O[1].p'/></POPUP_MENU>", none},
        {"<WIDGET id='dw' drag_source_ids='O[1].p' reset_drag_source_on_move='true'" + text, none},
        {"<WIDGET id='dt' drop_target_ids='O[1].p;O[1].s' drop_file_types='txt;' "
         "dropped_file_name_string_ids='O[1].s'" + text, none},
        {"<WIDGET right_click_action='O[1].act'" + text, none},
    };
    for (const auto& [link, follows] : links)
    {
        SCOPED_TRACE(link);
        widget = std::make_unique<CGUISkinWidget>();
        ASSERT_TRUE(Load("<ROW><COLLECTION id='O' count='2' max_count='8'><TEXT value='i'" + text +
                         "<PARAM id='$item_id$.p' max='10' default='1'/><STRING id='$item_id$.s'/>"
                         "<CURVE id='$item_id$.c'/><ACTION type='Script' id='$item_id$.act' script='x = x + 1;' "
                         "requires='x'/></COLLECTION>" + link +
                         "</ROW><PARAM id='x' max='1000'/><PARAM id='go' max='1000'/><STRING id='str'/>"
                         "<CURVE id='cc'/><SCRIPT requires='O.count;go;x;f;O[1].p;O[1].s' script='int unused;'/>"))
            << ::testing::PrintToString(Messages());
        // Many times: each round the link lets go and takes hold again.
        for (int round = 0; round < 20; ++round)
        {
            param("go")->SetValue(round % 2);
            param("x")->SetValue(round);
            Collection("O")->SetCount(1);
            ASSERT_EQ(param("O[1].p"), nullptr);
            // A state captured meanwhile reads no gone object.
            CModelState state;
            widget->GetSkinData().GetSkinModel().GetState(state, nullptr, false);
            param("go")->SetValue(2 + round % 2);
            param("x")->SetValue(round + 1);
            Collection("O")->SetCount(2);
            ASSERT_NE(param("O[1].p"), nullptr);
            follows();
        }
        Collection("O")->SetCount(1);
        widget->UnloadSkin();
        EXPECT_TRUE(Boxes().empty());
    }
    // What a link made again sets off may end the item it links, while it
    // links: a relink that changed a formula whose trigger ended the item
    // being built read it freed.
    const std::string churn = "n = n + 1; if (n &lt; 40) O.count = (n % 3 == 0) ? 0 : 1;";
    for (const auto& [link, follows] : links)
    {
        SCOPED_TRACE("ended while linked again: " + link);
        widget = std::make_unique<CGUISkinWidget>();
        std::string triggers;
        for (const char* event : {"x", "str", "cc", "go", "f", "sf", "fc", "cv", "cvp", "an", "sel", "ss"})
            if (std::string("x str cc go").find(event) != std::string::npos ||
                link.find("id='" + std::string(event) + "'") != std::string::npos)
                triggers +=
                    std::string("<ACTION_TRIGGER event_id='") + event + ".value_changed' script='" + churn + "'/>";
        ASSERT_TRUE(Load("<ROW><COLLECTION id='O' count='2' max_count='8'><TEXT value='i'" + text +
                         "<PARAM id='$item_id$.p' max='10' default='1'/><STRING id='$item_id$.s'/>"
                         "<CURVE id='$item_id$.c'/><ACTION type='Script' id='$item_id$.act' script='x = x + 1;' "
                         "requires='x'/></COLLECTION>" + link +
                         "</ROW><PARAM id='x' max='1000'/><PARAM id='go' max='1000'/><PARAM id='n' max='100000'/>"
                         "<STRING id='str'/><CURVE id='cc'/><SCRIPT requires='O.count;go;x;f;n;str;cc;O[1].p;O[1].s' "
                         "script='int unused;'/>" + triggers))
            << ::testing::PrintToString(Messages());
        for (int round = 0; round < 20; ++round)
        {
            Collection("O")->SetCount(round % 2);
            param("x")->SetValue(round);
            Collection("O")->SetCount(2);
        }
        widget->UnloadSkin();
        Boxes();
    }
}

// A script that ends an item from inside the item's own notifications: a
// value of the item set from outside (a control inside it), or an item that
// lets go (a link cut tells its listeners) while the items after it wait to
// let go. The value, and the items after it, were read freed.
TEST_F(CollectionElementTest, AnItemMayBeEndedFromInsideItsOwnNotifications)
{
    const std::string text = " width='10' height='10'/>";
    for (const char* script : {"O.count = 1;", "O.count = 0;", "O.count = 3;", "O.count = 1; O.count = 4;"})
    {
        SCOPED_TRACE(script);
        ASSERT_TRUE(Load("<ROW><COLLECTION id='O' count='2' max_count='8'><TEXT value='i'" + text +
                         "<PARAM id='$item_id$.p' max='10'/><CURVE id='$item_id$.c'/></COLLECTION></ROW>"
                         "<SURFACE_FROM_CURVE_OVER_TIME id='sf' curve_id='O[1].c'/><PARAM id='n' max='1000'/>"
                         "<SCRIPT requires='O.count;O[1].p;n;sf' script='int unused;'/>"
                         "<ACTION_TRIGGER event_id='O[1].p.value_changed' script='" + std::string(script) + "'/>"
                         "<ACTION_TRIGGER event_id='sf.value_changed' script='n = n + 1; if (n &lt; 20) { " +
                         script + " }'/>"))
            << ::testing::PrintToString(Messages());
        for (int round = 0; round < 10; ++round)
        {
            Collection("O")->SetCount(3);
            if (auto* p = FindTypedObject<DataModel::ICaptureParam>(
                    *widget->GetSkinData().GetSkinModel().GetAllObjects(), "O[1].p", false))
                p->SetValue(round % 10 + 1);
            // What the count says is what is shown.
            ASSERT_EQ(TextCount(), static_cast<size_t>(Collection("O")->GetCount())) << "round " << round;
            Collection("O")->SetCount(0);
            ASSERT_EQ(TextCount(), static_cast<size_t>(Collection("O")->GetCount())) << "round " << round;
        }
        widget->UnloadSkin();
        Boxes();
    }
}

// A script run while items let go may set the count back up: the items it
// asks for take the names the leaving ones still held, so they are built
// once those are gone, whole, and the links follow them.
TEST_F(CollectionElementTest, ACountSetWhileItemsLetGoIsMadeOnceTheyHave)
{
    struct CCase
    {
        int start;
        const char* script;
        int target;
        int count; // once the change and what it set off are done
    };
    const std::vector<CCase> cases = {
        {3, "O.count = 3;", 1, 3}, {2, "O.count = 2;", 1, 2}, {2, "O.count = 3;", 1, 3},
        {3, "O.count = 0; O.count = 3;", 1, 3}, {3, "O.count = 4;", 0, 4}, {3, "O.count = 0;", 1, 0},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.script);
        widget = std::make_unique<CGUISkinWidget>();
        ASSERT_TRUE(Load("<ROW><COLLECTION id='O' count='" + std::to_string(c.start) +
                         "' max_count='8'><TEXT value='i' width='10' height='10'/>"
                         "<PARAM id='$item_id$.p' max='10' default='7'/><CURVE id='$item_id$.c'/>"
                         "</COLLECTION><SURFACE_FROM_CURVE_OVER_TIME id='sf' curve_id='O[1].c'/>"
                         "<PARAM_LINK from='O[1].p' to='x'/>" +
                         (c.start > 2 ? "<PARAM_LINK from='O[2].p' to='y'/>" : "") + "</ROW>"
                         "<PARAM id='n' max='1000'/><PARAM id='x' max='100'/><PARAM id='y' max='100'/>"
                         "<SCRIPT requires='O.count;n;sf;x;y' script='int unused;'/>"
                         "<ACTION_TRIGGER event_id='sf.value_changed' script='n = n + 1; if (n &lt; 2) { " +
                         std::string(c.script) + " }'/>"))
            << ::testing::PrintToString(Messages());
        Boxes();
        auto* objects = widget->GetSkinData().GetSkinModel().GetAllObjects();
        const auto value = [&](const char* id) {
            auto* found = FindTypedObject<DataModel::IConstCaptureParam>(*objects, id, false);
            return found != nullptr ? found->GetValue() : -1.0;
        };
        Collection("O")->SetCount(c.target);
        EXPECT_EQ(Collection("O")->GetCount(), c.count);
        EXPECT_EQ(TextCount(), static_cast<size_t>(c.count));
        EXPECT_TRUE(Boxes().empty());
        // Only what is linked is kept.
        EXPECT_EQ(Has("O[1].c"), c.count > 1);
        for (int i = 1; i < std::min(c.count, c.start > 2 ? 3 : 2); ++i)
        {
            const std::string id = "O[" + std::to_string(i) + "].p";
            auto* p = FindTypedObject<DataModel::ICaptureParam>(*objects, id.c_str(), false);
            ASSERT_NE(p, nullptr) << id;
            p->SetValue(i + 2);
            EXPECT_EQ(value(i == 1 ? "x" : "y"), i + 2) << id;
        }
        widget->UnloadSkin();
        Boxes();
    }
}

// What runs in an item may end that item: its action run by a trigger or a
// sequence, or a trigger of its own.
TEST_F(CollectionElementTest, WhatRunsInAnItemMayEndIt)
{
    const std::string item = "<ACTION type='Script' id='$item_id$.act' script='m = m + 1; if ($item_index$ == 1) { ";
    const std::vector<std::pair<std::string, std::string>> runs = {
        {"", "<ACTION_TRIGGER event_id='go.value_changed' action_id='O[1].act'/>"},
        {"", "<ACTION type='Sequence' id='seq' action_ids='O[1].act;O[2].act;O[1].act'/>"
             "<ACTION_TRIGGER event_id='go.value_changed' action_id='seq'/>"},
        {"<ACTION_TRIGGER event_id='go.value_changed' action_id='$item_id$.act'/>", ""},
    };
    for (const char* script : {"O.count = 1;", "O.count = 0;", "O.count = 1; O.count = 3;", "O.count = 0; O.count = 3;"})
        for (const auto& [inItem, outside] : runs)
        {
            SCOPED_TRACE(std::string(script) + " " + inItem + outside);
            widget = std::make_unique<CGUISkinWidget>();
            ASSERT_TRUE(Load("<ROW><COLLECTION id='O' count='3' max_count='8'><TEXT value='i' width='10' "
                             "height='10'/>" + item + script + " }' requires='m;O.count'/>" + inItem +
                             "</COLLECTION>" + outside + "</ROW><PARAM id='m' max='1000'/><PARAM id='go' max='1000'/>"
                             "<SCRIPT requires='O.count;go;m' script='int unused;'/>"))
                << ::testing::PrintToString(Messages());
            auto* objects = widget->GetSkinData().GetSkinModel().GetAllObjects();
            auto* go = FindTypedObject<DataModel::ICaptureParam>(*objects, "go", false);
            auto* m = FindTypedObject<DataModel::IConstCaptureParam>(*objects, "m", false);
            ASSERT_NE(go, nullptr);
            for (int round = 1; round <= 3; ++round)
            {
                const double before = m->GetValue();
                go->SetValue(round);
                EXPECT_GT(m->GetValue(), before) << round;
                EXPECT_EQ(TextCount(), static_cast<size_t>(Collection("O")->GetCount())) << round;
                Collection("O")->SetCount(3);
            }
            widget->UnloadSkin();
            Boxes();
        }
}

// A Sequence whose step cuts an item it names passes by what went and runs
// the rest, the actions outside the collection too; one whose step ends its
// own item stops there.
TEST_F(CollectionElementTest, ASequenceRunsOnPastTheItemsItsStepsEnd)
{
    struct CCase
    {
        const char* script; // run by O[1].act
        const char* sequence; // "seq", listed outside, or "O[1].seq", in the items
        double steps;       // O[1].act runs per pass
        double bumps;       // bump runs per pass
    };
    const std::vector<CCase> cases = {
        {"O.count = 2;", "seq", 2, 1},
        {"O.count = 1;", "seq", 1, 1},
        {"O.count = 0;", "seq", 1, 1},
        {"O.count = 1; O.count = 3;", "seq", 2, 1},
        {"O.count = 0; O.count = 3;", "seq", 2, 1},
        {"O.count = 2;", "O[1].seq", 2, 1},
        {"O.count = 1;", "O[1].seq", 1, 0},
        {"O.count = 0; O.count = 3;", "O[1].seq", 1, 0},
    };
    const std::string steps = "O[1].act;O[2].act;O[1].act;bump";
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.script) + " " + c.sequence);
        const bool inItems = std::string(c.sequence) != "seq";
        widget = std::make_unique<CGUISkinWidget>();
        ASSERT_TRUE(Load("<ROW><COLLECTION id='O' count='3' max_count='8'><TEXT value='i' width='10' height='10'/>"
                         "<ACTION type='Script' id='$item_id$.act' script='if ($item_index$ == 1) { m = m + 1; " +
                         std::string(c.script) + " }' requires='m;O.count'/>" +
                         (inItems ? "<ACTION type='Sequence' id='$item_id$.seq' action_ids='" + steps + "'/>" : "") +
                         "</COLLECTION>" +
                         (inItems ? "" : "<ACTION type='Sequence' id='seq' action_ids='" + steps + "'/>") +
                         "</ROW><ACTION type='Script' id='bump' script='b = b + 1;' requires='b'/>"
                         "<PARAM id='m' max='1000'/><PARAM id='b' max='1000'/><PARAM id='go' max='1000'/>"
                         "<ACTION_TRIGGER event_id='go.value_changed' action_id='" +
                         c.sequence + "'/><SCRIPT requires='O.count;go;m;b' script='int unused;'/>"))
            << ::testing::PrintToString(Messages());
        auto* objects = widget->GetSkinData().GetSkinModel().GetAllObjects();
        auto* go = FindTypedObject<DataModel::ICaptureParam>(*objects, "go", false);
        auto* m = FindTypedObject<DataModel::IConstCaptureParam>(*objects, "m", false);
        auto* b = FindTypedObject<DataModel::IConstCaptureParam>(*objects, "b", false);
        ASSERT_NE(go, nullptr);
        for (int round = 1; round <= 3; ++round)
        {
            go->SetValue(round);
            EXPECT_EQ(m->GetValue(), c.steps * round) << round;
            EXPECT_EQ(b->GetValue(), c.bumps * round) << round;
            Collection("O")->SetCount(3);
        }
        widget->UnloadSkin();
        for (const auto& box : Boxes())
            ADD_FAILURE() << box.text;
    }
}

// A selector whose listed item goes works on with the targets still there:
// the chosen one reads and takes writes, and the slot of the one away reads
// as nothing until it comes back, chosen or not.
TEST_F(CollectionElementTest, ASelectorWorksOnWhileAListedItemIsAway)
{
    for (const char* kind : {"PARAM_SELECTOR", "CONST_PARAM_SELECTOR"})
    {
        SCOPED_TRACE(kind);
        const bool writable = std::string(kind) == "PARAM_SELECTOR";
        widget = std::make_unique<CGUISkinWidget>();
        ASSERT_TRUE(Load("<ROW><COLLECTION id='O' count='3' max_count='8'><TEXT value='i' width='10' "
                         "height='10'/><PARAM id='$item_id$.p' max='10' default='7'/></COLLECTION><" +
                         std::string(kind) + " id='sel' param_ids='x;O[1].p;O[2].p'/></ROW>"
                         "<PARAM id='x' max='10' default='2'/><PARAM id='n' max='100000'/>"
                         "<ACTION_TRIGGER event_id='sel.value_changed' script='n = n + 1;' requires='n'/>"
                         "<SCRIPT requires='O.count;x;n;sel;sel.selected_index' script='int unused;'/>"))
            << ::testing::PrintToString(Messages());
        auto* objects = widget->GetSkinData().GetSkinModel().GetAllObjects();
        const auto param = [&](const char* id) { return FindTypedObject<DataModel::ICaptureParam>(*objects, id, false); };
        auto* index = param("sel.selected_index");
        auto* sel = FindTypedObject<DataModel::IConstCaptureParam>(*objects, "sel", false);
        auto* writableSel = param("sel");
        auto* n = param("n");
        ASSERT_NE(sel, nullptr);
        for (int round = 0; round < 3; ++round)
        {
            index->SetValue(0);
            Collection("O")->SetCount(2);
            param("x")->SetValue(6 - round);
            EXPECT_EQ(sel->GetValue(), 6 - round) << "x, chosen, is there";
            if (writable)
            {
                writableSel->SetValue(9);
                EXPECT_EQ(param("x")->GetValue(), 9);
            }
            index->SetValue(1);
            param("O[1].p")->SetValue(4);
            EXPECT_EQ(sel->GetValue(), 4);
            index->SetValue(2);
            EXPECT_EQ(index->GetValue(), 2) << "the choice of the one away stays";
            EXPECT_EQ(sel->GetValue(), 0) << "and reads as nothing";
            const double told = n->GetValue();
            Collection("O")->SetCount(3);
            EXPECT_EQ(index->GetValue(), 2);
            EXPECT_EQ(sel->GetValue(), 7) << "the new O[2].p, told";
            EXPECT_GT(n->GetValue(), told);
            if (writable)
            {
                writableSel->SetValue(5);
                EXPECT_EQ(param("O[2].p")->GetValue(), 5);
            }
        }
        widget->UnloadSkin();
        for (const auto& box : Boxes())
            ADD_FAILURE() << box.text;
    }
}

// What a selector's change sets off may end the item the selector is in,
// with its old target in a gesture or not.
TEST_F(CollectionElementTest, ASelectorsChangeMayEndItsItem)
{
    for (const bool gesture : {true, false})
        for (const char* event : {"$item_id$.sel.value_changed", "$item_id$.sel.selected_index.value_changed"})
        {
            SCOPED_TRACE(std::string(event) + (gesture ? " in a gesture" : ""));
            widget = std::make_unique<CGUISkinWidget>();
            ASSERT_TRUE(Load("<ROW><COLLECTION id='O' count='3' max_count='8'><TEXT value='i' width='10' "
                             "height='10'/><PARAM_SELECTOR id='$item_id$.sel' param_ids='x;y'/><ACTION_TRIGGER "
                             "event_id='" + std::string(event) + "' script='m = m + 1; if (go > 0) { O.count = 1; }' "
                             "requires='m;O.count;go'/></COLLECTION></ROW><PARAM id='m' max='1000'/>"
                             "<PARAM id='go' max='10'/><PARAM id='x' max='10' default='2'/><PARAM id='y' max='10' "
                             "default='3'/><SCRIPT requires='O.count;m;go;x;y;O[1].sel;O[1].sel.selected_index' "
                             "script='int unused;'/>"))
                << ::testing::PrintToString(Messages());
            auto* objects = widget->GetSkinData().GetSkinModel().GetAllObjects();
            const auto param = [&](const char* id) {
                return FindTypedObject<DataModel::ICaptureParam>(*objects, id, false);
            };
            param("O[1].sel.selected_index")->SetValue(0);
            auto* x = param("x");
            if (gesture)
                x->BeginCapture();
            param("go")->SetValue(1);
            const double before = param("m")->GetValue();
            param("O[1].sel.selected_index")->SetValue(1);
            EXPECT_GT(param("m")->GetValue(), before);
            EXPECT_EQ(Collection("O")->GetCount(), 1);
            if (gesture)
                x->EndCapture();
            EXPECT_FALSE(x->IsCapturing());
            Collection("O")->SetCount(3);
            widget->UnloadSkin();
            Boxes();
        }
}

// What a link's write sets off may end the item the link is in: every kind
// of link, written by its source and made again by its item coming back.
TEST_F(CollectionElementTest, WhatALinksWriteSetsOffMayEndIt)
{
    struct CLink
    {
        const char* element; // in B's items
        const char* written; // "x" or "sx", whose change ends B
    };
    const std::vector<CLink> links = {
        {"<PARAM_LINK from='y' to='x'/>", "x"},
        {"<PARAM_MULTI_LINK from='y' to='x'/>", "x"},
        {"<PARAM_ANIMATED_LINK from='y' to='x' duration_ms='0'/>", "x"},
        {"<PARAM_TO_STRING_LINK from='y' to='sx'/>", "sx"},
        {"<STRING_LINK from='sy' to='sx'/>", "sx"},
        {"<STRING_MULTI_LINK from='sy' to='sx'/>", "sx"},
        // Made when O's item comes, and writing then.
        {"<FORMULA_PARAM id='$item_id$.f' formula='O[1].p*2+y'/><PARAM_LINK from='$item_id$.f' to='x'/>", "x"},
    };
    for (const CLink& link : links)
        for (const char* cut : {"B.count = 0;", "B.count = 0; B.count = 3;", "B.count = 1;"})
        {
            SCOPED_TRACE(std::string(link.element) + " " + cut);
            widget = std::make_unique<CGUISkinWidget>();
            ASSERT_TRUE(Load("<ROW><COLLECTION id='O' count='1' max_count='8'><TEXT value='o' width='10' "
                             "height='10'/><PARAM id='$item_id$.p' max='10' default='5'/></COLLECTION>"
                             "<COLLECTION id='B' count='3' max_count='8'><TEXT value='b' width='10' height='10'/>" +
                             std::string(link.element) + "</COLLECTION></ROW><ACTION_TRIGGER event_id='" +
                             link.written + ".value_changed' script='m = m + 1; if (go > 0) { " + cut +
                             " }' requires='m;B.count;go'/><PARAM id='x' max='1000'/><PARAM id='y' max='1000'/>"
                             "<STRING id='sx'/><STRING id='sy'/><PARAM id='m' max='100000'/><PARAM id='go' max='10'/>"
                             "<SCRIPT requires='O.count;B.count;x;y;sx;sy;m;go' script='int unused;'/>"))
                << ::testing::PrintToString(Messages());
            auto* objects = widget->GetSkinData().GetSkinModel().GetAllObjects();
            auto* m = FindTypedObject<DataModel::IConstCaptureParam>(*objects, "m", false);
            FindTypedObject<DataModel::ICaptureParam>(*objects, "go", false)->SetValue(1);
            for (int round = 1; round <= 3; ++round)
            {
                const double before = m->GetValue();
                if (round == 3)
                {
                    Collection("O")->SetCount(0);
                    Collection("O")->SetCount(2);
                }
                else if (std::string(link.written) == "x" || std::string(link.element).find("from='y'") != std::string::npos)
                    FindTypedObject<DataModel::ICaptureParam>(*objects, "y", false)->SetValue(10 * round);
                else
                    FindTypedObject<DataModel::ICaptureString>(*objects, "sy", false)
                        ->SetValue(std::to_string(round).c_str());
                // The formula's link waits for O[1] until round 3.
                if ((round < 3) != (std::string(link.element).find("O[1]") != std::string::npos))
                    EXPECT_GT(m->GetValue(), before) << round;
                Collection("B")->SetCount(3);
            }
            widget->UnloadSkin();
            Boxes();
        }
}

// A link's write may end the item its target is in, and the link goes on
// without it.
TEST_F(CollectionElementTest, ALinksWriteMayEndItsTargetsItem)
{
    // Built again, the item's p is the link's new target, which the write
    // under way does not write: each write rebuilt it, until the load's
    // budget ran out (2 s, and O[0].p missing after).
    for (const bool rebuild : {false, true})
        for (const char* link : {"<PARAM_LINK from='y' to='O[0].p'/>", "<PARAM_MULTI_LINK from='y' to='O[0].p;z'/>",
                                 "<PARAM_ANIMATED_LINK from='y' to='O[0].p' duration_ms='0'/>"})
        {
            SCOPED_TRACE(std::string(link) + (rebuild ? " rebuilding" : ""));
            widget = std::make_unique<CGUISkinWidget>();
            ASSERT_TRUE(Load("<ROW><COLLECTION id='O' count='2' max_count='8'><TEXT value='o' width='10' height='10'/>"
                             "<PARAM id='$item_id$.p' max='100' default='5'/><ACTION_TRIGGER "
                             "event_id='$item_id$.p.value_changed' script='m = m + 1; if (go > 0) { O.count = 0; " +
                             std::string(rebuild ? "O.count = 2; " : "") +
                             "}' requires='go;m;O.count'/></COLLECTION></ROW>" + std::string(link) +
                             "<PARAM id='y' max='100'/><PARAM id='z' max='100'/><PARAM id='go' max='1'/>"
                             "<PARAM id='m' max='1000000'/><SCRIPT requires='O.count;y;z;go;m' script='int unused;'/>"))
                << ::testing::PrintToString(Messages());
            auto* objects = widget->GetSkinData().GetSkinModel().GetAllObjects();
            const auto param = [&](const char* id) {
                return FindTypedObject<DataModel::ICaptureParam>(*objects, id, false);
            };
            param("go")->SetValue(1);
            const double before = param("m")->GetValue();
            param("y")->SetValue(50);
            EXPECT_EQ(Collection("O")->GetCount(), rebuild ? 2 : 0);
            EXPECT_LE(param("m")->GetValue() - before, 2);
            EXPECT_EQ(Has("O[0].p"), rebuild);
            EXPECT_TRUE(Boxes().empty());
            param("go")->SetValue(0);
            Collection("O")->SetCount(2);
            param("y")->SetValue(60);
            ASSERT_NE(param("O[0].p"), nullptr);
            EXPECT_EQ(param("O[0].p")->GetValue(), 60);
            widget->UnloadSkin();
            Boxes();
        }
}

// A link enabled again inside its own write brings its target up to date, as
// enabling does anywhere else: only a target its write gave it is left.
TEST_F(CollectionElementTest, ALinkEnabledAgainInsideItsOwnWriteWritesItsTarget)
{
    ASSERT_TRUE(Load("<PARAM_LINK id='lnk' from='y' to='x'/><ACTION_TRIGGER event_id='x.value_changed' "
                     "script='if (go > 0) { lnk.enabled = 0; y = 20; lnk.enabled = 1; }' "
                     "requires='go;y;lnk.enabled'/><PARAM id='x' max='100'/><PARAM id='y' max='100'/>"
                     "<PARAM id='go' max='1'/><SCRIPT requires='x;y;go' script='int unused;'/>"))
        << ::testing::PrintToString(Messages());
    auto* objects = widget->GetSkinData().GetSkinModel().GetAllObjects();
    const auto param = [&](const char* id) { return FindTypedObject<DataModel::ICaptureParam>(*objects, id, false); };
    param("go")->SetValue(1);
    param("y")->SetValue(50);
    EXPECT_EQ(param("y")->GetValue(), 20);
    EXPECT_EQ(param("x")->GetValue(), 20);
}

// What a link passes on other than a write may end the item it is in too: a
// gesture begun or ended, a setting written, a cut while a gesture is open.
TEST_F(CollectionElementTest, WhatALinkPassesOnMayEndIt)
{
    struct CCase
    {
        const char* link;  // in B's items; "l" where its settings are written
        const char* event; // whose change ends B
        char step; // 'b' gesture begun, 'e' ended, 'r' reversed, 'n' enabled, 'g' enabled in a gesture,
                   // 'c' cut in a gesture
    };
    const std::vector<CCase> cases = {
        {"<PARAM_MULTI_LINK from='y' to='x'/>", "x.capturing", 'b'},
        {"<PARAM_MULTI_LINK from='y' to='x'/>", "x.capturing", 'e'},
        {"<PARAM_MULTI_LINK from='y' to='x;z'/>", "x.capturing", 'b'},
        {"<PARAM_LINK from='y' to='x'/>", "x.capturing", 'b'},
        {"<PARAM_LINK from='y' to='x'/>", "x.capturing", 'e'},
        {"<PARAM_ANIMATED_LINK from='y' to='x' duration_ms='100'/>", "x.capturing", 'e'},
        {"<PARAM_ANIMATED_LINK from='y' to='x' duration_ms='100'/>", "x.capturing", 'b'},
        {"<PARAM_ANIMATED_LINK id='$item_id$.l' from='y' to='x' duration_ms='100' enabled='false'/>", "x.capturing",
         'g'},
        {"<PARAM_LINK id='$item_id$.l' from='y' to='x' enabled='false'/>", "x.capturing", 'g'},
        {"<PARAM_LINK id='$item_id$.l' from='y' to='x'/>", "x", 'r'},
        {"<PARAM_MULTI_LINK id='$item_id$.l' from='y' to='x'/>", "x", 'r'},
        {"<PARAM_LINK id='$item_id$.l' from='y' to='x' enabled='false'/>", "x", 'n'},
        {"<PARAM_MULTI_LINK id='$item_id$.l' from='y' to='x' enabled='false'/>", "x", 'n'},
        {"<PARAM_ANIMATED_LINK id='$item_id$.l' from='y' to='x' duration_ms='0' enabled='false'/>", "x", 'n'},
        {"<PARAM_TO_STRING_LINK id='$item_id$.l' from='y' to='sx' enabled='false'/>", "sx", 'n'},
        {"<STRING_MULTI_LINK id='$item_id$.l' from='sy' to='sx' enabled='false'/>", "sx", 'n'},
        {"<PARAM_LINK from='O[1].p' to='x'/>", "x.capturing", 'c'},
        {"<PARAM_MULTI_LINK from='O[1].p' to='x'/>", "x.capturing", 'c'},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.link) + " " + c.step);
        const char* setting = c.step == 'r' ? "reverse" : "enabled";
        const std::string itemTrigger =
            c.step == 'r' || c.step == 'n' || c.step == 'g'
                ? std::string("<ACTION_TRIGGER event_id='go2.value_changed' condition_formula='$item_index$ == 0' "
                              "script='$item_id$.l.") + setting + " = 1;' requires='$item_id$.l." + setting + "'/>"
                : std::string();
        widget = std::make_unique<CGUISkinWidget>();
        ASSERT_TRUE(Load("<ROW><COLLECTION id='O' count='2' max_count='8'><TEXT value='o' width='10' height='10'/>"
                         "<PARAM id='$item_id$.p' max='1000' default='5'/></COLLECTION><COLLECTION id='B' "
                         "count='3' max_count='8'><TEXT value='b' width='10' height='10'/>" +
                         std::string(c.link) + itemTrigger + "</COLLECTION></ROW><ACTION_TRIGGER event_id='" +
                         c.event + ".value_changed' script='m = m + 1; if (go > 0) { B.count = 0; }' "
                         "requires='m;B.count;go'/><PARAM id='x' max='1000'/><PARAM id='y' max='1000'/>"
                         "<PARAM id='z' max='1000'/><STRING id='sx'/><STRING id='sy'/><PARAM id='m' max='100000'/>"
                         "<PARAM id='go' max='10'/><PARAM id='go2' max='10'/>"
                         "<SCRIPT requires='O.count;B.count;x;y;z;sx;sy;m;go;go2' script='int unused;'/>"))
            << ::testing::PrintToString(Messages());
        auto* objects = widget->GetSkinData().GetSkinModel().GetAllObjects();
        const auto param = [&](const char* id) {
            return FindTypedObject<DataModel::ICaptureParam>(*objects, id, false);
        };
        switch (c.step)
        {
        case 'b':
            param("go")->SetValue(1);
            param("y")->BeginCapture();
            param("y")->EndCapture();
            break;
        case 'e':
            param("y")->BeginCapture();
            param("go")->SetValue(1);
            param("y")->EndCapture();
            break;
        case 'g':
            param("y")->BeginCapture();
            param("go")->SetValue(1);
            param("go2")->SetValue(1);
            param("y")->EndCapture();
            break;
        case 'c':
            param("O[1].p")->BeginCapture();
            param("go")->SetValue(1);
            Collection("O")->SetCount(1);
            break;
        default:
            param("y")->SetValue(7);
            FindTypedObject<DataModel::ICaptureString>(*objects, "sy", false)->SetValue("7");
            param("go")->SetValue(1);
            param("go2")->SetValue(1);
            break;
        }
        EXPECT_EQ(Collection("B")->GetCount(), 0);
        EXPECT_FALSE(param("x")->IsCapturing());
        widget->UnloadSkin();
        Boxes();
    }
}

// A selector listing an item's object lets go of all its targets when the
// item goes, and its choice comes back with them.
TEST_F(CollectionElementTest, ASelectorKeepsItsChoiceAcrossItsItemsRebuild)
{
    for (const char* kind : {"PARAM_SELECTOR", "CONST_PARAM_SELECTOR"})
        for (int chosen : {0, 1, 2})
        {
            SCOPED_TRACE(std::string(kind) + " choosing " + std::to_string(chosen));
            widget = std::make_unique<CGUISkinWidget>();
            ASSERT_TRUE(Load("<ROW><COLLECTION id='O' count='3' max_count='8'><TEXT value='i' width='10' "
                             "height='10'/><PARAM id='$item_id$.p' max='10' default='7'/></COLLECTION><" +
                             std::string(kind) + " id='sel' param_ids='x;O[1].p;O[2].p'/></ROW>"
                             "<PARAM id='x' max='10' default='2'/>"
                             "<SCRIPT requires='O.count;x;sel;sel.selected_index' script='int unused;'/>"))
                << ::testing::PrintToString(Messages());
            auto* objects = widget->GetSkinData().GetSkinModel().GetAllObjects();
            auto* index = FindTypedObject<DataModel::ICaptureParam>(*objects, "sel.selected_index", false);
            auto* sel = FindTypedObject<DataModel::IConstCaptureParam>(*objects, "sel", false);
            ASSERT_NE(index, nullptr);
            ASSERT_NE(sel, nullptr);
            index->SetValue(chosen);
            const std::string id = chosen == 0 ? "x" : "O[" + std::to_string(chosen) + "].p";
            const auto chosenParam = [&] { return FindTypedObject<DataModel::ICaptureParam>(*objects, id.c_str(), false); };
            for (int round = 0; round < 4; ++round)
            {
                Collection("O")->SetCount(1);
                // Chosen while the targets are gone: the choice waits for
                // them, out of range as in it.
                if (round == 1)
                    index->SetValue(7);
                if (round == 2)
                {
                    index->SetValue(-1);
                    index->SetValue(chosen);
                }
                if (round == 3)
                    index->SetValue(-1);
                Collection("O")->SetCount(3);
                if (round == 1)
                {
                    EXPECT_EQ(index->GetValue(), 3);
                    index->SetValue(chosen);
                }
                if (round == 3)
                {
                    EXPECT_EQ(index->GetValue(), -1);
                    index->SetValue(chosen);
                }
                EXPECT_EQ(index->GetValue(), chosen) << round;
                chosenParam()->SetValue(4 + round);
                EXPECT_EQ(sel->GetValue(), 4 + round) << round;
            }
            if (auto* writable = FindTypedObject<DataModel::ICaptureParam>(*objects, "sel", false))
            {
                writable->SetValue(9);
                EXPECT_EQ(chosenParam()->GetValue(), 9);
            }
            widget->UnloadSkin();
            Boxes();
        }
}

// The content of a collection is first built as a prototype, before any
// collection has items: a link it makes into another collection's item waits
// for the real items, and a name that is wrong still fails the load.
TEST_F(CollectionElementTest, ContentMayLinkIntoAnotherCollectionsItem)
{
    const auto value = [this](const char* id) {
        auto* found = FindTypedObject<DataModel::IConstCaptureParam>(
            *widget->GetSkinData().GetSkinModel().GetAllObjects(), id, false);
        return found != nullptr ? found->GetValue() : -1.0;
    };
    const std::string o = "<PARAM id='x' max='100'/><ROW><COLLECTION id='O' count='2' max_count='8'>"
                          "<TEXT value='i' width='10' height='10'/><PARAM id='$item_id$.p' max='10' default='5'/>"
                          "</COLLECTION>";
    struct CCase
    {
        std::string content;
        bool loads;
        double x; // after the load, when the link is made; -1 where nothing reads x
    };
    std::vector<CCase> cases = {
        {"<COLLECTION id='B' count='0' max_count='8'><PARAM_LINK from='O[1].p' to='x'/></COLLECTION>", true, -1},
        {"<COLLECTION id='B' count='1' max_count='8'><PARAM_LINK from='O[1].p' to='x'/></COLLECTION>", true, 5},
        {"<COLLECTION id='B' count='1' max_count='8'><FORMULA_PARAM id='$item_id$.f' formula='O[0].p*2'/>"
         "<PARAM_LINK from='$item_id$.f' to='x'/></COLLECTION>",
         true, 10},
        {"<FOREACH id='E' collection_id='O'><PARAM_LINK from='O[1].p' to='x'/></FOREACH>", true, 5},
        {"<COLLECTION id='B' count='1' max_count='8'><PARAM_TEXT param_id='O[1].p' width='10' height='10'/>"
         "</COLLECTION>",
         true, -1},
        {"<COLLECTION id='B' count='0' max_count='8'><PARAM_LINK from='nothere' to='x'/></COLLECTION>", false, 0},
        {"<COLLECTION id='B' count='0' max_count='8'><PARAM_LINK from='Q[1].p' to='x'/></COLLECTION>", false, 0},
        {"<COLLECTION id='B' count='0' max_count='8'><PARAM_LINK from='O[1].p' to='nothere'/></COLLECTION>", false,
         0},
    };
    // Names that look like items of O and never can be, in the content
    // alone and in an item too.
    for (const char* count : {"0", "1"})
        for (const char* id : {"O[8].p", "O[99999999999].p", "O[01].p", "O[-1].p", "O[x].p", "O[5]", "x[1].p"})
            cases.push_back({std::string("<COLLECTION id='B' count='") + count + "' max_count='8'><PARAM_LINK from='" +
                                 id + "' to='x'/></COLLECTION>",
                             false, 0});
    // A FOREACH keeps no more items than its sources may have.
    cases.push_back({"<FOREACH id='E' collection_id='O'><TEXT value='e' width='10' height='10'/></FOREACH>"
                     "<COLLECTION id='B' count='1' max_count='8'><PARAM_LINK from='E[8].p' to='x'/></COLLECTION>",
                     false, 0});
    // FOREACHs that follow each other round bound nothing.
    for (const char* sources : {"E", "F", "F;O"})
        cases.push_back({std::string("<FOREACH id='E' collection_id='") + sources +
                             "'><TEXT value='e' width='10' height='10'/></FOREACH><FOREACH id='F' collection_id='E'>"
                             "<TEXT value='f' width='10' height='10'/></FOREACH><PARAM_LINK from='E[3].p' to='x'/>",
                         true, -1});

    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.content);
        widget = std::make_unique<CGUISkinWidget>();
        ASSERT_EQ(Load(o + c.content + "</ROW>"), c.loads) << ::testing::PrintToString(Messages());
        if (!c.loads)
            continue;
        if (c.x >= 0)
            EXPECT_EQ(value("x"), c.x);
        // The link follows O's item away and back.
        for (int round = 0; round < 3; ++round)
        {
            Collection("O")->SetCount(0);
            Collection("O")->SetCount(2);
        }
        if (c.x >= 0)
        {
            // Only the linked one of the two is kept.
            for (const char* id : {"O[0].p", "O[1].p"})
                if (auto* p = FindTypedObject<DataModel::ICaptureParam>(
                        *widget->GetSkinData().GetSkinModel().GetAllObjects(), id, false))
                    p->SetValue(3);
            EXPECT_EQ(value("x"), c.x / 5 * 3);
        }
        widget->UnloadSkin();
        Boxes();
    }
    // A member no item has: once the link's item is built with O[1] there,
    // it says so, naming the link's element (the items' errors do not fail
    // the load). Items are played after their document: no line.
    for (const bool inItem : {true, false})
        for (const char* oCount : {"2", "1"})
        {
            SCOPED_TRACE(std::string(oCount) + (inItem ? " in B" : " at the root"));
            widget = std::make_unique<CGUISkinWidget>();
            const std::string link = "<PARAM_LINK from='O[1].nothere' to='x'/>";
            std::string skin = o + (inItem ? "<COLLECTION id='B' count='1' max_count='8'>" + link + "</COLLECTION>" : "") +
                               "</ROW>" + (inItem ? "" : link) + "<SCRIPT requires='O.count' script='int unused;'/>";
            skin.replace(skin.find("count='2'"), 9, std::string("count='") + oCount + "'");
            Load(skin);
            const auto said = [&] {
                std::string all = ::testing::PrintToString(Messages());
                for (const auto& box : Boxes())
                    all += box.text;
                return all.find(std::string(inItem ? "PARAM_LINK" : "PARAM_LINK (line 1)") +
                                ": O[1].nothere: Unknown identifier") != std::string::npos;
            };
            if (std::string(oCount) == "1")
            {
                EXPECT_FALSE(said()) << "O[1] may yet come";
                Collection("O")->SetCount(2);
            }
            EXPECT_TRUE(said());
            widget->UnloadSkin();
        }
    // Many such links say so in the order of their lines.
    std::string skin = o;
    skin.replace(skin.find("count='2'"), 9, "count='1'");
    skin += "</ROW>";
    for (int line = 2; line <= 13; ++line)
        skin += "\n<PARAM_LINK from='O[1].nothere" + std::to_string(line) + "' to='x'/>";
    widget = std::make_unique<CGUISkinWidget>();
    Load(skin + "<SCRIPT requires='O.count' script='int unused;'/>");
    Boxes();
    Collection("O")->SetCount(2);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    size_t at = 0;
    for (int line = 2; line <= 13; ++line)
    {
        const std::string message = "PARAM_LINK (line " + std::to_string(line) + "): O[1].nothere" +
                                    std::to_string(line) + ": Unknown identifier";
        const size_t found = boxes[0].text.find(message, at);
        ASSERT_NE(found, std::string::npos) << message << " after " << at << " in " << boxes[0].text;
        at = found + message.size();
    }
    widget->UnloadSkin();
}

// An item whose link names another collection's item that is not there
// (before it in the skin, or its count short) waits for it: no message, and
// the link is made when the item comes, and follows it from then on.
TEST_F(CollectionElementTest, AnItemsLinkToAnItemNotThereWaitsForIt)
{
    const auto objects = [this] { return widget->GetSkinData().GetSkinModel().GetAllObjects(); };
    const auto value = [&](const std::string& id) {
        auto* found = FindTypedObject<DataModel::IConstCaptureParam>(*objects(), id.c_str(), false);
        return found != nullptr ? found->GetValue() : -1.0;
    };
    const auto set = [&](const char* id, double v) {
        auto* found = FindTypedObject<DataModel::ICaptureParam>(*objects(), id, false);
        ASSERT_NE(found, nullptr) << id;
        found->SetValue(v);
    };
    const std::string o = "<COLLECTION id='O' count='OC' max_count='8'><TEXT value='o' width='10' height='10'/>"
                          "<PARAM id='$item_id$.p' max='10' default='5'/></COLLECTION>";
    const std::vector<std::string> links = {
        "<PARAM_LINK from='O[1].p' to='$item_id$.q'/>",
        "<FORMULA_PARAM id='$item_id$.f' formula='O[1].p*2'/><PARAM_LINK from='$item_id$.f' to='$item_id$.r'/>"
        "<PARAM_LINK from='O[1].p' to='$item_id$.q'/>",
    };
    for (const std::string& link : links)
        for (const bool bFirst : {false, true})
            for (const int oCount : {0, 1, 2})
            {
                SCOPED_TRACE(link + (bFirst ? " B first" : " O first") + ", O of " + std::to_string(oCount));
                const std::string b = "<COLLECTION id='B' count='2' max_count='8'><TEXT value='b' width='10' "
                                      "height='10'/><PARAM id='$item_id$.q' max='10'/><PARAM id='$item_id$.r' "
                                      "max='30'/>" +
                                      link + "</COLLECTION>";
                std::string oc = o;
                oc.replace(oc.find("OC"), 2, std::to_string(oCount));
                widget = std::make_unique<CGUISkinWidget>();
                ASSERT_TRUE(Load("<ROW>" + (bFirst ? b + oc : oc + b) +
                                 "</ROW><SCRIPT requires='O.count;B.count' script='int unused;'/>"))
                    << ::testing::PrintToString(Messages());
                for (const auto& box : Boxes())
                    ADD_FAILURE() << box.text;
                for (int round = 0; round < 3; ++round)
                {
                    Collection("B")->SetCount(round == 1 ? 3 : 2);
                    Collection("O")->SetCount(oCount);
                    EXPECT_TRUE(Boxes().empty());
                    Collection("O")->SetCount(2);
                    EXPECT_TRUE(Boxes().empty());
                    set("O[1].p", 3 + round);
                    for (const char* item : {"B[0]", "B[1]"})
                    {
                        EXPECT_EQ(value(std::string(item) + ".q"), 3 + round) << item << " round " << round;
                        if (link.find("FORMULA") != std::string::npos)
                            EXPECT_EQ(value(std::string(item) + ".r"), 2 * (3 + round)) << item;
                    }
                }
                widget->UnloadSkin();
                Boxes();
            }
}

// What an inner collection's item build sets off may end the outer item that
// holds it, or another: that waits for the build.
TEST_F(CollectionElementTest, AnInnerItemsBuildMayEndTheItemItIsIn)
{
    struct CCase
    {
        const char* script; // run when an inner item's link writes x
        int outer;          // O's count before the inner growth
        int inner;          // the outer item whose collection grows to 3
        int after;          // O's count once the growth and what it set off are done; -1: any
    };
    const std::vector<CCase> cases = {
        {"O.count = 0;", 1, 0, 0},       {"O.count = 0; O.count = 2;", 1, 0, 2}, {"O.count = 1;", 2, 1, 1},
        {"O.count = 1;", 2, 0, 1},       {"P.count = 0;", 1, 0, 1},
        {"O.count = O.count + 1;", 1, 0, -1},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.script) + " in O[" + std::to_string(c.inner) + "]");
        widget = std::make_unique<CGUISkinWidget>();
        ASSERT_TRUE(Load("<ROW><COLLECTION id='O' count='" + std::to_string(c.outer) +
                         "' max_count='8'><TEXT value='o' width='10' height='10'/>"
                         "<COLLECTION id='$item_id$.I' item_name='n' count='1' max_count='8'><TEXT value='i' "
                         "width='10' height='10'/><PARAM id='$n_id$.q' max='1000' default='$n_index$'/>"
                         "<PARAM_LINK from='$n_id$.q' to='x'/></COLLECTION></COLLECTION>"
                         "<COLLECTION id='P' count='2' max_count='8'><TEXT value='p' width='10' height='10'/>"
                         "</COLLECTION></ROW><ACTION_TRIGGER event_id='x.value_changed' script='m = m + 1; "
                         "if (go > 0) { " + std::string(c.script) + " }' requires='m;go;O.count;P.count'/>"
                         "<PARAM id='x' max='1000' default='100'/><PARAM id='m' max='100000'/>"
                         "<PARAM id='go' max='10'/><SCRIPT requires='x;m;go' script='int unused;'/>"))
            << ::testing::PrintToString(Messages());
        Boxes();
        auto* objects = widget->GetSkinData().GetSkinModel().GetAllObjects();
        FindTypedObject<DataModel::ICaptureParam>(*objects, "go", false)->SetValue(1);
        const std::string inner = "O[" + std::to_string(c.inner) + "].I";
        Collection(inner.c_str())->SetCount(3);
        const int after = Collection("O")->GetCount();
        if (c.after >= 0)
        {
            EXPECT_EQ(after, c.after);
        }
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(Has(("O[" + std::to_string(i) + "].I").c_str()), i < after) << i;
        FindTypedObject<DataModel::ICaptureParam>(*objects, "go", false)->SetValue(0);
        Collection("O")->SetCount(2);
        Collection("O[1].I")->SetCount(2);
        EXPECT_TRUE(Has("O[1].I[1].q"));
        EXPECT_EQ(TextCount(), static_cast<size_t>(2 + Collection("O[0].I")->GetCount() + 2 + Collection("P")->GetCount()));
        widget->UnloadSkin();
        Boxes();
    }
}

// The host unloads the skin from a listener while one of the skin's items is
// built: the build went on in the freed collection. The skin goes once the
// build is done, and a load asked for meanwhile is refused.
TEST_F(CollectionElementTest, TheHostMayUnloadTheSkinWhileAnItemIsBuilt)
{
    struct CCase
    {
        const char* collection; // grown to 3; its items' links write x
        bool reload;            // the listener loads a skin again after unloading
    };
    const std::string body =
        "<ROW><COLLECTION id='O' count='1' max_count='8'><TEXT value='o' width='10' height='10'/>"
        "<PARAM id='$item_id$.q' max='100' default='$item_index$'/><PARAM_LINK from='$item_id$.q' to='x'/>"
        "<COLLECTION id='$item_id$.I' item_name='n' count='1' max_count='8'><TEXT value='i' width='10' height='10'/>"
        "<PARAM id='$n_id$.q' max='100' default='$n_index$'/><PARAM_LINK from='$n_id$.q' to='x'/>"
        "</COLLECTION></COLLECTION></ROW><PARAM id='x' max='100' default='50'/>";
    for (const CCase& c : {CCase{"O", false}, CCase{"O[0].I", false}, CCase{"O", true}})
    {
        SCOPED_TRACE(std::string(c.collection) + (c.reload ? " and loaded again" : ""));
        ASSERT_TRUE(Load(body)) << ::testing::PrintToString(Messages());
        auto* x = FindTypedObject<DataModel::ICaptureParam>(*widget->GetSkinData().GetSkinModel().GetAllObjects(),
                                                           "x", false);
        ASSERT_NE(x, nullptr);
        bool reloaded = true;
        CListener listener;
        listener.run = [&] {
            widget->UnloadSkin();
            if (c.reload)
            {
                const std::string path = Write("skin.xml", "<SKIN width='300' height='100'>" + body + "</SKIN>");
                reloaded = widget->LoadSkinFile(path.c_str(), 1.0);
            }
        };
        x->GetValueChangedEvent().AddListener(&listener);
        Collection(c.collection)->SetCount(3);
        // Gone once the host's call has returned and the loop runs.
        StandIn::Cocoa::RunUntilIdle();
        EXPECT_FALSE(Has("O"));
        EXPECT_EQ(TextCount(), 0u);
        EXPECT_EQ(reloaded, !c.reload);
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), c.reload ? 1u : 0u);
        if (c.reload)
            EXPECT_NE(boxes[0].text.find("still loading, building an item or"), std::string::npos) << boxes[0].text;
        ASSERT_TRUE(Load(body)) << ::testing::PrintToString(Messages());
        Collection("O")->SetCount(2);
        EXPECT_TRUE(Has("O[1].I[0].q"));
    }
    // Another widget, without a skin, loads one from inside the build, as a
    // dialog opened by an item's action would.
    {
        ASSERT_TRUE(Load(body)) << ::testing::PrintToString(Messages());
        auto other = std::make_unique<CGUISkinWidget>();
        bool loaded = false;
        CListener listener;
        listener.run = [&] {
            other->UnloadSkin();
            const std::string path = Write("other.xml", "<SKIN width='300' height='100'>" + body + "</SKIN>");
            loaded = other->LoadSkinFile(path.c_str(), 1.0);
        };
        auto* x = FindTypedObject<DataModel::ICaptureParam>(*widget->GetSkinData().GetSkinModel().GetAllObjects(),
                                                           "x", false);
        x->GetValueChangedEvent().AddListener(&listener);
        Collection("O")->SetCount(3);
        x->GetValueChangedEvent().RemoveListener(&listener);
        EXPECT_TRUE(loaded);
        EXPECT_TRUE(Has("O[2].q"));
        other.reset();
        EXPECT_TRUE(Boxes().empty());
    }
    // While the skin loads, through an object the host published: from an
    // item the load builds, and from a link at the root.
    for (const char* link : {"<PARAM_LINK from='$item_id$.q' to='h'/>", ""})
    {
        const std::string skin = std::string("<SKIN width='300' height='100'><ROW><COLLECTION id='O' count='2' "
                                             "max_count='8'><TEXT value='o' width='10' height='10'/><PARAM "
                                             "id='$item_id$.q' max='100' default='$item_index$'/>") +
                                 link + "</COLLECTION></ROW><PARAM id='y' max='100' default='7'/>" +
                                 (*link == 0 ? "<PARAM_LINK from='y' to='h'/>" : "") + "</SKIN>";
        SCOPED_TRACE(skin);
        widget->UnloadSkin();
        const std::string path = Write("skin.xml", skin);
        ASSERT_NE(widget->PreParseSkinFile(path.c_str()), nullptr);
        auto* h = new DataModel::Objects::CCaptureParam();
        h->GetWritableInfo().SetMax(100);
        h->SetValue(50);
        ASSERT_TRUE(widget->GetSkinData().GetSkinModel().AddParam("h", h, nullptr, 1));
        CListener listener;
        listener.run = [&] { widget->UnloadSkin(); };
        h->GetValueChangedEvent().AddListener(&listener);
        EXPECT_FALSE(widget->LoadSkinFile(path.c_str(), 1.0));
        EXPECT_FALSE(listener.run);
        EXPECT_FALSE(Has("O"));
        EXPECT_EQ(TextCount(), 0u);
        Boxes();
        ASSERT_TRUE(Load(body)) << ::testing::PrintToString(Messages());
        EXPECT_TRUE(Has("O[0].I[0].q"));
    }
}

// A selector in an item that goes while it holds a gesture it handed on to a
// target outside: the target stayed in it for good.
TEST_F(CollectionElementTest, ASelectorCutWithItsItemEndsTheGestureItHandedOn)
{
    for (const char* selector : {"<PARAM_SELECTOR id='$item_id$.s' param_ids='x;y'/>",
                                 "<PARAM_SELECTOR id='$item_id$.s' param_ids='x;y' weak_link='true'/>",
                                 "<STRING_SELECTOR id='$item_id$.s' string_ids='sx;sy'/>"})
    {
        SCOPED_TRACE(selector);
        ASSERT_TRUE(Load("<ROW><COLLECTION id='O' count='3' max_count='8'><TEXT value='i' width='10' height='10'/>" +
                         std::string(selector) +
                         "</COLLECTION></ROW><PARAM id='x' max='10'/><PARAM id='y' max='10'/><STRING id='sx'/>"
                         "<STRING id='sy'/><SCRIPT requires='O.count;x;y;sx;sy;O[0].s;O[0].s.selected_index' "
                         "script='int unused;'/>"))
            << ::testing::PrintToString(Messages());
        auto* objects = widget->GetSkinData().GetSkinModel().GetAllObjects();
        FindTypedObject<DataModel::ICaptureParam>(*objects, "O[0].s.selected_index", false)->SetValue(0);
        const bool strings = std::string(selector).find("STRING") != std::string::npos;
        Core::ICapture* chosen =
            strings ? static_cast<Core::ICapture*>(FindTypedObject<DataModel::ICaptureString>(*objects, "sx", false))
                    : FindTypedObject<DataModel::ICaptureParam>(*objects, "x", false);
        Core::ICapture* through =
            strings ? static_cast<Core::ICapture*>(FindTypedObject<DataModel::ICaptureString>(*objects, "O[0].s", false))
                    : FindTypedObject<DataModel::ICaptureParam>(*objects, "O[0].s", false);
        ASSERT_NE(chosen, nullptr);
        ASSERT_NE(through, nullptr);
        through->BeginCapture();
        ASSERT_TRUE(chosen->IsCapturing());
        Collection("O")->SetCount(0);
        EXPECT_FALSE(chosen->IsCapturing());
        widget->UnloadSkin();
    }
}

// A collection whose own name holds an index, as "$item_id$.K" gives in a
// sub-skin of an item: its items' objects were never found.
TEST_F(CollectionElementTest, ACollectionNamedWithAnIndexFindsItsItemsObjects)
{
    const auto collection = [](const std::string& id, const char* quote) {
        const std::string q = quote;
        return "<ROW><COLLECTION id=" + q + id + q + " item_name=" + q + "kk" + q + " count=" + q + "2" + q +
               "><PARAM id=" + q + "$kk_id$.q" + q + "/><PARAM_TEXT param_id=" + q + "$kk_id$.q" + q +
               " width=" + q + "1" + q + " height=" + q + "1" + q + "/></COLLECTION></ROW>";
    };
    const auto escaped = [](std::string text) {
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}})
            for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
                text.replace(at, from.size(), to);
        return text;
    };
    const auto sub = [&](const std::string& id, const char* widgetId) {
        return "<OUIML_WIDGET id='" + std::string(widgetId) + "' width='30' height='10' innerOUIML='" +
               escaped("<SKIN>" + collection(id, "\"") + "</SKIN>") + "'/>";
    };
    for (const std::string& body :
         {collection("Q[0].K", "'"), sub("Q[0].K", "s"),
          "<ROW><COLLECTION id='O' count='2' max_count='8'><TEXT value='o' width='10' height='10'/>" +
              sub("$item_id$.K", "$item_id$.s") + "</COLLECTION></ROW>"})
    {
        SCOPED_TRACE(body);
        ASSERT_TRUE(Load(body)) << ::testing::PrintToString(Messages());
        EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
        const auto boxes = Boxes();
        EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text);
    }
    EXPECT_TRUE(Load(collection("Q[0].K", "'")));
    EXPECT_TRUE(Has("Q[0].K[1].q"));
}

// The host unloads the skin from a listener while something of the skin is on
// the stack: a script that set a count and goes on, a preset being applied,
// items letting go, the host's own unload. Each went on in freed memory.
TEST_F(CollectionElementTest, TheHostMayUnloadTheSkinFromAnyListener)
{
    const std::string body =
        "<ROW><COLLECTION id='O' count='1' max_count='8' persistent='true'><TEXT value='o' width='10' height='10'/>"
        "<PARAM id='$item_id$.q' max='100' default='$item_index$'/><PARAM_LINK from='$item_id$.q' to='x'/>"
        "<PARAM_SELECTOR id='$item_id$.sel' param_ids='x;y'/></COLLECTION></ROW>"
        "<PARAM id='x' max='100' default='50'/><PARAM id='y' max='100'/><PARAM id='after' max='1000'/>"
        "<PARAM id='grow' max='1'/><PARAM id='cut' max='1'/>"
        "<ACTION_TRIGGER event_id='grow.value_changed' script='O.count = 3; after = after + 1;' "
        "requires='O.count;after'/><ACTION_TRIGGER event_id='cut.value_changed' script='O.count = 0; "
        "after = after + 1;' requires='O.count;after'/>"
        "<SCRIPT requires='O.count;x;y;after;grow;cut;O[0].sel;O[0].sel.selected_index' script='int unused;'/>";
    enum EHow { kScriptGrows, kPreset, kHostCuts, kScriptCuts, kHostUnloads, kHostLoads };
    for (const EHow how : {kScriptGrows, kPreset, kHostCuts, kScriptCuts, kHostUnloads, kHostLoads})
    {
        SCOPED_TRACE(how);
        ASSERT_TRUE(Load(body)) << ::testing::PrintToString(Messages());
        auto* objects = widget->GetSkinData().GetSkinModel().GetAllObjects();
        const auto param = [&](const char* id) {
            return FindTypedObject<DataModel::ICaptureParam>(*objects, id, false);
        };
        auto* x = param("x");
        CListener listener;
        listener.run = [&] {
            widget->UnloadSkin();
            if (how == kHostLoads)
                EXPECT_FALSE(widget->LoadSkinFile(Write("skin.xml", "<SKIN>" + body + "</SKIN>").c_str(), 1.0));
        };
        const bool gesture = how != kScriptGrows && how != kPreset;
        if (gesture)
        {
            // The item's selector hands x a gesture, which ends as it goes.
            param("O[0].sel.selected_index")->SetValue(0);
            param("O[0].sel")->BeginCapture();
            ASSERT_TRUE(x->IsCapturing());
            x->GetEndCaptureEvent().AddListener(&listener);
        }
        switch (how)
        {
        case kScriptGrows:
            x->GetValueChangedEvent().AddListener(&listener);
            param("grow")->SetValue(1);
            break;
        case kPreset:
        {
            Collection("O")->SetCount(3);
            CModelState state;
            widget->GetSkinData().GetModel().GetState(state, nullptr, false);
            Collection("O")->SetCount(1);
            x->GetValueChangedEvent().AddListener(&listener);
            widget->ApplyState(state);
            break;
        }
        case kHostCuts:
            Collection("O")->SetCount(0);
            break;
        case kScriptCuts:
            param("cut")->SetValue(1);
            break;
        case kHostUnloads:
        case kHostLoads:
            widget->UnloadSkin();
            break;
        }
        EXPECT_FALSE(listener.run);
        StandIn::Cocoa::RunUntilIdle();
        EXPECT_FALSE(Has("O"));
        EXPECT_EQ(TextCount(), 0u);
        Boxes();
        ASSERT_TRUE(Load(body)) << ::testing::PrintToString(Messages());
        Collection("O")->SetCount(2);
        EXPECT_TRUE(Has("O[1].q"));
    }
    // A load without an unload first, from inside a script's build: when it
    // failed, it cleared the skin under the build. It is refused.
    {
        ASSERT_TRUE(Load(body)) << ::testing::PrintToString(Messages());
        auto* objects = widget->GetSkinData().GetSkinModel().GetAllObjects();
        CListener listener;
        bool loaded = true;
        listener.run = [&] { loaded = widget->LoadSkinFile("/nonexistent/skin.xml", 1.0); };
        FindTypedObject<DataModel::ICaptureParam>(*objects, "x", false)->GetValueChangedEvent().AddListener(&listener);
        FindTypedObject<DataModel::ICaptureParam>(*objects, "grow", false)->SetValue(1);
        EXPECT_FALSE(loaded);
        EXPECT_EQ(Collection("O")->GetCount(), 3);
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find("still loading, building an item or"), std::string::npos) << boxes[0].text;
        FindTypedObject<DataModel::ICaptureParam>(*objects, "x", false)->GetValueChangedEvent().RemoveListener(&listener);
    }
    // The host's own unload ends a gesture whose listener sets the count of
    // the collection that is going: the items it built or let go were used
    // by the teardown after.
    for (const int count : {4, 0})
    {
        SCOPED_TRACE(count);
        ASSERT_TRUE(Load(body)) << ::testing::PrintToString(Messages());
        auto* objects = widget->GetSkinData().GetSkinModel().GetAllObjects();
        const auto param = [&](const char* id) {
            return FindTypedObject<DataModel::ICaptureParam>(*objects, id, false);
        };
        param("O[0].sel.selected_index")->SetValue(0);
        param("O[0].sel")->BeginCapture();
        CListener listener;
        listener.run = [&] { Collection("O")->SetCount(count); };
        param("x")->GetEndCaptureEvent().AddListener(&listener);
        widget->UnloadSkin();
        EXPECT_FALSE(listener.run);
        EXPECT_FALSE(Has("O"));
        Boxes();
    }
    // The same listener sets the count of another widget's collection, which
    // outlives the teardown: it was lost.
    {
        ASSERT_TRUE(Load(body)) << ::testing::PrintToString(Messages());
        CGUISkinWidget other;
        const std::string path =
            Write("other.xml", "<SKIN width='300' height='100'><ROW><COLLECTION id='P' count='1' max_count='8'>"
                               "<PARAM id='$item_id$.q'/><PARAM_TEXT param_id='$item_id$.q' width='10' height='10'/>"
                               "</COLLECTION>"
                               "</ROW></SKIN>");
        ASSERT_TRUE(other.LoadSkinFile(path.c_str(), 1.0));
        auto* otherObjects = other.GetSkinData().GetSkinModel().GetAllObjects();
        ASSERT_NE(otherObjects->FindObject("P[0].q"), nullptr);
        auto* objects = widget->GetSkinData().GetSkinModel().GetAllObjects();
        FindTypedObject<DataModel::ICaptureParam>(*objects, "O[0].sel.selected_index", false)->SetValue(0);
        FindTypedObject<DataModel::ICaptureParam>(*objects, "O[0].sel", false)->BeginCapture();
        CListener listener;
        listener.run = [&] {
            static_cast<DataModel::ICollection*>(otherObjects->FindObject("P")->GetMember(
                                                     Runtime::GetInterfaceGUID<DataModel::ICollection>()))
                ->SetCount(3);
        };
        FindTypedObject<DataModel::ICaptureParam>(*objects, "x", false)->GetEndCaptureEvent().AddListener(&listener);
        widget->UnloadSkin();
        EXPECT_FALSE(listener.run);
        EXPECT_NE(otherObjects->FindObject("P[2].q"), nullptr);
        other.UnloadSkin();
        Boxes();
    }
}

// What one widget's script, state or teardown sets off in another widget:
// the other has nothing of its own on the stack, and loads and changes as
// ever. Its loads were refused, and the skins it loaded came without items.
TEST_F(CollectionElementTest, AnotherWidgetLoadsAsEverWhileOneIsBusyOrTornDown)
{
    const std::string body =
        "<ROW><COLLECTION id='O' count='1' max_count='8'><TEXT value='o' width='10' height='10'/>"
        "<PARAM id='$item_id$.q' max='100' default='$item_index$'/><PARAM_LINK from='$item_id$.q' to='x'/>"
        "<PARAM_SELECTOR id='$item_id$.sel' param_ids='x;y'/></COLLECTION></ROW>"
        "<PARAM id='x' max='100' default='50'/><PARAM id='y' max='100'/><PARAM id='grow' max='1'/>"
        "<ACTION_TRIGGER event_id='grow.value_changed' script='O.count = 3;' requires='O.count'/>"
        "<SCRIPT requires='O.count;x;y;grow;O[0].sel;O[0].sel.selected_index' script='int unused;'/>"
        "<CANVAS width='40' height='40' render_script='drawn = drawn + 1;' requires='drawn'/>"
        "<PARAM id='drawn' max='1000000'/>";
    const std::string otherPath =
        Write("other.xml", "<SKIN width='300' height='100'><ROW><COLLECTION id='P' count='3' max_count='8'>"
                           "<PARAM id='$item_id$.q' default='7' max='100'/><PARAM_TEXT param_id='$item_id$.q' "
                           "width='10' height='10'/></COLLECTION></ROW><PARAM id='z' max='100'/>"
                           "<PARAM_LINK from='P[2].q' to='z'/></SKIN>");
    const std::string plainPath = Write("plain.xml", "<SKIN width='300' height='100'><PARAM id='w'/></SKIN>");
    enum EWhen { kInScript, kInTeardown, kInDrawing };
    enum EHow { kLoads, kUnloadsThenLoads };
    id window = nil;
    for (const EWhen when : {kInScript, kInTeardown, kInDrawing})
        for (const bool hadSkin : {false, true})
            for (const EHow how : {kLoads, kUnloadsThenLoads})
            {
                SCOPED_TRACE(::testing::Message() << "when " << when << " had skin " << hadSkin << " how " << how);
                // A drawing needs the widget shown: the last rows.
                if (when == kInDrawing && window == nil)
                {
                    window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(0, 0, 400, 300));
                    objc_msgSend<void>(window, StandIn::Cocoa::Testing::Sel("makeKeyAndOrderFront:"), nil);
                    ASSERT_TRUE(widget->CreateInNativeView(StandIn::Cocoa::Testing::ContentView(window)));
                }
                ASSERT_TRUE(Load(body)) << ::testing::PrintToString(Messages());
                CGUISkinWidget other;
                if (hadSkin)
                    ASSERT_TRUE(other.LoadSkinFile(plainPath.c_str(), 1.0));
                auto* objects = widget->GetSkinData().GetSkinModel().GetAllObjects();
                const auto param = [&](const char* id) {
                    return FindTypedObject<DataModel::ICaptureParam>(*objects, id, false);
                };
                bool loaded = false;
                bool itemsAtOnce = false;
                CListener listener;
                listener.run = [&] {
                    if (how == kUnloadsThenLoads)
                        other.UnloadSkin();
                    loaded = other.LoadSkinFile(otherPath.c_str(), 1.0);
                    itemsAtOnce = other.GetSkinData().GetSkinModel().GetAllObjects()->FindObject("P[2].q") != nullptr;
                };
                if (when == kInScript)
                {
                    param("x")->GetValueChangedEvent().AddListener(&listener);
                    param("grow")->SetValue(1);
                    EXPECT_EQ(Collection("O")->GetCount(), 3);
                    param("x")->GetValueChangedEvent().RemoveListener(&listener);
                }
                else if (when == kInTeardown)
                {
                    param("O[0].sel.selected_index")->SetValue(0);
                    param("O[0].sel")->BeginCapture();
                    param("x")->GetEndCaptureEvent().AddListener(&listener);
                    widget->UnloadSkin();
                    EXPECT_FALSE(Has("O"));
                }
                else
                {
                    // Nothing of the other widget is drawn.
                    param("drawn")->GetValueChangedEvent().AddListener(&listener);
                    StandIn::Cocoa::RunUntilIdle();
                    param("drawn")->GetValueChangedEvent().RemoveListener(&listener);
                    EXPECT_GT(param("drawn")->GetValue(), 0.0);
                }
                EXPECT_FALSE(listener.run);
                EXPECT_TRUE(loaded);
                EXPECT_TRUE(itemsAtOnce);
                auto* otherObjects = other.GetSkinData().GetSkinModel().GetAllObjects();
                auto* z = FindTypedObject<DataModel::ICaptureParam>(*otherObjects, "z", false);
                ASSERT_NE(z, nullptr);
                EXPECT_EQ(z->GetValue(), 7.0);
                EXPECT_EQ(otherObjects->FindObject("w"), nullptr);
                EXPECT_TRUE(Boxes().empty());
                other.UnloadSkin();
            }
    widget.reset();
    objc_msgSend<void>(window, StandIn::Cocoa::Testing::Sel("close"));
    objc_release(window);
}

// Another widget deleted from a listener inside this one's script, while it
// holds a gesture: its teardown ends the gesture, whose listener sets this
// widget's count and asks the widget being deleted to unload. That is the
// unload under way; nothing of it waits to run once it has gone.
TEST_F(CollectionElementTest, AnotherWidgetDeletedInsideAScriptLeavesNothingWaiting)
{
    const std::string body =
        "<ROW><COLLECTION id='O' count='1' max_count='8'><TEXT value='o' width='10' height='10'/>"
        "<PARAM_SELECTOR id='$item_id$.sel' param_ids='x;y'/></COLLECTION></ROW>"
        "<PARAM id='x' max='100' default='50'/><PARAM id='y' max='100'/><PARAM id='grow' max='1'/>"
        "<ACTION_TRIGGER event_id='grow.value_changed' script='O.count = 3; x = 7;' requires='O.count;x'/>"
        "<SCRIPT requires='O.count;x;y;O[0].sel;O[0].sel.selected_index' script='int unused;'/>";
    ASSERT_TRUE(Load(body)) << ::testing::PrintToString(Messages());
    auto other = std::make_unique<CGUISkinWidget>();
    const std::string path = Write("other.xml", "<SKIN width='300' height='100'>" + body + "</SKIN>");
    ASSERT_TRUE(other->LoadSkinFile(path.c_str(), 1.0));
    const auto param = [](CGUISkinWidget& w, const char* id) {
        return FindTypedObject<DataModel::ICaptureParam>(*w.GetSkinData().GetSkinModel().GetAllObjects(), id, false);
    };
    param(*other, "O[0].sel.selected_index")->SetValue(0);
    param(*other, "O[0].sel")->BeginCapture();
    CGUISkinWidget* going = other.get();
    CListener inTeardown;
    inTeardown.run = [&] {
        Collection("O")->SetCount(5);
        going->UnloadSkin();
    };
    param(*other, "x")->GetEndCaptureEvent().AddListener(&inTeardown);
    CListener inScript;
    inScript.run = [&] { other.reset(); };
    param(*widget, "x")->GetValueChangedEvent().AddListener(&inScript);
    param(*widget, "grow")->SetValue(1);
    param(*widget, "x")->GetValueChangedEvent().RemoveListener(&inScript);
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_FALSE(inScript.run);
    EXPECT_FALSE(inTeardown.run);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(Collection("O")->GetCount(), 5);
    EXPECT_TRUE(Boxes().empty());
}

// A sub-skin's own unload (its source changed) ends a gesture whose listener
// sets the count of the sub-skin's collection, or unloads or loads the whole
// skin, or sets a root count whose listener unloads it: the unload went on
// in freed memory.
TEST_F(CollectionElementTest, ASubSkinsUnloadEndsGesturesBeforeCountsChange)
{
    const std::string subBody =
        "<ROW><COLLECTION id='O' count='1' max_count='8'><TEXT value='o' width='10' height='10'/>"
        "<PARAM id='$item_id$.q' max='100' default='$item_index$'/><PARAM_LINK from='$item_id$.q' to='x'/>"
        "<PARAM_SELECTOR id='$item_id$.sel' param_ids='x;y'/></COLLECTION></ROW>"
        "<PARAM id='x' max='100' default='50'/><PARAM id='y' max='100'/>"
        "<SCRIPT requires='O.count;x;y;O[0].sel;O[0].sel.selected_index' script='int unused;'/>";
    const std::string subPath = Write("sub.xml", "<SKIN width='100' height='40'>" + subBody + "</SKIN>");
    const std::string nextPath =
        Write("next.xml", "<SKIN width='100' height='40'><PARAM id='zz'/><SCRIPT requires='zz' script='int unused;'/>"
                          "</SKIN>");
    // t, first, is the sub-skin whose source kSourceManyTimes writes.
    const std::string tPaths[] = {Write("ta.xml", "<SKIN width='40' height='20'><PARAM id='ta' persistent='true'/></SKIN>"),
                                  Write("tb.xml", "<SKIN width='40' height='20'><PARAM id='tb' persistent='true'/></SKIN>")};
    const std::string body = "<ROW><OUIML_WIDGET id='t' width='40' height='20' src='" + tPaths[0] +
                             "'/><TEXT string_id='t.src' width='10' height='10'/>"
                             "<OUIML_WIDGET id='s' width='120' height='60' src='" + subPath +
                             "'/><TEXT string_id='s.src' width='10' height='10'/><COLLECTION id='M' count='1' "
                             "max_count='8'><TEXT value='m' width='10' height='10'/></COLLECTION></ROW>";
    id window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(0, 0, 400, 300));
    objc_msgSend<void>(window, StandIn::Cocoa::Testing::Sel("makeKeyAndOrderFront:"), nil);
    ASSERT_TRUE(widget->CreateInNativeView(StandIn::Cocoa::Testing::ContentView(window)));
    const auto collection = [](auto& objects, const char* id) {
        return static_cast<DataModel::ICollection*>(
            objects.FindObject(id)->GetMember(Runtime::GetInterfaceGUID<DataModel::ICollection>()));
    };
    // kSourceInHostUnload: the host unloads the skin, and the listener writes
    // the sub-skin's source, which loaded it again inside the teardown.
    // kSourceManyTimes: the listener writes another sub-skin's source 100,000
    // times, each a load once the teardown was over.
    enum EHow { kGrows, kCuts, kWritesCount, kHostUnloads, kHostLoads, kRootCountUnloads, kSourceInHostUnload,
                kSourceManyTimes };
    for (const EHow how : {kGrows, kCuts, kWritesCount, kHostUnloads, kHostLoads, kRootCountUnloads,
                           kSourceInHostUnload, kSourceManyTimes})
    {
        SCOPED_TRACE(how);
        ASSERT_TRUE(Load(body)) << ::testing::PrintToString(Messages());
        StandIn::Cocoa::RunUntilIdle();
        auto* sub = widget->GetFactory().GetElementsHandler().GetLastSubSkin();
        ASSERT_NE(sub, nullptr);
        auto* subObjects = sub->GetSkinData().GetSkinModel().GetAllObjects();
        const auto param = [&](const char* id) {
            return FindTypedObject<DataModel::ICaptureParam>(*subObjects, id, false);
        };
        ASSERT_NE(param("x"), nullptr);
        param("O[0].sel.selected_index")->SetValue(0);
        param("O[0].sel")->BeginCapture();
        ASSERT_TRUE(param("x")->IsCapturing());
        auto* source = FindTypedObject<DataModel::ICaptureString>(
            *widget->GetSkinData().GetSkinModel().GetAllObjects(), "s.src", false);
        ASSERT_NE(source, nullptr);
        auto* tSource = FindTypedObject<DataModel::ICaptureString>(
            *widget->GetSkinData().GetSkinModel().GetAllObjects(), "t.src", false);
        ASSERT_NE(tSource, nullptr);
        auto* t = Testing::FindLightWidget<CGUISubSkinLightWidget>(widget->GetRootLightWidget());
        ASSERT_NE(t, nullptr);
        ASSERT_NE(t, sub);
        CListener unloader;
        unloader.run = [&] { widget->UnloadSkin(); };
        CListener listener;
        listener.run = [&] {
            switch (how)
            {
            case kGrows:
            case kCuts:
                collection(*subObjects, "O")->SetCount(how == kGrows ? 4 : 0);
                break;
            case kWritesCount:
                param("O.count")->SetValue(4);
                break;
            case kHostUnloads:
                widget->UnloadSkin();
                break;
            case kHostLoads:
                EXPECT_FALSE(widget->LoadSkinFile(Write("skin.xml", "<SKIN>" + body + "</SKIN>").c_str(), 1.0));
                break;
            case kRootCountUnloads:
            {
                DataModel::ICollection* m = collection(*widget->GetSkinData().GetSkinModel().GetAllObjects(), "M");
                m->GetCountChangedEvent().AddListener(&unloader);
                m->SetCount(4);
                break;
            }
            case kSourceInHostUnload:
                source->SetValue(nextPath.c_str());
                break;
            case kSourceManyTimes:
                for (int i = 0; i < 100000; ++i)
                    tSource->SetValue(tPaths[(i + 1) % 2].c_str());
                tSource->SetValue(tPaths[1].c_str());
                break;
            }
        };
        struct CCount : Core::INotify
        {
            int changes = 0;
            void Notify() override { ++changes; }
        } loadedChanges;
        Core::IEventProvider* loaded = t->GetSkinData().GetSkinModel().GetEnableEvents();
        ASSERT_NE(loaded, nullptr);
        loaded->AddListener(&loadedChanges);
        param("x")->GetEndCaptureEvent().AddListener(&listener);
        if (how == kSourceInHostUnload)
            widget->UnloadSkin();
        else
            source->SetValue(nextPath.c_str());
        StandIn::Cocoa::RunUntilIdle();
        EXPECT_FALSE(listener.run);
        if (how == kSourceManyTimes)
        {
            EXPECT_EQ(loadedChanges.changes, 2) << "unloaded once, loaded once";
            EXPECT_NE(t->GetSkinData().GetSkinModel().GetAllObjects()->FindObject("tb"), nullptr);
        }
        if (how == kHostUnloads || how == kRootCountUnloads || how == kSourceInHostUnload)
        {
            EXPECT_FALSE(unloader.run && how == kRootCountUnloads);
            EXPECT_FALSE(Has("M"));
            EXPECT_EQ(TextCount(), 0u);
        }
        else
        {
            EXPECT_NE(subObjects->FindObject("zz"), nullptr);
            EXPECT_EQ(subObjects->FindObject("O"), nullptr);
            loaded->RemoveListener(&loadedChanges);
        }
        widget->UnloadSkin();
        Boxes();
    }
    widget.reset();
    objc_msgSend<void>(window, StandIn::Cocoa::Testing::Sel("close"));
    objc_release(window);
}

// A canvas's render script, or a host's listener on what it writes, changes
// a collection's count while the view draws: the items came or went in the
// list of widgets being drawn.
TEST_F(CollectionElementTest, ACountSetWhileTheViewDrawsWaitsForTheDrawing)
{
    id window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(0, 0, 400, 300));
    objc_msgSend<void>(window, StandIn::Cocoa::Testing::Sel("makeKeyAndOrderFront:"), nil);
    ASSERT_TRUE(widget->CreateInNativeView(StandIn::Cocoa::Testing::ContentView(window)));
    struct CCase
    {
        int from;
        const char* script;
        int to;
    };
    for (const CCase& c : {CCase{1, "total = total + 1; O.count = 3;", 3}, CCase{3, "total = total + 1; O.count = 0;", 0},
                           CCase{1, "total = total + 1;", 3}, CCase{1, "total = total + 1;", -1}})
    {
        SCOPED_TRACE(c.script);
        ASSERT_TRUE(Load("<ROW><COLLECTION id='O' count='" + std::to_string(c.from) +
                         "' max_count='8'><TEXT value='o' width='10' height='10'/></COLLECTION><CANVAS width='40' "
                         "height='40' render_script='" + c.script + "' requires='total;O.count'/></ROW>"
                         "<PARAM id='total' max='1000000'/>"))
            << ::testing::PrintToString(Messages());
        auto* total = FindTypedObject<DataModel::ICaptureParam>(
            *widget->GetSkinData().GetSkinModel().GetAllObjects(), "total", false);
        ASSERT_NE(total, nullptr);
        // Without a count in the script, the host's listener sets it, or
        // unloads the skin (-1).
        CListener listener;
        listener.run = [&] {
            if (c.to < 0)
                widget->UnloadSkin();
            else
                Collection("O")->SetCount(c.to);
        };
        if (std::string(c.script).find("O.count") == std::string::npos)
            total->GetValueChangedEvent().AddListener(&listener);
        StandIn::Cocoa::RunUntilIdle();
        EXPECT_FALSE(listener.run && std::string(c.script).find("O.count") == std::string::npos);
        if (c.to < 0)
        {
            EXPECT_FALSE(Has("O"));
            continue;
        }
        EXPECT_GT(total->GetValue(), 0.0);
        total->GetValueChangedEvent().RemoveListener(&listener);
        EXPECT_EQ(Collection("O")->GetCount(), c.to);
        EXPECT_EQ(TextCount(), static_cast<size_t>(c.to));
        widget->UnloadSkin();
    }
    widget.reset();
    objc_msgSend<void>(window, StandIn::Cocoa::Testing::Sel("close"));
    objc_release(window);
}

// A count set from a drawing's listener is made on the next turn; before it,
// the host takes the view away (with or without showing it again, or by
// closing the window), or the listener turns the loop itself (a host's alert).
// The count was made inside the view's dealloc, laying the skin out into the
// view being freed; a turn inside the drawing never returned.
TEST_F(CollectionElementTest, ACountSetWhileDrawnIsMadeWhenTheViewGoesOrALoopTurns)
{
    enum EHost { kDestroys, kDestroysAndShows, kClosesTheWindow, kTurnsTheLoop, kDestroysInTheDrawing };
    for (const EHost host : {kDestroys, kDestroysAndShows, kClosesTheWindow, kTurnsTheLoop, kDestroysInTheDrawing})
    {
        SCOPED_TRACE(host);
        id window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(0, 0, 400, 300));
        objc_msgSend<void>(window, StandIn::Cocoa::Testing::Sel("makeKeyAndOrderFront:"), nil);
        ASSERT_TRUE(widget->CreateInNativeView(StandIn::Cocoa::Testing::ContentView(window)));
        ASSERT_TRUE(Load("<ROW><COLLECTION id='O' count='1' max_count='8'><TEXT value='o' width='10' height='10'/>"
                         "</COLLECTION><CANVAS width='40' height='40' "
                         "render_script='total = total + 1;' requires='total;O.count'/></ROW>"
                         "<PARAM id='total' max='1000000'/>"))
            << ::testing::PrintToString(Messages());
        StandIn::Cocoa::RunUntilIdle();
        auto* total = FindTypedObject<DataModel::ICaptureParam>(*widget->GetSkinData().GetSkinModel().GetAllObjects(),
                                                                "total", false);
        ASSERT_NE(total, nullptr);
        int handled = 0;
        CListener listener;
        listener.run = [&] {
            Collection("O")->SetCount(5);
            if (host == kTurnsTheLoop)
                for (int i = 0; i < 200; ++i)
                    handled += CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true) == kCFRunLoopRunHandledSource;
            if (host == kDestroysInTheDrawing)
                widget->Destroy();
        };
        total->GetValueChangedEvent().AddListener(&listener);
        widget->Invalidate();
        cairo_surface_destroy(StandIn::Cocoa::CopyWindowSnapshot(window));
        total->GetValueChangedEvent().RemoveListener(&listener);
        ASSERT_FALSE(listener.run) << "nothing was drawn";
        EXPECT_LT(handled, 200);
        if (host == kDestroys || host == kDestroysAndShows)
            widget->Destroy();
        if (host == kDestroysAndShows)
        {
            ASSERT_TRUE(widget->CreateInNativeView(StandIn::Cocoa::Testing::ContentView(window)));
        }
        if (host == kClosesTheWindow)
        {
            objc_msgSend<void>(window, StandIn::Cocoa::Testing::Sel("close"));
            objc_release(std::exchange(window, nil));
        }
        StandIn::Cocoa::RunUntilIdle();
        EXPECT_EQ(Collection("O")->GetCount(), 5);
        EXPECT_EQ(TextCount(), 5u);
        // Shown again after it went, the skin draws its items.
        if (host == kDestroys || host == kDestroysInTheDrawing)
        {
            ASSERT_TRUE(widget->CreateInNativeView(StandIn::Cocoa::Testing::ContentView(window)));
        }
        if (window != nil)
        {
            cairo_surface_destroy(StandIn::Cocoa::CopyWindowSnapshot(window));
            EXPECT_EQ(TextCount(), 5u);
        }
        Collection("O")->SetCount(2);
        EXPECT_EQ(TextCount(), 2u);
        widget.reset();
        widget = std::make_unique<CGUISkinWidget>();
        if (window != nil)
        {
            objc_msgSend<void>(window, StandIn::Cocoa::Testing::Sel("close"));
            objc_release(window);
        }
    }
}

// Another skin widget, beside the drawn one in its window or shown inside its
// view, deleted by a listener of what the drawing's script writes: the window
// goes on walking views that were the deleted widget's.
TEST_F(CollectionElementTest, AnotherWidgetDeletedFromADrawingGoesAsEver)
{
    const std::string canvas = "<ROW><CANVAS width='40' height='40' render_script='total = total + 1;' "
                               "requires='total'/></ROW><PARAM id='total' max='1000000'/>";
    const std::string otherPath = Write("other.xml", "<SKIN width='100' height='60'>" + canvas + "</SKIN>");
    id window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(0, 0, 400, 300));
    objc_msgSend<void>(window, StandIn::Cocoa::Testing::Sel("makeKeyAndOrderFront:"), nil);
    ASSERT_TRUE(widget->CreateInNativeView(StandIn::Cocoa::Testing::ContentView(window)));
    for (const bool inside : {false, true})
    {
        SCOPED_TRACE(inside ? "inside" : "beside");
        ASSERT_TRUE(Load(canvas)) << ::testing::PrintToString(Messages());
        auto other = std::make_unique<CGUISkinWidget>();
        ASSERT_TRUE(other->LoadSkinFile(otherPath.c_str(), 1.0));
        ASSERT_TRUE(other->CreateInNativeView(inside ? widget->GetNativeHandle()
                                                     : StandIn::Cocoa::Testing::ContentView(window)));
        auto* total = FindTypedObject<DataModel::ICaptureParam>(*widget->GetSkinData().GetSkinModel().GetAllObjects(),
                                                                "total", false);
        ASSERT_NE(total, nullptr);
        CListener listener;
        listener.run = [&] { other.reset(); };
        total->GetValueChangedEvent().AddListener(&listener);
        StandIn::Cocoa::RunUntilIdle();
        total->GetValueChangedEvent().RemoveListener(&listener);
        EXPECT_FALSE(listener.run);
        EXPECT_EQ(other, nullptr);
        // The window draws on.
        const double drawn = total->GetValue();
        objc_msgSend<void, BOOL>(widget->GetNativeHandle(), StandIn::Cocoa::Testing::Sel("setNeedsDisplay:"), YES);
        StandIn::Cocoa::RunUntilIdle();
        EXPECT_GE(total->GetValue(), drawn);
        widget->UnloadSkin();
        Boxes();
    }
    widget.reset();
    objc_msgSend<void>(window, StandIn::Cocoa::Testing::Sel("close"));
    objc_release(window);
}

// An item's object refused because a root object has its name: when the item
// went, the root object's name went with it.
TEST_F(CollectionElementTest, AnItemLeavesTheNamesItWasRefused)
{
    struct CCase
    {
        const char* root;
        const char* item;
    };
    for (const CCase& c :
         {CCase{"<PARAM id='Q[1].p' max='100'/><PARAM id='y' max='100'/><PARAM_LINK from='y' to='Q[1].p'/>",
                "<PARAM id='$item_id$.p' max='100'/>"},
          CCase{"<STRING id='Q[1].p'/><STRING id='y'/><STRING_LINK from='y' to='Q[1].p'/>",
                "<STRING id='$item_id$.p'/>"}})
    {
        SCOPED_TRACE(c.root);
        ASSERT_TRUE(Load("<ROW><COLLECTION id='Q' count='1' max_count='8'><TEXT value='q' width='10' height='10'/>" +
                         std::string(c.item) + "</COLLECTION></ROW>" + c.root))
            << ::testing::PrintToString(Messages());
        auto* objects = widget->GetSkinData().GetSkinModel().GetAllObjects();
        Runtime::IDynamicObject* before = objects->FindObject("Q[1].p");
        ASSERT_NE(before, nullptr);
        Collection("Q")->SetCount(2);
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find("'Q[1].p' : this object identifier already exists"), std::string::npos)
            << boxes[0].text;
        Collection("Q")->SetCount(1);
        EXPECT_EQ(objects->FindObject("Q[1].p"), before);
    }
}

} // namespace


} // namespace Orrin::AppEngine
