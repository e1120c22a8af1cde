// A multiple link over curves: the sources' curves, in source order, become
// the operands of one curve operation (the sum unless another is set), which
// every target except the changed source receives (each target keeps its own
// clone). The operands exist only while the targets are written.
#pragma once

#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/multiple_capture_object_link.h"
#include "math/functions_aggregate.h"

namespace Orrin::DataModel::Objects {

class CMultipleCaptureCurveLink : public TMultipleCaptureObjectLink<IConstCaptureCurve, ICaptureCurve>
{
public:
    using COperation = Math::TNFunctionsAggregate<Math::IFunction>;

    CMultipleCaptureCurveLink();
    ~CMultipleCaptureCurveLink() override;

    void Update(IConstCaptureCurve* excluded) override;

    // Keeps an empty copy of `operation` (the caller keeps its own) and
    // re-applies the link when it is enabled, unless in modify-only mode.
    void SetOperation(const COperation& operation);
    const COperation& GetOperation() const { return *m_operation; }

private:
    COperation* m_operation; // owned; owns the operands it is given
};

} // namespace Orrin::DataModel::Objects
