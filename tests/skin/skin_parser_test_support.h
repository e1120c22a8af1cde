// Test support for the skin parser: a parser with a memory log, handlers that
// record what reaches them, and readers of the log.
#pragma once

#include <pthread.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/mem_message_log.h"
#include "skin/skin_parser.h"

namespace Orrin::Testing {

using Attributes = std::map<std::string, std::string>;

// Every pair of a set; a null value reads as "<null>".
inline Attributes ToMap(const Containers::IConstNamedAttributes& attributes)
{
    Attributes map;
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(attributes.CreateNamesIterator());
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> values(attributes.CreateValuesIterator());
    for (names->First(), values->First(); !names->IsEnd(); names->Next(), values->Next())
        map[names->GetValue()] = values->GetValue() ? values->GetValue() : "<null>";
    return map;
}

// A begin or end handler that runs a function.
class CBeginHandler : public AppEngine::CSkinParser::CElementHandler
{
public:
    explicit CBeginHandler(std::function<bool(const Containers::IConstNamedAttributes&)> function)
        : m_function(std::move(function))
    {
    }
    bool Execute(const Containers::IConstNamedAttributes& attributes) override { return m_function(attributes); }

private:
    std::function<bool(const Containers::IConstNamedAttributes&)> m_function;
};

class CEndHandler : public AppEngine::CSkinParser::CElementEndHandler
{
public:
    explicit CEndHandler(std::function<bool()> function) : m_function(std::move(function)) {}
    bool Execute() override { return m_function(); }

private:
    std::function<bool()> m_function;
};

// A parser over a memory log, with recording handlers on request.
class CParserFixture
{
public:
    struct CCall
    {
        std::string event; // "<NAME" for an opening tag, ">NAME" for a closing one
        Attributes attributes;
        int line = 0;
    };

    CParserFixture() : parser(&log) {}

    // Records the opening and closing tags of the element; the begin handler
    // gives `result`.
    void Record(const char* name, bool result = true)
    {
        const std::string element = name;
        parser.RegisterElementHandler(name, new CBeginHandler([this, element, result](const auto& attributes) {
            calls.push_back({"<" + element, ToMap(attributes), parser.GetCurrentLine()});
            return result;
        }));
        parser.RegisterElementEndHandler(name, new CEndHandler([this, element] {
            calls.push_back({">" + element, {}, parser.GetCurrentLine()});
            return true;
        }));
    }

    std::vector<std::string> Events() const
    {
        std::vector<std::string> events;
        for (const CCall& call : calls)
            events.push_back(call.event);
        return events;
    }

    // The attributes of the n-th opening tag of the element.
    Attributes AttributesOf(const std::string& name, size_t n = 0) const
    {
        for (const CCall& call : calls)
            if (call.event == "<" + name && n-- == 0)
                return call.attributes;
        return {{"<missing>", name}};
    }

    std::vector<std::pair<int, std::string>> Messages() const
    {
        std::vector<std::pair<int, std::string>> messages;
        for (uint32_t i = 0; i < log.GetCount(); ++i)
        {
            const auto& message = log.GetMessage(static_cast<int>(i));
            messages.emplace_back(message.type, message.text.GetString());
        }
        return messages;
    }

    std::vector<std::string> MessagesOfType(int type) const
    {
        std::vector<std::string> texts;
        for (const auto& [messageType, text] : Messages())
            if (messageType == type)
                texts.push_back(text);
        return texts;
    }

    CoreUtilities::CMemMessageLog log;
    AppEngine::CSkinParser parser;
    std::vector<CCall> calls;
};

// What a new thread's stack loses before its function runs: the static TLS
// block and the thread's own record, which glibc places in the stack (the
// thread sanitizer's TLS alone takes hundreds of kilobytes).
inline size_t ThreadStackOverhead()
{
    static const size_t overhead = [] {
        size_t measured = 0;
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, size_t{4} << 20);
        pthread_t thread;
        auto probe = [](void* result) -> void* {
            pthread_attr_t own;
            void* address = nullptr;
            size_t size = 0;
            if (pthread_getattr_np(pthread_self(), &own) == 0)
            {
                pthread_attr_getstack(&own, &address, &size);
                pthread_attr_destroy(&own);
            }
            volatile char here = 0;
            const auto top = reinterpret_cast<uintptr_t>(address) + size;
            *static_cast<size_t*>(result) = address ? top - reinterpret_cast<uintptr_t>(&here) : 0;
            return nullptr;
        };
        if (pthread_create(&thread, &attributes, probe, &measured) == 0)
            pthread_join(thread, nullptr);
        pthread_attr_destroy(&attributes);
        return measured;
    }();
    return overhead;
}

// Runs `body` on a thread with `size` bytes of stack for its own frames:
// expansion that recurses must stay within the stack of a plug-in's
// user-interface thread.
inline void RunOnStackOf(size_t size, const std::function<void()>& body)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, size + ThreadStackOverhead());
    pthread_t thread;
    auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    const int created = pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body));
    pthread_attr_destroy(&attributes);
    if (created != 0)
    {
        ADD_FAILURE() << "no thread with a stack of " << size << " bytes";
        return;
    }
    pthread_join(thread, nullptr);
}

// Runs `body` in a child process that an alarm ends after `seconds`: a call
// that blocks fails the test instead of hanging the run. The checks belong in
// the caller, after this.
inline void ExpectToReturn(const std::function<void()>& body, unsigned seconds = 30)
{
    EXPECT_EXIT(
        {
            ::alarm(seconds);
            body();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Counts messages by type and keeps each distinct text once, with its count:
// for expansions that log too much to keep.
class CCountingLog : public Core::IMessageLog
{
public:
    void LogMessage(int type, const char* text, unsigned) override
    {
        if (type >= 0 && type < 3)
            ++counts[type];
        ++texts[text ? text : ""];
    }

    int counts[3] = {0, 0, 0};
    std::map<std::string, int> texts;
};

} // namespace Orrin::Testing
