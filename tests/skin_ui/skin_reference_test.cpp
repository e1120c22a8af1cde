// The skin authors' reference, docs/skin-reference.md, is written from the
// elements the parser, the model factory and the user-interface handler
// register, the attributes each element's handler reads (recorded while a
// skin holding every element is loaded) and the factories' tables of action
// types, with the one-line description kept beside each element's handler and
// the words of each enumerated attribute from the handlers' value tables; this
// test fails when the checked-in file differs, and with
// ORRIN_REWRITE_REFERENCES set writes it instead.
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/files/mem_message_log.h"
#include "skin/built_in_action_creators.h"
#include "skin/built_in_gui_action_creators.h"
#include "skin/skin_parser.h"
#include "skin_ui/gui_skin_data.h"
#include "skin_ui/skin_ui_elements_handler.h"
#include "tests/skin_ui/widget_element_test_support.h"
#include "tests/support/checked_in_text.h"

namespace Orrin::AppEngine {
namespace {

// Gathers what the handlers read while the parser loads skins. It is handed to the parser by
// address and keeps adding over many loads, so one recorder can hold the reads of one skin per
// element. The map and the sets inside it are ordered, which makes the written reference
// independent of the order in which attributes were read.
class CRecorder : public CSkinParser::IAttributeRecorder
{
public:
    // What is known of one attribute after merging its reads. The type is empty until the first
    // read. The defaults form a set because the same attribute may be read in several places with
    // different defaults; an empty string in it stands for a typed read that gave no default.
    struct SAttribute
    {
        std::string type;
        std::set<std::string> defaults;
    };

    // Merges one read into the entry of its element and attribute; a null type marks a plain read
    // of the text. A plain read followed by a typed read of "boolean" with default "true" gives
    // type boolean and defaults {true}, and the opposite order gives the same. Between two
    // different types other than "text", the first one read stays.
    void Record(const char* element, const char* attribute, const char* type, const char* defaultText) override
    {
        // The lookup creates the entry, so an attribute that is only read plainly is listed as
        // well.
        SAttribute& read = elements[element][attribute];
        if (!type)
        {
            // Only an attribute without a type becomes "text"; a plain read that comes after a
            // typed one must not take the more exact type away.
            if (read.type.empty())
                read.type = "text";
            return;
        }
        // A typed read says more than the plain read beside it.
        if (read.type.empty() || read.type == "text")
            read.type = type;
        // A default counts only when its read agrees with the type kept above. A default from a
        // read of another type would stand in the table beside a type it does not belong to.
        if (read.type == type)
            read.defaults.insert(defaultText ? defaultText : "");
    }

    std::map<std::string, std::map<std::string, SAttribute>> elements;
};

// Asks a parser for its element names after a handler has been constructed on it; no skin is
// loaded and no widget is needed, hence the null pointers.
std::vector<std::string> RegisteredElements()
{
    // The order of these locals matters: each is given pointers to earlier ones, and destruction
    // in reverse order takes the handler down before the data, the parser and the log.
    CoreUtilities::CMemMessageLog log;
    CSkinParser parser(&log);
    CGUISkinData data(nullptr, nullptr, nullptr, nullptr, &log);
    CSkinUIElementsHandler handler(&log, &parser, &data, nullptr, nullptr);
    return parser.GetElementNames();
}

// Maps element names to the descriptions in the handler's static table. A row without a
// description gets no entry, so callers can tell a missing description by looking the name up.
std::map<std::string, std::string> ElementDescriptions()
{
    std::map<std::string, std::string> descriptions;
    for (int i = 0; i < CSkinUIElementsHandler::kElementRowCount; ++i)
    {
        const CSkinUIElementsHandler::SElementRow& row = CSkinUIElementsHandler::kElementRows[i];
        if (row.description)
            descriptions[row.name] = row.description;
    }
    return descriptions;
}

// Builds the whole reference as one string: fixed introduction, action types in the order of their
// tables, then the elements sorted by name. Equal input has to give equal text, since the result
// is compared with a file.
std::string WriteReference(const std::vector<std::string>& names, const CRecorder& recorder)
{
    const std::map<std::string, std::string> descriptions = ElementDescriptions();
    std::ostringstream text;
    text << "# Skin reference\n\n"
            "Generated from the elements the skin parser, the model factory and the user-interface handler\n"
            "register, the attributes each element reads and the tables of action types\n"
            "(`tests/skin_ui/skin_reference_test.cpp` writes it; run that test with `ORRIN_REWRITE_REFERENCES=1`\n"
            "after changing them). An element's attributes are those its handler reads when it stands alone\n"
            "in a skin without attributes: an attribute read only beside another one, or inside a parent,\n"
            "is not listed. The type is how the handler reads the value (text when read as it is), the default\n"
            "what a typed read takes when the attribute is missing; an attribute that takes one of a few\n"
            "words lists them, and its default is what it takes when missing or given another word (the\n"
            "load warns of such a word, naming the words the attribute takes).\n\n"
            "Some mistakes the load does not warn of: an element whose name it does not know (names are\n"
            "spelt as below, upper case but for `svg`) is skipped and named only among the information\n"
            "lines (`show_info=\"true\"` on SKIN); an attribute the element does not read, a misspelt one\n"
            "among them, is ignored; an image file that does not exist or does not read draws nothing.\n\n"
            "## Images\n\n"
            "An element draws its `image` in one of two ways, which its description says:\n\n"
            "- whole, one image per state of the element: `image` while up, then `image_hover`,\n"
            "  `image_focus`, `image_pushed` (while held) and `image_disabled` when given;\n"
            "- as a strip: one image holding `images_count` frames of equal size, one frame per position\n"
            "  of the parameter, the first for its minimum and the last for its maximum. The frames are\n"
            "  stacked top to bottom unless `image_orientation=\"horizontal\"` lays them side by side; an\n"
            "  image 40 pixels wide and 80 high with images_count=2 is two frames of 40 by 40. An image whose\n"
            "  length along the strip images_count does not divide draws its frames out of line: the load\n"
            "  warns of it.\n\n"
            "## Objects\n\n"
            "`param_id`, `string_id` and the other identifiers name objects the plug-in publishes:\n"
            "the script's parameters and strings are listed, with their identifiers, in the script\n"
            "reference (docs/script-reference.md).\n\n"
            "## Action types\n\n"
            "The `type` of an `ACTION` element; the plug-in's editor adds its plug-in hosting types.\n\n";
    for (const char* type : kBuiltInActionTypes)
        text << "- `" << type << "`\n";
    for (const char* type : kBuiltInGUIActionTypes)
        text << "- `" << type << "`\n";
    text << "\n## Elements\n\n";
    // The root reads its attributes too, though no handler is registered
    // for it.
    std::set<std::string> all(names.begin(), names.end());
    for (const auto& [element, attributes] : recorder.elements)
        all.insert(element);
    for (const std::string& name : all)
    {
        text << "### " << name << "\n\n";
        // The description is optional here: an element without one goes from its heading straight
        // to its attributes.
        if (const auto described = descriptions.find(name); described != descriptions.end())
            text << described->second << "\n\n";
        const auto found = recorder.elements.find(name);
        // Covers an element the recorder never saw and one whose attribute map is empty; both get
        // a sentence instead of a table with a header and no rows.
        if (found == recorder.elements.end() || found->second.empty())
        {
            text << "No attribute read when it stands alone.\n\n";
            continue;
        }
        text << "| attribute | type | default |\n|---|---|---|\n";
        for (const auto& [attribute, read] : found->second)
        {
            // Joins the defaults in set order, where the empty string sorts first: {"", "0.5"}
            // becomes none or `0.5`. An attribute with only plain reads has an empty set, and the
            // cell then says none.
            std::string defaults;
            for (const std::string& value : read.defaults)
                defaults += (defaults.empty() ? "" : " or ") + (value.empty() ? std::string("none") : "`" + value + "`");
            text << "| `" << attribute << "` | " << read.type << " | " << (defaults.empty() ? "none" : defaults)
                 << " |\n";
        }
        text << "\n";
    }
    return text.str();
}

class SkinReference : public Testing::WidgetElementTest
{
};

TEST_F(SkinReference, TheCheckedInReferenceListsWhatTheFactoriesRegister)
{
    const std::vector<std::string> names = RegisteredElements();
    // Stops before an empty list of names could lead to a reference without its elements being
    // compared or written.
    ASSERT_FALSE(names.empty());
    OpenWindow(200, 200);
    CRecorder recorder;
    // From here on each load reports its attribute reads to this local recorder, so it has to be
    // taken off the parser again before the test returns.
    widget->GetParser().SetAttributeRecorder(&recorder);
    // One skin an element: one that fails its load (most, bound to nothing)
    // leaves the others be. The root's own attributes come with each.
    for (const std::string& name : names)
        if (name != "SKIN")
            Load("<" + name + "/>");
    // Without this the parser would keep a pointer to a local that is gone by the time the fixture
    // is torn down.
    widget->GetParser().SetAttributeRecorder(nullptr);
    widget->UnloadSkin();

    const std::string reference = WriteReference(names, recorder);
    EXPECT_TRUE(
        Orrin::Testing::MatchesCheckedInText(std::string(ORRIN_SOURCE_DIR) + "/docs/skin-reference.md", reference));
}

// A skin author must be able to write each element from its entry: what it
// draws, and the words an enumerated attribute takes.
TEST_F(SkinReference, EachEntrySaysWhatTheElementDrawsAndTheWordsItTakes)
{
    // Loads just the elements the cases below ask about, each alone in its own skin, so the
    // recorder knows these and whatever else was read with them, not every registered element.
    OpenWindow(200, 200);
    CRecorder recorder;
    widget->GetParser().SetAttributeRecorder(&recorder);
    for (const char* name : {"IMAGE_PARAM_SLIDER", "IMAGE_PARAM_BUTTON", "IMAGE_PARAM_MENU_BUTTON",
                             "IMAGE_PARAM_TOGGLE_SWITCH", "SYSTEM_PARAM_CHECKBOX", "RULER", "CELL", "TEXT"})
        Load("<" + std::string(name) + "/>");
    widget->GetParser().SetAttributeRecorder(nullptr);
    widget->UnloadSkin();
    const std::map<std::string, std::string> descriptions = ElementDescriptions();
    for (const std::string& name : RegisteredElements())
    {
        // Only elements with recorded reads are held to having a description. The check uses count
        // because the subscript operator would add an empty entry for each name asked.
        if (name != "SKIN" && recorder.elements.count(name))
        {
            EXPECT_TRUE(descriptions.count(name)) << name << " has no description";
        }
    }
    // One expected read. The type is the beginning of the recorded type, not necessarily all of
    // it, and a null default means that the default is not checked.
    struct SCase
    {
        const char* element;
        const char* attribute;
        const char* type;
        const char* defaultText;
    } const kCases[] = {
        {"IMAGE_PARAM_SLIDER", "orientation", "one of `vertical`, `horizontal`", "vertical"},
        {"IMAGE_PARAM_BUTTON", "image_orientation", "one of `vertical`, `horizontal`", "vertical"},
        {"IMAGE_PARAM_SLIDER", "reset_modifier_key", "one of `alt`, `ctrl`", "alt"},
        {"IMAGE_PARAM_MENU_BUTTON", "content", "template: text in which `{value}`", "{value}"},
        {"SYSTEM_PARAM_CHECKBOX", "text", "text", nullptr},
        {"IMAGE_PARAM_SLIDER", "h_align", "one of `left`, `center`, `right`", "center"},
        {"IMAGE_PARAM_SLIDER", "v_align", "one of `top`, `center`, `bottom`", "center"},
        {"IMAGE_PARAM_SLIDER", "font_weight", "one of `normal`, `bold`", "normal"},
        {"IMAGE_PARAM_SLIDER", "font_style", "one of `normal`, `italic`", "normal"},
        {"IMAGE_PARAM_SLIDER", "font_quality", "one of `default`, `anti_alias`, `cleartype`, `no_anti_alias`",
         "cleartype"},
        {"IMAGE_PARAM_SLIDER", "cursor", "a cursor file, or one of `system::normal`, `system::hand`", nullptr},
        {"CELL", "internal_h_align", "one of `left`, `center`, `right`", "center"},
        {"TEXT", "text_h_align", "one of `left`, `center`, `right`", "center"},
        {"TEXT", "text_v_align", "one of `top`, `center`, `bottom`", "center"},
        {"TEXT", "fit_text", "one of `truncate`, `ellipsis`, `abbreviate`", nullptr},
        {"TEXT", "text_transform", "one of `lowercase`, `uppercase`", nullptr},
        {"TEXT", "text_decoration", "one of `none`, `underline`", nullptr},
        {"TEXT", "font_size_mode", "one of `cell`, `character`", nullptr},
        {"RULER", "orientation", "one of `vertical`, `horizontal`", "horizontal"},
    };
    for (const SCase& c : kCases)
    {
        // The subscript gives an empty map for an element that recorded nothing, so such a case
        // fails at the assertion below with its element and attribute named.
        const auto& attributes = recorder.elements[c.element];
        const auto found = attributes.find(c.attribute);
        ASSERT_NE(found, attributes.end()) << c.element << " " << c.attribute;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: "template: text in which `{value}`" accepts a recorded type that goes on after
        // these words.
        EXPECT_EQ(found->second.type.rfind(c.type, 0), 0u) << c.element << " " << c.attribute << ": "
                                                            << found->second.type;
        if (c.defaultText)
        {
            EXPECT_TRUE(found->second.defaults.count(c.defaultText)) << c.element << " " << c.attribute;
        }
    }
    // Read by every element's checks, listed only where the element reads it.
    EXPECT_FALSE(recorder.elements["IMAGE_PARAM_TOGGLE_SWITCH"].count("images_count"));
    // The counterpart of the check above: it proves that the recorder does list images_count where
    // it is read, so its absence from the toggle switch means something.
    EXPECT_TRUE(recorder.elements["IMAGE_PARAM_BUTTON"].count("images_count"));
}

} // namespace
} // namespace Orrin::AppEngine
