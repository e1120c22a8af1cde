// Formula objects: model values whose value is a formula of the formula
// language, as a parameter (a constant expression), a curve (an expression of
// x) or a surface (an expression of x and y). The names the formula leaves
// open are other model values, connected by name: a plain name is a parameter
// that feeds a constant, a name called with one or two arguments a curve or a
// surface that feeds a function. Whenever an input changes, its new value is
// handed to the formula and the object raises value-changed; readers evaluate
// the expression when they read, since the shown value is the expression tree
// itself, changed in place and never replaced.
//
// Inputs' edit gestures are counted: the object raises begin-capture when the
// first connected input begins and end-capture when the last one ends; an
// input already in a gesture when connected counts at once. Its own capturing
// flag is its base's and never changes. Connecting a name again replaces the
// first input, and takes that input's gesture out of the count (with the end
// raised when it was the last), so a replaced input never holds the object in
// a gesture. Disconnect lets every input go without any event.
//
// Formula objects feeding formula objects tell their listeners in turns, not
// from inside each other's events: a change that reaches an object along many
// paths (each of n levels following both objects of the level below reaches
// the top along 2^n) must not tell it once per path. An object whose inputs
// change while another one's listeners are being told waits in the thread's
// queue of the change, once however often it is reached meanwhile; the object
// that began the change tells them in order before returning. An object told
// kMaxTurnsPerChange times in one change (its own value feeds it back) waits
// no more.
//
// A name never connected keeps its placeholder's initial value (0, the
// identity curve, the mean of x and y). No locks: inputs' events, connecting
// and disconnecting are expected on one thread. Inputs are not owned and must
// outlive their connection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <boost/unordered_map.hpp>

#include "core/command.h"
#include "core/events/notify.h"
#include "datamodel/objects/capture_curve.h"
#include "datamodel/objects/capture_object_wrapper.h"
#include "datamodel/objects/capture_surface.h"
#include "datamodel/objects/constant_to_capture_param_adapter.h"
#include "math/formula/parametrized_function.h"

namespace Orrin::DataModel::Objects {

namespace FormulaDetail {

// The turns of the formula objects of one change, on one thread.
class CChangeTurns
{
public:
    static constexpr int kMaxTurnsPerChange = 64;

    class CMember
    {
    public:
        CMember() = default;
        CMember(const CMember&) = delete;
        CMember& operator=(const CMember&) = delete;

    protected:
        ~CMember() { CChangeTurns::Forget(*this); }
        // Tells the object's listeners of its new value.
        virtual void TakeTurn() = 0;

    private:
        friend class CChangeTurns;
        bool m_waiting = false;
        uint64_t m_change = 0;
        int m_turns = 0;
    };

    // The member's value changed: told now when no change is going on, else
    // in its turn.
    static void Changed(CMember& member);

private:
    static void Forget(CMember& member);
    static void Turn(CMember& member);
};

// Hands an input's current value to the formula; true when the formula has a
// placeholder of that name.
template <typename TFormula>
bool HandOver(Math::TIParametrizedFunction<TFormula>& formula, const char* name, const IConstCaptureParam& input)
{
    return formula.SetParameter(name, input.GetValue());
}
template <typename TFormula>
bool HandOver(Math::TIParametrizedFunction<TFormula>& formula, const char* name, const IConstCaptureCurve& input)
{
    return formula.SetFunctionParameter(name, &input.GetValue());
}
template <typename TFormula>
bool HandOver(Math::TIParametrizedFunction<TFormula>& formula, const char* name, const IConstCaptureSurface& input)
{
    return formula.SetBinaryFunctionParameter(name, &input.GetValue());
}

} // namespace FormulaDetail

// TFormula: the expression's interface; TBase: the captured value that shows
// it, built on the expression without owning it; TWrapper: the read-only
// interface the skin model registers the object under.
template <typename TFormula, typename TBase, typename TWrapper>
class TParametrizedCaptureObject : public TBase, public virtual TWrapper, private FormulaDetail::CChangeTurns::CMember
{
public:
    using Formula = Math::TIParametrizedFunction<TFormula>;

    // Takes the formula over (deleted with the object); null shows the base's
    // default and connects nothing. The creator then describes the value
    // through GetWritableInfo.
    explicit TParametrizedCaptureObject(Formula* formula)
        : TBase(formula ? formula->GetExpression() : nullptr, 0), m_formula(formula)
    {
    }
    ~TParametrizedCaptureObject() override { Disconnect(); }
    TParametrizedCaptureObject(const TParametrizedCaptureObject&) = delete;
    TParametrizedCaptureObject& operator=(const TParametrizedCaptureObject&) = delete;

    using TBase::GetWritableInfo;

    // Bind an input to a name; an earlier input of the name and kind is let
    // go. The members the connect commands call.
    void ConnectParameter(const char* name, IConstCaptureParam& input) { Connect(m_parameters, name, input); }
    void ConnectCurve(const char* name, IConstCaptureCurve& input) { Connect(m_curves, name, input); }
    void ConnectSurface(const char* name, IConstCaptureSurface& input) { Connect(m_surfaces, name, input); }

    // Lets every input go, parameters first, then curves, then surfaces; the
    // count of inputs in a gesture drops to 0 and no event is raised.
    void Disconnect() override
    {
        m_captureCount = 0;
        m_parameters.clear();
        m_curves.clear();
        m_surfaces.clear();
    }

    // For the creator, which queues one connect command per open name.
    const Formula* GetFormula() const { return m_formula.get(); }
    int GetCaptureCount() const { return m_captureCount; }

private:
    // One connected input and its three listeners.
    template <typename TInput>
    class THandler
    {
    public:
        THandler(TParametrizedCaptureObject& owner, const char* name, TInput& input)
            : m_owner(owner), m_name(name), m_input(input)
        {
            input.GetBeginCaptureEvent().AttachListener(&m_beginListener);
            input.GetEndCaptureEvent().AttachListener(&m_endListener);
            input.GetValueChangedEvent().AttachListener(&m_valueListener);
        }
        ~THandler()
        {
            m_input.GetBeginCaptureEvent().RemoveListener(&m_beginListener);
            m_input.GetEndCaptureEvent().RemoveListener(&m_endListener);
            m_input.GetValueChangedEvent().RemoveListener(&m_valueListener);
        }
        THandler(const THandler&) = delete;
        THandler& operator=(const THandler&) = delete;

        void OnInputBeginCapture()
        {
            if (m_counted)
                return;
            m_counted = true;
            m_owner.AddCapture();
        }
        void OnInputEndCapture()
        {
            if (!m_counted)
                return;
            m_counted = false;
            m_owner.RemoveCapture();
        }
        void OnInputValueChanged() { m_owner.HandOver(m_name.c_str(), m_input); }

        // Takes the input's gesture out of the count, as the input is let go.
        void Uncount() { OnInputEndCapture(); }

    private:
        using CListener = Core::TCommandListener<Core::TCommand<THandler>>;

        TParametrizedCaptureObject& m_owner;
        std::string m_name;
        TInput& m_input;
        // Whether this input's gesture is in the owner's count.
        bool m_counted = false;
        CListener m_beginListener{&THandler::OnInputBeginCapture, this};
        CListener m_endListener{&THandler::OnInputEndCapture, this};
        CListener m_valueListener{&THandler::OnInputValueChanged, this};
    };

    template <typename TInput>
    using THandlers = boost::unordered_map<std::string, std::unique_ptr<THandler<TInput>>>;

    template <typename TInput>
    void Connect(THandlers<TInput>& handlers, const char* name, TInput& input)
    {
        const std::string key(name ? name : "");
        if (auto found = handlers.find(key); found != handlers.end())
        {
            std::unique_ptr<THandler<TInput>> old = std::move(found->second);
            handlers.erase(found);
            old->Uncount();
        }
        // Held before anyone is told: a listener may let every input go (the
        // input's own item ending), which must find this one too.
        auto* handler = new THandler<TInput>(*this, key.c_str(), input);
        handlers.emplace(key, std::unique_ptr<THandler<TInput>>(handler));
        const auto held = [&] {
            const auto found = handlers.find(key);
            return found != handlers.end() && found->second.get() == handler;
        };
        if (input.IsCapturing())
            handler->OnInputBeginCapture();
        if (held())
            HandOver(key.c_str(), input);
    }

    template <typename TInput>
    void HandOver(const char* name, const TInput& input)
    {
        if (m_formula && FormulaDetail::HandOver(*m_formula, name, input))
            FormulaDetail::CChangeTurns::Changed(*this);
    }

    void TakeTurn() override { this->NotifyValueChanged(); }

    void AddCapture()
    {
        if (m_captureCount++ == 0)
            this->NotifyBeginCapture();
    }
    void RemoveCapture()
    {
        // Disconnect zeroes the count while inputs may still be in a gesture.
        if (m_captureCount <= 0)
            return;
        if (--m_captureCount == 0)
            this->NotifyEndCapture();
    }

    std::unique_ptr<Formula> m_formula;
    THandlers<IConstCaptureParam> m_parameters;
    THandlers<IConstCaptureCurve> m_curves;
    THandlers<IConstCaptureSurface> m_surfaces;
    int32_t m_captureCount = 0;
};

using CParametrizedCaptureParam = TParametrizedCaptureObject<Math::IConstant, CConstantToCaptureParamAdapter,
                                                             TIConstCaptureObjectWrapper<double, IConstParamInfo>>;
using CParametrizedCaptureCurve =
    TParametrizedCaptureObject<Math::IFunction, CCaptureCurve,
                               TIConstCaptureObjectWrapper<const Math::IFunction&, IConstCurveInfo>>;
using CParametrizedCaptureSurface =
    TParametrizedCaptureObject<Math::IBinaryFunction, CCaptureSurface,
                               TIConstCaptureObjectWrapper<const Math::IBinaryFunction&, IConstSurfaceInfo>>;

extern template class TParametrizedCaptureObject<Math::IConstant, CConstantToCaptureParamAdapter,
                                                 TIConstCaptureObjectWrapper<double, IConstParamInfo>>;
extern template class TParametrizedCaptureObject<Math::IFunction, CCaptureCurve,
                                                 TIConstCaptureObjectWrapper<const Math::IFunction&, IConstCurveInfo>>;
extern template class TParametrizedCaptureObject<
    Math::IBinaryFunction, CCaptureSurface, TIConstCaptureObjectWrapper<const Math::IBinaryFunction&, IConstSurfaceInfo>>;

} // namespace Orrin::DataModel::Objects
