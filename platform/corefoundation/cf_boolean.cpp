#include "platform/corefoundation/cf_boolean.h"

#include "platform/corefoundation/cf_runtime.h"

namespace {
constexpr CFTypeID kBooleanTypeID = 21;
}

struct OpaqueCFBoolean final : CFRuntimeObject
{
public:
    explicit OpaqueCFBoolean(bool value) : m_value(value) {}
    CFTypeID GetTypeID() const override { return kBooleanTypeID; }
    bool IsEqual(const CFRuntimeObject& other) const override
    {
        return m_value == static_cast<const OpaqueCFBoolean&>(other).m_value;
    }
    CFHashCode Hash() const override { return m_value ? 1 : 0; }
    bool GetValue() const { return m_value; }

private:
    bool m_value;
};

namespace {

// Made once and never deleted: the reference held here keeps the count above 0
// for every balanced retain and release.
CFBooleanRef Make(bool value)
{
    return new OpaqueCFBoolean(value);
}

} // namespace

CFBooleanRef CFBooleanTrueObject()
{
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
    if (!boolean || CFGetTypeID(boolean) != kBooleanTypeID)
        return false;
    return boolean->GetValue();
}

CFTypeID CFBooleanGetTypeID()
{
    return kBooleanTypeID;
}
