/*
 * Ties custom widget classes to the parser under their element names and turns each tag into a
 * widget made by the factory of its class. The same tags can be handled in two ways, chosen at
 * registration: a declaration pass creates the widget just to declare what it requires, while the
 * building pass wraps it, sizes it, queues its connection and adds it to the layout. The building
 * pass alone registers an end handler, which pops a container level, so its start handler must
 * leave one pushed even when it fails.
 */
#include <algorithm>
#include <string>

#include "actions/gui/custom_widget_factory.h"
#include "actions/gui/custom_widget_wrapper.h"
#include "core/containers/named_attribute_functions.h"
#include "datamodel/wrappers/skin_model.h"
#include "skin/skin_model_factory.h"
#include "skin/skin_parser.h"
#include "skin_ui/custom_widget_elements.h"
#include "skin_ui/skin_ui_elements_handler.h"

namespace Orrin::AppEngine {

namespace {

// Keeps references to the elements handler and to the class entry, so both must live as long as
// the parser can call it. The entry sits behind a unique_ptr, so growth of the vector does not
// move it.
class CCustomWidgetElementHandler : public CSkinParser::CElementHandler
{
public:
    CCustomWidgetElementHandler(CSkinUIElementsHandler& handler, const CCustomWidgetClass& entry, bool declaration)
        : m_handler(handler), m_entry(entry), m_declaration(declaration)
    {
    }
    bool Execute(const Containers::IConstNamedAttributes& attributes) override
    {
        return m_declaration ? m_handler.DeclareCustomWidget(m_entry, attributes)
                             : m_handler.StartCustomWidget(m_entry, attributes);
    }

private:
    CSkinUIElementsHandler& m_handler;
    const CCustomWidgetClass& m_entry;
    bool m_declaration;
};

using CEndHandler = Core::TReturnCommand<CSkinUIElementsHandler, bool>;

} // namespace

// Settles the size and the attributes used for layout. With no "width" and a view 120 wide, the
// size is 120 and "width" becomes "120"; with width="50" the size is 50 and the attribute stays. A
// view that answers -1 has no preference: the size falls to 0, no attribute is added and the
// natural flag is false.
SCustomWidgetSizing SizeCustomWidgetElement(const Containers::IConstNamedAttributes& attributes,
                                            ICustomWidgetView* view)
{
    const int width = Containers::GetStrictIntAttribute(attributes, "width", -1);
    const int height = Containers::GetStrictIntAttribute(attributes, "height", -1);
    int preferredWidth = 0, preferredHeight = 0;
    if (view != nullptr)
    {
        preferredWidth = view->GetWidth();
        preferredHeight = view->GetHeight();
    }
    SCustomWidgetSizing sizing;
    sizing.size = Core::C2DSize(std::max(width != -1 ? width : preferredWidth, 0),
                                std::max(height != -1 ? height : preferredHeight, 0));
    sizing.attributes = attributes;
    // Tests that the attribute is absent, not what it holds, so anything the skin wrote reaches
    // the layout unchanged.
    if (attributes.GetValue("width") == nullptr && preferredWidth != -1)
        sizing.attributes.SetValue("width", std::to_string(preferredWidth).c_str());
    if (attributes.GetValue("height") == nullptr && preferredHeight != -1)
        sizing.attributes.SetValue("height", std::to_string(preferredHeight).c_str());
    sizing.naturalWidth = preferredWidth != -1;
    sizing.naturalHeight = preferredHeight != -1;
    return sizing;
}

void RegisterCustomWidgetHandlers(CSkinParser& parser, CSkinUIElementsHandler& handler,
                                  const std::vector<std::unique_ptr<CCustomWidgetClass>>& classes,
                                  bool declarationPass)
{
    for (const std::unique_ptr<CCustomWidgetClass>& entry : classes)
    {
        const char* name = entry->elementName.GetString();
        parser.RegisterElementHandler(name, new CCustomWidgetElementHandler(handler, *entry, declarationPass));
        // The declaration pass pushes no container, so an end handler there would pop a level that
        // was never pushed.
        if (!declarationPass)
            parser.RegisterElementEndHandler(name,
                                             new CEndHandler(&CSkinUIElementsHandler::EndWidgetElement, &handler));
    }
}

bool CSkinUIElementsHandler::StartCustomWidget(const CCustomWidgetClass& entry, const CAttributes& attributes)
{
    PushInheritedAttributes(attributes, false);
    const ICustomWidgetFactory* factory = entry.factory.Get();
    ICustomWidget* widget = factory ? factory->CreateWidget(attributes) : nullptr;
    if (widget == nullptr)
    {
        // The end handler still pops a container level.
        const CContainerLevel level = GetContainerLevel();
        const CInsertionLevel insertion = GetInsertionLevel();
        PushContainer(level, insertion);
        return false;
    }
    auto* wrapper = new CCustomWidgetWrapper(widget);
    // The connection is queued as a link command instead of being made while the element is still
    // being parsed.
    m_modelFactory.AddLinkCommand(new CCustomWidgetConnect(m_modelFactory, *wrapper));

    // The sized copy of the attributes, not the original, goes to AddWidget below, so the layout
    // sees the view's preferred size as if the skin had written it.
    const SCustomWidgetSizing sizing = SizeCustomWidgetElement(attributes, widget->GetView());
    wrapper->SetSize(sizing.size);

    // The element stands even when a published object was refused (the
    // refusal is logged where it happens).
    AddWidget(*wrapper, sizing.attributes, widget->GetMouse() != nullptr, false, sizing.naturalWidth,
              sizing.naturalHeight, true);
    if (ISkinModel* model = m_modelFactory.GetModel())
        model->AddDisconnect(wrapper, 0);
    return true;
}

// Pushes no inherited attributes or container and adds nothing to the layout. False means that the
// class has no factory, that the factory made no widget, or that the requirements were refused.
bool CSkinUIElementsHandler::DeclareCustomWidget(const CCustomWidgetClass& entry, const CAttributes& attributes)
{
    DeclareDragDropReferences(attributes);
    const ICustomWidgetFactory* factory = entry.factory.Get();
    ICustomWidget* widget = factory ? factory->CreateWidget(attributes) : nullptr;
    if (widget == nullptr)
        return false;
    return DeclareCustomWidgetRequirements(m_modelFactory, widget);
}

} // namespace Orrin::AppEngine
