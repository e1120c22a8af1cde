/*
 * Stores, restores, compares and copies a point cloud. Only the sample matrix is written; the
 * model's results and the map are derived from it again through Update after a read. DeSerialize
 * checks the counts and the data size before it changes the model, so a refusal leaves the held
 * cloud alone. Class checks go through the GUID lookup, which From combines with a dynamic cast.
 */
#include "actions/model/pca_data_property_value.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/runtime/objects_factory_registry.h"
#include "core/text/fnv_hash.h"

namespace Orrin::AppEngine::ModelActions {

namespace {

constexpr const char* kVariablesCount = "variables_count";
constexpr const char* kValuesCount = "values_count";
constexpr const char* kBinaryData = "binary_data";

// The stored form is little-endian whatever the host's order.
void EncodeDouble(double value, unsigned char* bytes)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // The lowest byte goes first: 1.0 has the bits 0x3FF0000000000000, so bytes 0 to 5 are 0, byte
    // 6 is 0xF0 and byte 7 is 0x3F.
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
}

double DecodeDouble(const unsigned char* bytes)
{
    uint64_t bits = 0;
    // Each byte is widened to 64 bits before the shift, since shifts of up to 56 would not fit an
    // int.
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

[[maybe_unused]] const bool s_registered =
    Runtime::RegisterObjectCreator<CPCADataPropertyValue, DataModel::Objects::IDynamicPropertyValue>();

} // namespace

CPCADataPropertyValue::CPCADataPropertyValue(const CPCADataPropertyValue& other) : m_model(other.m_model)
{
    // The map is not copied: its member initializer ties it to this object's own model, and it is
    // built here over the copied one. Copying the other map could leave it pointing at the other
    // object's model.
    m_map.Build();
}

const void* CPCADataPropertyValue::GetConstMember(const char* name) const
{
    if (name && Core::CNameEqual{}(name, kClassGUID))
        return static_cast<const IDynamicPropertyValue*>(this);
    return nullptr;
}

void* CPCADataPropertyValue::GetMember(const char* name)
{
    if (name && Core::CNameEqual{}(name, kClassGUID))
        return static_cast<IDynamicPropertyValue*>(this);
    return nullptr;
}

const CPCADataPropertyValue* CPCADataPropertyValue::From(const IDynamicPropertyValue& value)
{
    // The lookup hands out a void pointer made from an IDynamicPropertyValue pointer, so it must
    // be cast back to that very type first. A value of another class that answers null gives null
    // here.
    return dynamic_cast<const CPCADataPropertyValue*>(
        static_cast<const IDynamicPropertyValue*>(value.GetConstMember(kClassGUID)));
}

bool CPCADataPropertyValue::IsEqual(const IDynamicPropertyValue& other) const
{
    const CPCADataPropertyValue* cloud = From(other);
    if (!cloud)
        return false;
    const Math::CPCAModel::CMatrix& mine = m_model.GetSamples();
    const Math::CPCAModel::CMatrix& theirs = cloud->m_model.GetSamples();
    // The shapes must match first, as the loop walks both matrices with one index.
    if (mine.rows() != theirs.rows() || mine.cols() != theirs.cols())
        return false;
    // Only an order between two elements makes them differ: a NaN equals
    // anything, as model values compare numbers.
    for (Eigen::Index i = 0; i < mine.size(); ++i)
        if (mine.data()[i] < theirs.data()[i] || mine.data()[i] > theirs.data()[i])
            return false;
    return true;
}

bool CPCADataPropertyValue::Serialize(Serialization::IWriteDataStream& stream) const
{
    const Math::CPCAModel::CMatrix& samples = m_model.GetSamples();
    const int64_t variables = samples.cols();
    const int64_t values = samples.rows();
    bool result = stream.WriteInt64(kVariablesCount, variables);
    // The call stands before "&& result" so that a failed earlier write does not skip it; the
    // failure is still returned.
    result = stream.WriteInt64(kValuesCount, values) && result;
    std::vector<unsigned char> bytes(static_cast<size_t>(samples.size()) * 8);
    // Eigen's default storage is column after column, the stored order.
    for (Eigen::Index i = 0; i < samples.size(); ++i)
        EncodeDouble(samples.data()[i], bytes.data() + 8 * i);
    return stream.WriteData(kBinaryData, bytes.data(), bytes.size()) && result;
}

bool CPCADataPropertyValue::DeSerialize(const Serialization::IReadDataStream& stream)
{
    const Math::CPCAModel::CMatrix& samples = m_model.GetSamples();
    int64_t variables = samples.cols();
    int64_t values = samples.rows();
    stream.ReadInt64(kVariablesCount, variables);
    stream.ReadInt64(kValuesCount, values);
    // Bounding each count by 4194304 first keeps the product further down far from overflowing 64
    // bits.
    if (variables < 0 || values < 0 || variables > kMaxStoredValues || values > kMaxStoredValues)
        return false;
    if (variables > kMaxVariables)
    {
        // Nothing else hears of a refused stored value: the state or preset
        // loads without it, and this line says why.
        std::fprintf(stderr, "Point cloud not loaded: %lld variables, more than the %lld a cloud may have.\n",
                     static_cast<long long>(variables), static_cast<long long>(kMaxVariables));
        return false;
    }
    // An empty cloud is valid and its binary data is not asked for: 5 variables with 0 values
    // keeps the variable count and succeeds.
    if (variables == 0 || values == 0)
    {
        m_model.SetVariablesCount(static_cast<int>(variables));
        m_model.Reset();
        Update();
        return true;
    }
    // At 512 variables this allows 8192 points, which is exactly the limit; 8193 are refused.
    if (variables * values > kMaxStoredValues)
        return false;
    const size_t expected = static_cast<size_t>(variables * values) * 8;
    size_t size = 0;
    // The size is asked first: only data of exactly the counts' size is read.
    if (!stream.ReadDataInto(kBinaryData, nullptr, size) || size != expected)
        return false;
    std::vector<unsigned char> bytes(expected);
    if (!stream.ReadDataInto(kBinaryData, bytes.data(), size) || size != expected)
        return false;
    std::vector<double> columns(static_cast<size_t>(variables * values));
    for (size_t i = 0; i < columns.size(); ++i)
        columns[i] = DecodeDouble(bytes.data() + 8 * i);
    // From here on nothing can be refused. The variable count is set before the samples, which are
    // passed with only their row count.
    m_model.SetVariablesCount(static_cast<int>(variables));
    m_model.SetSamples(columns.data(), static_cast<int>(values));
    m_model.SetDirty(true);
    Update();
    return true;
}

void CPCADataPropertyValue::Update()
{
    // The map is built over the model's results, so the model is computed first.
    m_model.Compute();
    m_map.Build();
}

} // namespace Orrin::AppEngine::ModelActions
