// A number a skin element publishes, read and written through two functions
// of its widget or layout; the skin model owns it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/ownership.h"

namespace Orrin::System {
class CPostedRelay;
class IThreadInvoker;
} // namespace Orrin::System

namespace Orrin::AppEngine {

class ISkinModel;

// The writes into one element's widget or window, which belong to the main
// thread: a write made on another thread (a script that a worker's change
// ran, a link from a value a worker set) is posted to the model's invoker,
// and reads give the value before it until it has run there. A write made
// on the main thread is made at once, and a posted write asked for before it
// is then dropped: the last write asked for holds. Without an invoker, or one
// that takes no post, every write is made at once.
class CThreadBoundWrites
{
public:
    explicit CThreadBoundWrites(System::IThreadInvoker* invoker);
    // Writes still posted then do nothing.
    ~CThreadBoundWrites();
    CThreadBoundWrites(const CThreadBoundWrites&) = delete;
    CThreadBoundWrites& operator=(const CThreadBoundWrites&) = delete;

    void Write(std::function<void()> write);

private:
    // Makes the write unless a later one was made already.
    void Apply(uint64_t asked, const std::function<void()>& write);

    System::IThreadInvoker* m_invoker;
    std::shared_ptr<System::CPostedRelay> m_relay;
    std::atomic<uint64_t> m_asked{0};
    std::atomic<uint64_t> m_applied{0};
};

class CFunctionProperty : public Core::IDestroy
{
public:
    // Without a setter the property is read-only: writes do nothing.
    CFunctionProperty(std::function<double()> get, std::function<void(double)> set,
                      System::IThreadInvoker* invoker = nullptr)
        : m_get(std::move(get)), m_set(std::move(set)), m_writes(invoker)
    {
    }

    double Get() const { return m_get(); }
    void Set(double value)
    {
        if (m_set)
            m_writes.Write([this, value] { m_set(value); });
    }

private:
    std::function<double()> m_get;
    std::function<void(double)> m_set;
    CThreadBoundWrites m_writes;
};

// A property over an element's functions, made for the model's thread and
// owned by the model.
CFunctionProperty* AddFunctionProperty(ISkinModel& model, std::function<double()> get,
                                       std::function<void(double)> set);

// An attribute or object name after its prefix ("x_", "<id>."); no prefix is
// an empty one.
inline std::string Prefixed(const char* prefix, const char* name)
{
    std::string text(prefix != nullptr ? prefix : "");
    text += name;
    return text;
}

} // namespace Orrin::AppEngine
