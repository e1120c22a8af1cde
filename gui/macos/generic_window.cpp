#include "gui/macos/generic_window.h"

#include "gui/objc_support.h"

namespace Orrin::GUI {

// A plain view filling the new window's content area.
class CGenericWindow::CContentWidget : public CWidget
{
public:
    bool DoCreate(IWidget* parent) override { return CreateNSView(parent); }
    bool CreateInView(id view) { return CreateNSViewIn(view); }
};

CGenericWindow::CGenericWindow() = default;

CGenericWindow::~CGenericWindow()
{
    // The window may still show the initial content: let it go first.
    if (m_content.Get() == m_initialContent.get())
        SetContent(nullptr, false);
}

bool CGenericWindow::DoCreateForNativeParent(id parent)
{
    if (!CreateWithStyleFlags(parent, m_styleFlags))
        return false;
    if (GetContent() != nullptr)
        return true;
    auto content = std::make_unique<CContentWidget>();
    content->SetSize(GetClientSize());
    id contentView = objc_msgSend<id>(m_nativeHandle, Private::Selector("contentView"));
    if (!content->CreateInView(contentView))
        return true;
    m_initialContent = std::move(content);
    SetContent(m_initialContent.get(), false);
    return true;
}

} // namespace Orrin::GUI
