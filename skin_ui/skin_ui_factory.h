// The loader of a skin: it runs the skin parser over a skin file or text in
// two passes, a declaration pass that collects the objects the skin refers to
// and a full pass that builds the model and the widgets through the elements
// handler, into the skin widget it was made for.
//
// GUI thread only.
#pragma once

#include <memory>

#include "core/files/message_log.h"
#include "skin_ui/skin_ui_elements_handler.h"

namespace Orrin::GUI {
class IResourcesManager;
} // namespace Orrin::GUI

namespace Orrin::AppEngine {

class CModelState;
class CSkinParser;
class ICustomWidgetFactory;
class ISkinUI;
class ISkinWidget;

class CSkinUIFactory
{
public:
    // None of the pointers is owned. A sub-skin's loader names the skin it
    // sits in; a top-level one gives null.
    CSkinUIFactory(Core::IMessageLog* log, CSkinParser* parser, ISkinWidget* skinWidget,
                   GUI::IResourcesManager* resources, ISkinUI* parentSkinUI = nullptr);
    CSkinUIFactory(const CSkinUIFactory&) = delete;
    CSkinUIFactory& operator=(const CSkinUIFactory&) = delete;
    ~CSkinUIFactory();

    // Both passes (the declaration pass only when none is pending); `state`
    // is applied to the model when it is built and may be null.
    bool LoadFile(const char* path, const CModelState* state);
    bool LoadString(const char* text, const CModelState* state);
    // The declaration pass alone; the next load runs only its full pass.
    bool PreParseFile(const char* path);
    bool PreParseString(const char* text);
    void AddCustomWidgetClass(const char* elementName, const ICustomWidgetFactory* factory, bool owned);
    // A fresh root context and empty stacks: run after every load.
    void ResetContexts();

    bool IsPreParsed() const { return m_preParsed; }
    CSkinUIElementsHandler& GetElementsHandler() { return m_handler; }

private:
    // Holds the load's sub-skin run (and so its budget) for the load's life.
    struct CLoadRun
    {
        std::shared_ptr<CSubSkinLoadBudget> budget;
        std::unique_ptr<CSubSkinLoadBudget::CRun> run;
    };
    CLoadRun BeginLoad();
    void Log(int type, const char* text) const;
    void PrepareDeclarationPass(const char* message);
    bool RunFullPass(bool fromFile, const char* source, const CModelState* state, const char* message);
    bool Parse(bool fromFile, const char* source);

    Core::IMessageLog* m_log;
    CSkinParser* m_parser;
    bool m_preParsed = false;
    ISkinWidget* m_skinWidget;
    CSkinUIElementsHandler m_handler;
};

} // namespace Orrin::AppEngine
