// Test support for the skin widget and the elements handler: the application
// kit stand-in, a folder for skin files, a skin widget and what its loads
// logged.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/events/notify.h"
#include "core/files/mem_message_log.h"
#include "core/system/message_box.h"
#include "skin_ui/gui_skin_widget.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::AppEngine::Testing {

// Runs what it holds on the first notification, then nothing: a host's
// listener that acts once, from wherever the model calls it.
struct CRunOnce : Core::INotify
{
    std::function<void()> run;
    void Notify() override
    {
        if (run)
            std::exchange(run, nullptr)();
    }
};

inline std::vector<std::string> Texts(const CoreUtilities::CMemMessageLog& log)
{
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < log.GetCount(); ++i)
        texts.emplace_back(log.GetMessage(static_cast<int>(i)).text.GetString());
    return texts;
}

// The text itself, or the text behind the location of the element it
// concerns ("KNOB (line 3): ").
inline bool Contains(const std::vector<std::string>& texts, const std::string& text)
{
    const std::string located = "): " + text;
    for (const std::string& t : texts)
        if (t == text || (t.size() > located.size() && t.compare(t.size() - located.size(), located.size(), located) == 0))
            return true;
    return false;
}

// How many times `part` stands in `text`.
inline size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

// The position of the text, or -1.
inline int IndexOf(const std::vector<std::string>& texts, const std::string& text)
{
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == text)
            return static_cast<int>(i);
    return -1;
}

class SkinWidgetTest : public StandIn::Cocoa::Testing::AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        GUI::TakeRecordedMessageBoxes();
        widget = std::make_unique<CGUISkinWidget>();
    }
    void TearDown() override
    {
        widget.reset();
        GUI::TakeRecordedMessageBoxes();
        AppKitTest::TearDown();
    }

    std::string Write(const std::string& name, const std::string& text) { return folder.WriteFile(name, text); }
    // Both passes through the widget's loader, without the widget's own
    // handling of the messages, which stay in its log.
    bool FactoryLoad(const std::string& path) { return widget->GetFactory().LoadFile(path.c_str(), nullptr); }
    std::vector<std::string> Messages() { return Texts(widget->GetLog()); }
    // The text of every recorded box, titled, since the last call.
    std::vector<GUI::SRecordedMessageBox> Boxes() { return GUI::TakeRecordedMessageBoxes(); }

    Orrin::Testing::CScopedTempDirectory folder;
    std::unique_ptr<CGUISkinWidget> widget;
};

} // namespace Orrin::AppEngine::Testing
