// The skin authors' reference, docs/skin-reference.md, is written from the
// elements the parser, the model factory and the user-interface handler
// register, the attributes each element's handler reads (recorded while a
// skin holding every element is loaded) and the factories' tables of action
// types; this test fails when the checked-in file differs, and with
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

class CRecorder : public CSkinParser::IAttributeRecorder
{
public:
    struct SAttribute
    {
        std::string type;
        std::set<std::string> defaults;
    };

    void Record(const char* element, const char* attribute, const char* type, const char* defaultText) override
    {
        SAttribute& read = elements[element][attribute];
        if (!type)
        {
            if (read.type.empty())
                read.type = "text";
            return;
        }
        // A typed read says more than the plain read beside it.
        if (read.type.empty() || read.type == "text")
            read.type = type;
        if (read.type == type)
            read.defaults.insert(defaultText ? defaultText : "");
    }

    std::map<std::string, std::map<std::string, SAttribute>> elements;
};

std::vector<std::string> RegisteredElements()
{
    CoreUtilities::CMemMessageLog log;
    CSkinParser parser(&log);
    CGUISkinData data(nullptr, nullptr, nullptr, nullptr, &log);
    CSkinUIElementsHandler handler(&log, &parser, &data, nullptr, nullptr);
    return parser.GetElementNames();
}

std::string WriteReference(const std::vector<std::string>& names, const CRecorder& recorder)
{
    std::ostringstream text;
    text << "# Skin reference\n\n"
            "Generated from the elements the skin parser, the model factory and the user-interface handler\n"
            "register, the attributes each element reads and the tables of action types\n"
            "(`tests/skin_ui/skin_reference_test.cpp` writes it; run that test with `ORRIN_REWRITE_REFERENCES=1`\n"
            "after changing them). An element's attributes are those its handler reads when it stands alone\n"
            "in a skin without attributes: an attribute read only beside another one, or inside a parent,\n"
            "is not listed. The type is how the handler reads the value (text when read as it is), the default\n"
            "what a typed read takes when the attribute is missing.\n\n"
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
        const auto found = recorder.elements.find(name);
        if (found == recorder.elements.end() || found->second.empty())
        {
            text << "No attribute read when it stands alone.\n\n";
            continue;
        }
        text << "| attribute | type | default |\n|---|---|---|\n";
        for (const auto& [attribute, read] : found->second)
        {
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
    ASSERT_FALSE(names.empty());
    OpenWindow(200, 200);
    CRecorder recorder;
    widget->GetParser().SetAttributeRecorder(&recorder);
    // One skin an element: one that fails its load (most, bound to nothing)
    // leaves the others be. The root's own attributes come with each.
    for (const std::string& name : names)
        if (name != "SKIN")
            Load("<" + name + "/>");
    widget->GetParser().SetAttributeRecorder(nullptr);
    widget->UnloadSkin();

    const std::string reference = WriteReference(names, recorder);
    EXPECT_TRUE(
        Orrin::Testing::MatchesCheckedInText(std::string(ORRIN_SOURCE_DIR) + "/docs/skin-reference.md", reference));
}

} // namespace
} // namespace Orrin::AppEngine
