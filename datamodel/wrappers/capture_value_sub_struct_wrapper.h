// Capture value wrappers over one member of a small value structure that the
// target hands out whole: the width of a size, the x of a point, the red of a
// colour. Reads take the structure once and ask it for the member; writes
// read the structure, change the one member on that copy and hand the copy
// back, so the other members keep what the target last returned.
//
// Events, edit gestures, ownership and threading are those of the plain
// wrappers (capture_value_wrapper.h). Missing member pointers behave like a
// missing target: reads give the info's default, writes only notify.
#pragma once

#include "datamodel/wrappers/capture_value_wrapper.h"

namespace Orrin::DataModel {

template <typename Target, typename IConstInfo, typename CInfo, typename Struct, typename MemberT>
class TConstCaptureValueSubStructWrapper : public WrapperDetail::TWrapperState<IConstInfo, CInfo>
{
    using State = WrapperDetail::TWrapperState<IConstInfo, CInfo>;
    static_assert(std::is_same_v<typename State::V, double>, "sub-structure members are published as parameters");

public:
    using StructGetter = Struct (Target::*)() const;
    using MemberGetter = MemberT (Struct::*)() const;

    TConstCaptureValueSubStructWrapper(Target* target, StructGetter structGetter, MemberGetter memberGetter,
                                       Core::IEventProvider* eventProvider = nullptr,
                                       Core::IConstCapture* capture = nullptr)
        : State(eventProvider, capture), m_target(target), m_memberGetter(memberGetter), m_structGetter(structGetter)
    {
    }

    double GetValue() const override
    {
        if (!m_target || !m_memberGetter || !m_structGetter)
            return this->GetDefault();
        const Struct value = (m_target->*m_structGetter)();
        return DefaultGetValueConverter<MemberT, double, double>::ToValue((value.*m_memberGetter)());
    }

protected:
    Target* GetTarget() const { return m_target; }
    StructGetter GetStructGetter() const { return m_structGetter; }

private:
    Target* m_target;
    MemberGetter m_memberGetter;
    StructGetter m_structGetter;
};

template <typename Target, typename IConstInfo, typename CInfo, typename Struct, typename MemberT,
          typename SetMemberT>
class TCaptureValueSubStructWrapper
    : public TConstCaptureValueSubStructWrapper<Target, IConstInfo, CInfo, Struct, MemberT>,
      public virtual TICaptureObject<double, IConstInfo>
{
    using Base = TConstCaptureValueSubStructWrapper<Target, IConstInfo, CInfo, Struct, MemberT>;

public:
    using StructGetter = typename Base::StructGetter;
    using MemberGetter = typename Base::MemberGetter;
    using StructSetter = void (Target::*)(const Struct&);
    using MemberSetter = void (Struct::*)(SetMemberT);

    TCaptureValueSubStructWrapper(Target* target, StructGetter structGetter, MemberGetter memberGetter,
                                  StructSetter structSetter, MemberSetter memberSetter,
                                  Core::IEventProvider* eventProvider = nullptr, Core::ICapture* capture = nullptr)
        : Base(target, structGetter, memberGetter, eventProvider, capture), m_memberSetter(memberSetter),
          m_structSetter(structSetter), m_writableCapture(capture ? capture : this->GetOwnedCapture())
    {
    }

    void SetValue(double value) override
    {
        Target* target = this->GetTarget();
        const StructGetter structGetter = this->GetStructGetter();
        // The structure is read before it is written back, so the getter is
        // needed as much as the setters.
        if (target && structGetter && m_memberSetter && m_structSetter)
        {
            Struct changed = (target->*structGetter)();
            (changed.*m_memberSetter)(DefaultGetValueConverter<double, double, SetMemberT>::FromValue(value));
            (target->*m_structSetter)(changed);
        }
        this->NotifyWritten();
    }
    void SetValueFromText(const char* text) override { DataModel::SetValueFromText(*this, text); }
    void BeginCapture() override { m_writableCapture->BeginCapture(); }
    void EndCapture() override { m_writableCapture->EndCapture(); }

private:
    MemberSetter m_memberSetter;
    StructSetter m_structSetter;
    Core::ICapture* m_writableCapture;
};

} // namespace Orrin::DataModel
