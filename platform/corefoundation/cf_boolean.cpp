/*
 * Keeps two boolean objects for the whole process, one per value, each built the first time it is
 * asked for. Callers hold an opaque reference, and reading the value goes back through CFStateOf
 * to the state behind it, with false as the answer when there is no such state.
 */
#include "platform/corefoundation/cf_boolean.h"

#include "platform/corefoundation/cf_runtime.h"

namespace {

class CFBooleanState final : public CFRuntimeObject
{
public:
    static constexpr CFTypeID kTypeID = kBooleanTypeID;

    explicit CFBooleanState(bool value) : m_value(value) {}
    CFTypeID GetTypeID() const override { return kTypeID; }
    bool IsEqual(const CFRuntimeObject& other) const override
    {
        // The cast is unchecked, so the caller must already know that the other object is a
        // boolean too.
        return m_value == static_cast<const CFBooleanState&>(other).m_value;
    }
    CFHashCode Hash() const override { return m_value ? 1 : 0; }
    bool GetValue() const { return m_value; }

private:
    bool m_value;
};

// Made once and never deleted: the reference held here keeps the count above 0
// for every balanced retain and release.
CFBooleanRef Make(bool value)
{
    return reinterpret_cast<CFBooleanRef>(
        CFRuntimeObject::Make(StandIn::CoreFoundation::CFTypeClass(), new CFBooleanState(value)));
}

} // namespace

CFBooleanRef CFBooleanTrueObject()
{
    // A local static is initialised once even when several threads make the first call together.
    static const CFBooleanRef object = Make(true);
    return object;
}

CFBooleanRef CFBooleanFalseObject()
{
    static const CFBooleanRef object = Make(false);
    return object;
}

Boolean CFBooleanGetValue(CFBooleanRef boolean)
{
    const CFBooleanState* state = CFStateOf<CFBooleanState>(boolean);
    return state && state->GetValue();
}

CFTypeID CFBooleanGetTypeID()
{
    return CFRuntimeObject::kBooleanTypeID;
}
