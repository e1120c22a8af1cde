// The point cloud a skin property holds: one row of variable positions per
// analysed file, its principal-component model and the two-dimensional map
// over it. A value read or cloned is computed and mapped at once, so the
// synthesis and projection actions can use it straight away.
//
// Stored as "variables_count" and "values_count" (64-bit integers) and
// "binary_data", the matrix column after column as little-endian doubles.
// Stored counts come from host state and preset files: a negative count, a
// cloud of more than kMaxStoredValues numbers or of more than kMaxVariables
// variables, or data of another size than the counts give is refused and the
// value held stays as it was.
#pragma once

#include <cstdint>

#include "datamodel/objects/dynamic_property_value.h"
#include "math/pca_map.h"
#include "math/pca_model.h"

namespace Orrin::AppEngine::ModelActions {

class CPCADataPropertyValue : public DataModel::Objects::IDynamicPropertyValue
{
public:
    static constexpr const char* kClassGUID = "{8A0BC79F-ADAB-4435-9537-FBEF9CBB138C}";
    // Points times variables; 32 MB of doubles.
    static constexpr int64_t kMaxStoredValues = int64_t{1} << 22;
    // The analysis works on a variables-by-variables matrix: its size and its
    // decomposition's time grow with the square and the cube of this.
    static constexpr int64_t kMaxVariables = 512;

    CPCADataPropertyValue() = default;
    CPCADataPropertyValue(const CPCADataPropertyValue& other);
    CPCADataPropertyValue& operator=(const CPCADataPropertyValue&) = delete;

    // Answers itself, as an IDynamicPropertyValue, for the class GUID only.
    const void* GetConstMember(const char* name) const override;
    void* GetMember(const char* name) override;
    IDynamicPropertyValue* Clone() const override { return new CPCADataPropertyValue(*this); }
    // Same class, same shape, no element less or greater than its pair.
    bool IsEqual(const IDynamicPropertyValue& other) const override;
    const char* GetTypeGUID() const override { return kClassGUID; }
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    Math::CPCAModel& GetModel() { return m_model; }
    const Math::CPCAModel& GetModel() const { return m_model; }
    Math::CPCAMap& GetMap() { return m_map; }
    const Math::CPCAMap& GetMap() const { return m_map; }
    // Computes the model and rebuilds the map over it.
    void Update();

    // The value a property holds, when it is a point cloud.
    static const CPCADataPropertyValue* From(const IDynamicPropertyValue& value);

private:
    Math::CPCAModel m_model;
    Math::CPCAMap m_map{&m_model};
};

} // namespace Orrin::AppEngine::ModelActions
