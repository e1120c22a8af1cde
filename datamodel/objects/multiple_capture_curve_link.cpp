/*
 * Gathers clones of the source curves into one owned operation, writes it to the targets and
 * empties it again, so between updates it holds no curves.
 */
#include "datamodel/objects/multiple_capture_curve_link.h"

#include "math/functions_library.h"

namespace Orrin::DataModel::Objects {

CMultipleCaptureCurveLink::CMultipleCaptureCurveLink()
    : m_operation(new Math::TFunctionsOperation<&Math::FunctionsLibrary::Sum>(0, true))
{
}

CMultipleCaptureCurveLink::~CMultipleCaptureCurveLink()
{
    delete m_operation;
}

void CMultipleCaptureCurveLink::Update(IConstCaptureCurve* excluded)
{
    // Sized first because the loop fills slots by index: three sources use slots 0 to 2.
    m_operation->SetCount(static_cast<int>(GetSources().size()));
    int index = 0;
    for (const CItem& item : GetSources())
        m_operation->SetFunction(index++, item.source->GetValue().Clone());
    ForEachTarget([&](ICaptureCurve* target) {
        if (!IsSame(target, excluded))
            target->SetValue(*m_operation);
    });
    m_operation->SetCount(0);
}

void CMultipleCaptureCurveLink::SetOperation(const COperation& operation)
{
    // Copying before the delete lets the argument be this link's own GetOperation().
    COperation* copy = operation.CloneAggregate();
    copy->SetCount(0);
    delete m_operation;
    m_operation = copy;
    if (IsEnabled() && !IsModifyOnly())
        GuardedUpdate(nullptr);
}

} // namespace Orrin::DataModel::Objects
