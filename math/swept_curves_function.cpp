/*
 * Evaluates a surface made of curves placed at points of a ring: x selects one curve, or two
 * neighbours to blend, and y is the argument given to them. Slot numbers from m_ring index
 * m_items, so both must keep the same size, and each slot in use must hold a curve. The object
 * owns its curves and the default curve, which answers when the ring finds no slot. Reading builds
 * on the current curves, then checks these rules and resets everything if they do not hold.
 */
#include "math/swept_curves_function.h"

#include <memory>
#include <vector>

#include "core/runtime/objects_factory_registry.h"
#include "core/serialization/counted_sequence.h"
#include "core/serialization/type_serializer.h"
#include "math/constant.h"
#include "math/function_member.h"

namespace Orrin::Math {

namespace {

// The slots as a counted list of "value" entries, each a typed curve.
class CCurvesWriter : public Serialization::ISerialize
{
public:
    explicit CCurvesWriter(const Core::TDynamicVector<IFunction*>& items) : m_items(items) {}

    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        Serialization::CCountedSequenceNames names("value");
        bool all = stream.WriteInt32(names.GetCountName(), m_items.GetCount());
        // The write stands before && so that a failed entry does not stop the later ones.
        for (int i = 0; i < m_items.GetCount(); ++i)
            all = WriteFunctionMember(stream, names.GetItemName(i), m_items[i]) && all;
        return all;
    }

private:
    const Core::TDynamicVector<IFunction*>& m_items;
};

// Reads the stored slots into a working list that starts with the current
// curves: a stored curve of the class already held is updated in place,
// another one is created; an entry stored as null or unreadable leaves its
// working entry empty. The list stops at the first new slot that cannot be
// read, so a damaged count never grows it beyond what the stream holds.
class CCurvesReader : public Serialization::IDeSerialize
{
public:
    explicit CCurvesReader(const Core::TDynamicVector<IFunction*>& current) : m_current(current) {}
    CCurvesReader(const CCurvesReader&) = delete;
    CCurvesReader& operator=(const CCurvesReader&) = delete;
    ~CCurvesReader() override { DeleteCreated(); }

    bool DeSerialize(const Serialization::IReadDataStream& stream) override
    {
        // Curves created by an earlier read and not released would leak if the list were simply
        // cleared.
        DeleteCreated();
        m_working.clear();
        int32_t count = 0;
        if (!Serialization::ReadSequenceCount(stream, "value", count))
            return false;
        Serialization::CCountedSequenceNames names("value");
        bool all = true;
        for (int i = 0; i < count; ++i)
        {
            IFunction* working = i < m_current.GetCount() ? m_current[i] : nullptr;
            Serialization::TRuntimeDeSerializer<IFunction> reader(&working);
            if (!stream.ReadObject(names.GetItemName(i), reader))
            {
                all = false;
                // A failure in an existing slot only leaves an empty entry and the loop goes on.
                // With 3 current curves and a stored count of 6, a failure at index 4 ends the
                // list at 4 entries.
                if (i >= m_current.GetCount())
                    break;
                working = nullptr;
            }
            m_working.push_back(working);
        }
        // Set only after the count could be read, which lets the caller tell a damaged list from
        // one that is absent.
        m_read = true;
        return all;
    }

    bool HasRead() const { return m_read; }
    // The working list; the caller takes over the curves that are not the
    // current ones.
    std::vector<IFunction*> Release()
    {
        std::vector<IFunction*> working;
        working.swap(m_working);
        return working;
    }

private:
    void DeleteCreated()
    {
        // An entry equal to the current curve at the same index is borrowed from the owner and
        // must not be deleted; any other entry was created while reading.
        for (size_t i = 0; i < m_working.size(); ++i)
            if (m_working[i] && (static_cast<int>(i) >= m_current.GetCount() || m_working[i] != m_current[i]))
                delete m_working[i];
        m_working.clear();
    }

    const Core::TDynamicVector<IFunction*>& m_current;
    std::vector<IFunction*> m_working;
    bool m_read = false;
};

} // namespace

CSweptCurvesFunction::CSweptCurvesFunction() : m_default(new CConstantFunction(0.0)) {}

// Copies deeply: each curve is cloned and empty slots stay empty, so neither object depends on the
// other's lifetime.
CSweptCurvesFunction::CSweptCurvesFunction(const CSweptCurvesFunction& other)
    : IBinaryFunction(), m_default(other.m_default->Clone()), m_ring(other.m_ring)
{
    m_items.SetSize(other.m_items.GetCount(), false);
    for (int i = 0; i < m_items.GetCount(); ++i)
        m_items[i] = other.m_items[i] ? other.m_items[i]->Clone() : nullptr;
}

CSweptCurvesFunction::~CSweptCurvesFunction()
{
    TruncateCurves(0);
    delete m_default;
}

void CSweptCurvesFunction::SetPointsCount(int count)
{
    TruncateCurves(0);
    // The size that the ring returns, not the count asked for, sizes the items; AddCurve refuses
    // to work when the two differ.
    const int size = m_ring.Resize(count);
    m_items.SetSize(size, false);
    for (int i = 0; i < size; ++i)
        m_items[i] = nullptr;
}

bool CSweptCurvesFunction::AddCurve(double t, const IFunction* curve)
{
    if (!curve || m_items.GetCount() != m_ring.GetSize())
        return false;
    // Cloned first, so a refused point leaves nothing behind.
    std::unique_ptr<IFunction> clone(curve->Clone());
    const int slot = m_ring.Add(t);
    if (slot < 0)
        return false;
    // The slot may still hold the curve of an earlier point, which is owned here; deleting null in
    // an empty slot does nothing.
    delete m_items[slot];
    m_items[slot] = clone.release();
    return true;
}

void CSweptCurvesFunction::SetCurve(const IFunction* curve)
{
    // Cloning comes before the delete, so passing the current default curve itself works. Null
    // gives the zero constant, because m_default is used without a null check.
    IFunction* replacement = curve ? curve->Clone() : new CConstantFunction(0.0);
    delete m_default;
    m_default = replacement;
}

double CSweptCurvesFunction::GetValue(double x, double y) const
{
    const CSweptRing::SPosition position = m_ring.Find(x);
    switch (position.kind)
    {
    // No null check is needed as long as slots in use hold curves: AddCurve fills the slot it
    // obtains, and DeSerialize verifies the rest.
    case CSweptRing::SPosition::kSlot: return m_items[position.slot0]->GetValue(y);
    case CSweptRing::SPosition::kBetween:
    {
        const double w0 = m_items[position.slot0]->GetValue(y);
        const double w1 = m_items[position.slot1]->GetValue(y);
        // Linear blend: with w0 = 2, w1 = 6 and a weight of 0.25 the result is 3.
        return w0 + (w1 - w0) * position.weight;
    }
    default: return m_default->GetValue(y);
    }
}

bool CSweptCurvesFunction::Serialize(Serialization::IWriteDataStream& stream) const
{
    bool all = stream.WriteInt32("version", 1);
    all = stream.WriteObject("values", CCurvesWriter(m_items)) && all;
    all = m_ring.WriteTimes(stream) && all;
    all = m_ring.WriteFields(stream) && all;
    all = WriteFunctionMember(stream, "defaultValue", m_default) && all;
    return all;
}

bool CSweptCurvesFunction::DeSerialize(const Serialization::IReadDataStream& stream)
{
    const bool partial = stream.IsPartialData();
    // Read, not counted: older data may lack it.
    int32_t version = 0;
    stream.ReadInt32("version", version);

    bool all = ReadCurves(stream);
    all = m_ring.ReadTimes(stream, true) && all;
    all = m_ring.ReadFields(stream) && all;
    all = ReadDefault(stream) && all;

    // The order matters: the second test indexes m_items with the ring's slots, so it may run only
    // once the ring has been found consistent with the number of items.
    if (!m_ring.IsConsistent(m_items.GetCount()) || !ValidPointsHaveCurves())
    {
        Reset();
        return partial;
    }
    m_ring.RepairRate();
    return all || partial;
}

bool CSweptCurvesFunction::ReadCurves(const Serialization::IReadDataStream& stream)
{
    CCurvesReader reader(m_items);
    const bool all = stream.ReadObject("values", reader);
    if (!reader.HasRead())
        return false;
    // Taken out before m_items changes, because the reader compares its entries with m_items to
    // decide what to delete, and its destructor runs after the changes below.
    std::vector<IFunction*> working = reader.Release();
    const int count = static_cast<int>(working.size());
    if (count < m_items.GetCount())
        TruncateCurves(count);
    const int previous = m_items.GetCount();
    // New slots are set to null at once, since the loop below deletes the old content of every
    // slot it replaces.
    m_items.SetSize(count, false);
    for (int i = previous; i < count; ++i)
        m_items[i] = nullptr;
    for (int i = 0; i < count; ++i)
    {
        // An empty entry keeps the curve the slot already has, and an equal pointer means the
        // curve was updated in place; deleting it would leave the slot dangling.
        if (!working[i] || working[i] == m_items[i])
            continue;
        delete m_items[i];
        m_items[i] = working[i];
    }
    return all;
}

bool CSweptCurvesFunction::ReadDefault(const Serialization::IReadDataStream& stream)
{
    IFunction* working = m_default;
    if (ReadWorkingMember(stream, "defaultValue", working))
    {
        // The same pointer means that the held curve was updated in place, so only a different one
        // replaces it.
        if (working != m_default)
        {
            delete m_default;
            m_default = working;
        }
        return true;
    }
    // A complete stream without a readable default falls back to zero; a partial one keeps the
    // current curve.
    if (!stream.IsPartialData())
    {
        delete m_default;
        m_default = new CConstantFunction(0.0);
    }
    return false;
}

void CSweptCurvesFunction::TruncateCurves(int from)
{
    // Shrinking the list does not delete what the pointers refer to, so the curves go first. A
    // start at or past the end changes nothing.
    for (int i = from; i < m_items.GetCount(); ++i)
    {
        delete m_items[i];
        m_items[i] = nullptr;
    }
    if (from < m_items.GetCount())
        m_items.SetSize(from, false);
}

bool CSweptCurvesFunction::ValidPointsHaveCurves() const
{
    // Only slots used by points are checked; an unused slot may be empty.
    for (int k = 0; k < m_ring.GetPointsCount(); ++k)
        if (!m_items[m_ring.GetSlot(k)])
            return false;
    return true;
}

void CSweptCurvesFunction::Reset()
{
    // Drops the default curve as well, so that nothing half read survives and the default branch
    // of GetValue gives 0.
    TruncateCurves(0);
    m_ring.Clear();
    delete m_default;
    m_default = new CConstantFunction(0.0);
}

namespace {

// The initializer is there for its side effect, registering the class during static
// initialization.
[[maybe_unused]] const bool s_registered =
    Runtime::RegisterObjectCreator<CSweptCurvesFunction, IBinaryFunction>();

} // namespace

} // namespace Orrin::Math
