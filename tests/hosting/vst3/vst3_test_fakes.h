// In-test fakes of a hosted VST 3 plug-in's edit controller and view, a
// notifier that names one thread the update thread, and an event counter.
// The controller maps normalized values linearly onto each parameter's plain
// range, is safe to call from several threads and counts what it is asked.
#pragma once

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/plugin/thread_update_notifier.h"
#include "core/events/event_provider.h"
#include "platform/vst3/vst3_interface.h"

namespace VST3Fakes {

using namespace OrrinVST3;
using namespace OrrinVST3::Vst;

// Clears all 128 units first and copies at most 127, so the text always ends in a zero and longer
// text is cut. Null gives an empty string. The size comes from the type because an array parameter
// is only a pointer.
inline void CopyText(String128 out, const char16_t* text)
{
    std::memset(out, 0, sizeof(String128));
    for (int i = 0; text && text[i] && i < 127; ++i)
        out[i] = text[i];
}

// A reference count that never deletes: the fakes live on the test's stack.
class CCounted
{
public:
    uint32 AddRef() { return ++m_refs; }
    // Reaching 0 has no effect beyond the returned count, so a test can still read GetRefs
    // afterwards.
    uint32 Release() { return --m_refs; }
    int GetRefs() const { return m_refs.load(); }

private:
    // Starts at 1 for the test's own hold; a host that pairs its calls brings it back to 1.
    std::atomic<int> m_refs{1};
};

// What the fake controller answers for one parameter. The plain value is min + normalized * (max -
// min), so min and max must differ for the way back, which divides by their distance.
struct CFakeParam
{
    ParamID id = 0;
    std::u16string title;
    std::u16string units;
    int32 stepCount = 0;
    // Only reported in the parameter info; the current value is normalized below, which starts
    // separately.
    double defaultNormalized = 0.0;
    int32 flags = ParameterInfo::kCanAutomate;
    UnitID unit = kRootUnitId;
    double min = 0.0;
    double max = 1.0;
    double normalized = 0.0;
    // How many getParameterInfo calls to refuse before answering (-1: all).
    int refuseInfo = 0;
    // getParamStringByValue: refused when false; else text (UTF-16).
    bool hasString = true;
    // Returned for whatever value is asked about, so a test that changes the value must change
    // this too.
    std::u16string stringValue;
    // getParamValueByString: refused when false.
    bool readsString = true;
};

// Set up by filling params, then handed to the host code. The mutex covers lookups and the record
// of sent values, but getParameterCount reads the size without it, so params must be complete
// before other threads call in.
class CFakeController : public IEditController
{
public:
    std::vector<CFakeParam> params;

    // FUnknown
    tresult queryInterface(const TUID, void** obj) override
    {
        if (obj)
            *obj = nullptr;
        // Offers no other interface and clears the caller's pointer, so a stale one can't be taken
        // for an answer.
        return kNoInterface;
    }
    uint32 addRef() override { return m_counted.AddRef(); }
    uint32 release() override { return m_counted.Release(); }
    int GetRefs() const { return m_counted.GetRefs(); }

    tresult initialize(FUnknown*) override { return kResultOk; }
    tresult terminate() override { return kResultOk; }
    tresult setComponentState(IBStream*) override { return kResultOk; }
    tresult setState(IBStream*) override { return kResultOk; }
    tresult getState(IBStream*) override { return kResultOk; }

    int32 getParameterCount() override { return static_cast<int32>(params.size()); }
    tresult getParameterInfo(int32 index, ParameterInfo& info) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Counted before the checks, so refused and out-of-range requests count too.
        ++infoCalls;
        if (index < 0 || index >= static_cast<int32>(params.size()))
            return kInvalidArgument;
        CFakeParam& p = params[index];
        // With 2 the first two calls are refused and the third answers. A negative number is never
        // counted down, so it refuses for good.
        if (p.refuseInfo != 0)
        {
            if (p.refuseInfo > 0)
                --p.refuseInfo;
            return kResultFalse;
        }
        // Starts from a fresh value, so fields not set here don't keep what the caller's struct
        // held before.
        info = ParameterInfo{};
        info.id = p.id;
        CopyText(info.title, p.title.c_str());
        CopyText(info.units, p.units.c_str());
        info.stepCount = p.stepCount;
        info.defaultNormalizedValue = p.defaultNormalized;
        info.flags = p.flags;
        info.unitId = p.unit;
        return kResultOk;
    }
    tresult getParamStringByValue(ParamID id, ParamValue, String128 string) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const CFakeParam* p = Find(id);
        if (!p || !p->hasString)
            return kResultFalse;
        CopyText(string, p->stringValue.c_str());
        return kResultOk;
    }
    tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const CFakeParam* p = Find(id);
        if (!p || !p->readsString || !string)
            return kResultFalse;
        // The text is a plain number in ASCII.
        std::string ascii;
        // Each UTF-16 unit is narrowed to one char, which keeps only ASCII intact. strtod stops at
        // the first character that isn't part of a number and gives 0 when there is none.
        for (int i = 0; string[i]; ++i)
            ascii += static_cast<char>(string[i]);
        // Kept so a test can compare the exact text the host passed in.
        lastStringIn = std::u16string(string);
        const double plain = std::strtod(ascii.c_str(), nullptr);
        // In a range of -60 to 0 the text "-30" gives (-30 + 60) / 60 = 0.5. Text outside the
        // range isn't clamped and gives a value outside 0 to 1.
        valueNormalized = (plain - p->min) / (p->max - p->min);
        return kResultOk;
    }
    ParamValue normalizedParamToPlain(ParamID id, ParamValue normalized) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const CFakeParam* p = Find(id);
        // In a range of 20 to 220, 0.5 gives 20 + 0.5 * 200 = 120. An unknown ID gets its input
        // back unchanged.
        return p ? p->min + normalized * (p->max - p->min) : normalized;
    }
    ParamValue plainParamToNormalized(ParamID id, ParamValue plain) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const CFakeParam* p = Find(id);
        // The inverse of normalizedParamToPlain: 120 in a range of 20 to 220 gives 100 / 200 =
        // 0.5.
        return p ? (plain - p->min) / (p->max - p->min) : plain;
    }
    ParamValue getParamNormalized(ParamID id) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const CFakeParam* p = Find(id);
        return p ? p->normalized : 0.0;
    }
    tresult setParamNormalized(ParamID id, ParamValue value) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Recorded before the lookup, so values sent to unknown IDs show up as well.
            sent.emplace_back(id, value);
            // Entry i names the thread that sent entry i of sent; both lists grow and are cleared
            // together under the lock.
            sentThreads.push_back(std::this_thread::get_id());
            if (CFakeParam* p = Find(id))
                p->normalized = value;
        }
        // As a plug-in that reports its own change back to the host.
        if (onSetParamNormalized)
            onSetParamNormalized(id, value);
        return kResultOk;
    }
    tresult setComponentHandler(IComponentHandler*) override { return kResultOk; }
    IPlugView* createView(FIDString) override { return nullptr; }

    // Thread-safe reads for the tests.
    std::vector<std::pair<ParamID, double>> Sent()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return sent;
    }
    // Answers -1.0 for an unknown ID, where getParamNormalized answers 0.0, so a test can tell a
    // missing parameter from one at zero.
    double Normalized(ParamID id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const CFakeParam* p = Find(id);
        return p ? p->normalized : -1.0;
    }
    void ClearSent()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        sent.clear();
        sentThreads.clear();
    }

    // Runs on the thread that called setParamNormalized, after the value is stored, so reading the
    // parameter from it gives the new value.
    std::function<void(ParamID, ParamValue)> onSetParamNormalized;
    int infoCalls = 0;
    std::vector<std::pair<ParamID, double>> sent;
    std::vector<std::thread::id> sentThreads;
    std::u16string lastStringIn;

private:
    // The last parameter with the ID, as a plug-in's own lookup would find it.
    CFakeParam* Find(ParamID id)
    {
        // Callers hold m_mutex. With duplicate IDs the last entry wins, while getParameterInfo
        // goes by index and still lists each one. Null means no match.
        CFakeParam* found = nullptr;
        for (CFakeParam& p : params)
            if (p.id == id)
                found = &p;
        return found;
    }

    std::mutex m_mutex;
    CCounted m_counted;
};

// Tests set the answers first, let the host drive the view, then read the counters and recorded
// arguments. There is no lock here, so the calls and the checks belong on one thread.
class CFakeView : public IPlugView
{
public:
    bool supportsNSView = true;
    tresult getSizeAnswer = kResultOk;
    ViewRect rect{0, 0, 600, 400};
    tresult attachedAnswer = kResultOk;

    // Stored without taking a reference; after setFrame(nullptr) it is null again.
    IPlugFrame* frame = nullptr;
    int setFrameCalls = 0;
    int attachedCalls = 0;
    int removedCalls = 0;
    int getSizeCalls = 0;
    std::vector<ViewRect> onSizeCalls;
    void* attachedParent = nullptr;
    std::string attachedType;

    tresult queryInterface(const TUID, void** obj) override
    {
        if (obj)
            *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return m_counted.AddRef(); }
    uint32 release() override { return m_counted.Release(); }
    int GetRefs() const { return m_counted.GetRefs(); }

    tresult isPlatformTypeSupported(FIDString type) override
    {
        // The type is checked for null before strcmp, which can't take null.
        return supportsNSView && type && std::strcmp(type, "NSView") == 0 ? kResultOk : kResultFalse;
    }
    tresult attached(void* parent, FIDString type) override
    {
        // The call and its arguments are recorded even when attachedAnswer is a refusal, and
        // removed() doesn't clear them.
        ++attachedCalls;
        attachedParent = parent;
        attachedType = type ? type : "";
        return attachedAnswer;
    }
    tresult removed() override
    {
        ++removedCalls;
        return kResultOk;
    }
    tresult onWheel(float) override { return kResultOk; }
    tresult onKeyDown(char16, int16, int16) override { return kResultOk; }
    tresult onKeyUp(char16, int16, int16) override { return kResultOk; }
    tresult getSize(ViewRect* size) override
    {
        ++getSizeCalls;
        // On a refusal the caller's rectangle is left untouched, so a host that ignores the answer
        // keeps its old size.
        if (getSizeAnswer == kResultOk && size)
            *size = rect;
        return getSizeAnswer;
    }
    tresult onSize(ViewRect* newSize) override
    {
        // Stores a copy, as the caller's rectangle may be gone when the test looks; newSize must
        // not be null.
        onSizeCalls.push_back(*newSize);
        return kResultOk;
    }
    tresult onFocus(TBool) override { return kResultOk; }
    tresult setFrame(IPlugFrame* newFrame) override
    {
        ++setFrameCalls;
        frame = newFrame;
        return kResultOk;
    }
    tresult canResize() override { return kResultTrue; }
    tresult checkSizeConstraint(ViewRect*) override { return kResultOk; }

private:
    CCounted m_counted;
};

// The thread that made it is the update thread.
class CFakeNotifier : public Orrin::Audio::Plugin::IThreadUpdateNotifier
{
public:
    bool IsUpdateThread() override { return std::this_thread::get_id() == m_updateThread; }
    // Only counts the request. Nothing is scheduled, so a test has to run the update itself.
    void NotifyUpdate() override { notifications.fetch_add(1); }

    std::atomic<int> notifications{0};

private:
    // Taken at construction, so the fake must be created on the thread meant to play the update
    // thread.
    std::thread::id m_updateThread = std::this_thread::get_id();
};

// Listens from construction to destruction, so the provider must outlive it. Copying is off
// because a copy would never have been added, yet its destructor would remove it.
class CNotifyCounter : public Orrin::Core::INotify
{
public:
    explicit CNotifyCounter(Orrin::Core::IEventProvider& provider) : m_provider(provider)
    {
        provider.AddListener(this);
    }
    ~CNotifyCounter() override { m_provider.RemoveListener(this); }
    CNotifyCounter(const CNotifyCounter&) = delete;
    CNotifyCounter& operator=(const CNotifyCounter&) = delete;
    void Notify() override
    {
        // Raised before the callback, so onNotify already sees a count that includes its own call.
        count.fetch_add(1);
        if (onNotify)
            onNotify();
    }

    std::atomic<int> count{0};
    std::function<void()> onNotify;

private:
    Orrin::Core::IEventProvider& m_provider;
};

} // namespace VST3Fakes
