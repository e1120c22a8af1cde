// COLLECTION and FOREACH in a skin: the model factory makes the collection
// and records the content; the end tag hands the collection a factory that
// builds that content once per item, where the element stood.
#include "gui/layout/layout_cell.h"
#include "gui/layout/table_layout_cell.h"
#include "skin/skin_parser.h"
#include "skin_ui/skin_ui.h"
#include "skin_ui/skin_ui_collection_item.h"
#include "skin_ui/skin_ui_elements_handler.h"

namespace Orrin::AppEngine {

// Starts as a copy of m_root and overwrites the fields that depend on where the parser stands now,
// so a field not named here keeps its root value. The font is copied into an object of its own
// because the context holds it by unique_ptr.
void CSkinUIElementsHandler::SnapshotContext(CElementContext& context) const
{
    context = m_root;
    context.layoutParent = GetLayoutParent();
    context.table = GetTable();
    context.containerLevel = GetContainerLevel();
    context.insertionLevel = GetInsertionLevel();
    context.parent3D = Get3DParent();
    context.object3D = m_current3DObject;
    context.openList = GetOpenList();
    context.font = std::make_unique<Graphics::CSharedFont>(GetFont());
    context.fontSizeMode = GetFontSizeMode();
    context.fontEscapement = GetFontEscapement();
    context.textColor = GetTextColor();
    // Layout and table insertion points are read at the end tag, while they still mark the place
    // where the element stood; read later, they could point past whatever follows it in the skin.
    context.layoutInsertion = context.layoutParent != nullptr ? context.layoutParent->GetInsertionPoint() : nullptr;
    if (context.table != nullptr) {
        context.tableRow = context.table->GetCurrentRow();
        context.tableInsertion = context.table->GetInsertionPoint();
    }
}

// Gives null when nothing was recorded or no skin can take the items. The recorded content belongs
// to this method until the factory receives it, hence the delete on the way out without a parent.
ISkinCollectionItemFactory* CSkinUIElementsHandler::NewUIItemFactory(const char* construct)
{
    void* owner = nullptr;
    IParsedTemplate* content = m_parser != nullptr ? m_parser->StopRecordingContent(&owner) : nullptr;
    if (content == nullptr)
        return nullptr;
    // Items of a collection inside an item still go to the outer skin.
    ISkinUI* parent = m_parentSkinUI != nullptr ? m_parentSkinUI : m_skinUI;
    if (parent == nullptr) {
        delete content;
        return nullptr;
    }
    CElementContext state;
    SnapshotContext(state);
    // m_parser needs no test of its own here: content is null without a parser, and that case has
    // already returned.
    auto* factory = new CSkinUICollectionItemFactory(*parent, construct, content, state,
                                                     m_parser->ExportContext(m_modelFactory.GetCollectionContextFlags()),
                                                     m_modelFactory.GetCustomActionFactories(), m_resources);
    factory->SetSubSkinLoadBudget(GetSubSkinLoadBudget());
    return factory;
}

bool CSkinUIElementsHandler::StartCollection(const CAttributes& attributes)
{
    return m_modelFactory.StartCollection(attributes);
}

bool CSkinUIElementsHandler::EndCollection()
{
    // A null factory is passed on as well, so the model factory hears of every end tag and its
    // answer becomes the result.
    return m_modelFactory.SetCollectionItemFactory(NewUIItemFactory("COLLECTION"));
}

bool CSkinUIElementsHandler::StartForeach(const CAttributes& attributes)
{
    return m_modelFactory.StartForeach(attributes);
}

bool CSkinUIElementsHandler::EndForeach()
{
    return m_modelFactory.SetForeachItemFactory(NewUIItemFactory("FOREACH"));
}

} // namespace Orrin::AppEngine
