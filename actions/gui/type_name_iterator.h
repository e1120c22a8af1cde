// An iterator over one clipboard type name, for providers and receivers that
// deal in a single type.
#pragma once

#include "core/text/char_string.h"
#include "gui/drag_drop.h"

namespace Orrin::AppEngine::GUIActions {

class CSingleTypeNameIterator : public GUI::CTypeNamesIterator
{
public:
    explicit CSingleTypeNameIterator(const char* name) : m_name(name) {}
    bool IsEnd() const override { return m_end; }
    void SetEnd() override { m_end = true; }
    void First() override { m_end = false; }
    void Next() override { m_end = true; }
    const char* GetValue() const override { return m_name; }

private:
    Core::CCharString m_name;
    bool m_end = true;
};

} // namespace Orrin::AppEngine::GUIActions
