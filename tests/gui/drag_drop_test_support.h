// Fakes for the drag and drop tests: a mouse event with chosen modifiers,
// providers and receivers of chosen types that record what they are asked,
// and a counter of events.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "core/containers/iterators.h"
#include "core/events/notify.h"
#include "core/system/clipboard.h"
#include "core/text/char_string.h"
#include "gui/drag_drop.h"
#include "gui/event.h"

namespace Orrin::GUI::Testing {

// Modifiers are fixed at construction; position and leftDown may be set between calls. Button 0 is
// the one button it can report as down.
class CFakeMouseEvent : public IMouseEvent
{
public:
    explicit CFakeMouseEvent(std::set<EModifierKey> modifiers = {}) : m_modifiers(std::move(modifiers)) {}

    INativeEvent* GetNativeEvent() const override { return nullptr; }
    Core::C2DPoint GetPosition() const override { return position; }
    bool IsModifierDown(EModifierKey key) const override { return m_modifiers.count(key) != 0; }
    bool IsButtonDown(int button) const override { return button == 0 && leftDown; }
    bool IsAnyButtonDown() const override { return leftDown; }

    Core::C2DPoint position;
    bool leftDown = false;

private:
    std::set<EModifierKey> m_modifiers;
};

// Keeps the names as CCharString so that the iterator can hand them out as const char*; both fakes
// below build their type lists on it.
class CTypeList
{
public:
    explicit CTypeList(const std::vector<std::string>& types)
    {
        for (const std::string& type : types)
            m_types.emplace_back(type.c_str());
    }
    // The iterator is newly allocated and belongs to the caller, as in Collect, which deletes it.
    CTypeNamesIterator* NewIterator() const
    {
        return new Containers::TStdConstValueIterator<std::vector<Core::CCharString>, const char*>(m_types);
    }

private:
    std::vector<Core::CCharString> m_types;
};

// Writes "<name>" under the type asked for.
class CFakeProvider : public IClipboardDataProvider
{
public:
    CFakeProvider(std::string name, std::vector<std::string> types) : name(std::move(name)), m_types(std::move(types))
    {
    }

    CTypeNamesIterator* GetDataTypes() override { return m_types.NewIterator(); }
    // type must not be null, because asked stores it as a std::string. The data is the name's
    // bytes without a terminating zero: a provider called "first" writes 5 bytes.
    bool SaveDataForType(System::IClipboard& clipboard, const char* type) override
    {
        asked.push_back(type);
        return clipboard.SetData(name.data(), static_cast<int32_t>(name.size()), type);
    }

    std::string name;
    std::vector<std::string> asked;

private:
    CTypeList m_types;
};

class CFakeReceiver : public IClipboardDataReceiver
{
public:
    CFakeReceiver(std::vector<std::string> types, bool canLoad = true, bool takes = true)
        : canLoad(canLoad), takes(takes), m_types(std::move(types))
    {
    }

    CTypeNamesIterator* GetDataTypes() override { return m_types.NewIterator(); }
    bool CanLoadData(System::IClipboard&) override { return canLoad; }
    // Counts the call even when takes is false, so a test can tell a receiver that was asked and
    // declined from one that was not asked.
    bool LoadData(System::IClipboard&) override
    {
        ++loads;
        return takes;
    }

    bool canLoad;
    bool takes;
    int loads = 0;

private:
    CTypeList m_types;
};

struct CCounter : Core::INotify
{
    void Notify() override { ++count; }
    int count = 0;
};

} // namespace Orrin::GUI::Testing
