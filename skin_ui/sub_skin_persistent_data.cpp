/*
 * Carries a sub-skin's source and model state between its widget and the code that saves or
 * restores them. A read captures the model state only after a change has marked the cached copy
 * stale, but asks for the source each time. A write fills the same cached copy, then has the
 * widget load from a duplicate of it, while a flag keeps the load's own notifications from marking
 * the cache stale. Both directions stop touching the widget once the wrapper is disconnected.
 */
#include "skin_ui/sub_skin_persistent_data.h"

#include <cstring>
#include <memory>

#include "core/containers/named_attributes.h"
#include "core/runtime/objects_factory_registry.h"
#include "datamodel/wrappers/skin_model.h"
#include "skin/skin_model_factory.h"
#include "skin_ui/gui_sub_skin_light_widget.h"

using Orrin::AppEngine::CGUISubSkinLightWidget;
using Orrin::DataModel::Objects::IDynamicPropertyValue;

namespace {

// Saved states name the value by its class GUID; reading one makes it here.
[[maybe_unused]] const bool kRegistered = Orrin::Runtime::RegisterObjectCreator<CSubSkinPersistentData, IDynamicPropertyValue>();

} // namespace

const void* CSubSkinPersistentData::GetConstMember(const char* name) const
{
    if (name == nullptr || std::strcmp(name, kClassGUID) != 0)
        return nullptr;
    // The cast to the interface comes before the conversion to void*, because SetValue casts the
    // void* back to that same interface type; the two must match for the pointer to stay valid.
    return static_cast<const IDynamicPropertyValue*>(this);
}

void* CSubSkinPersistentData::GetMember(const char* name)
{
    return const_cast<void*>(GetConstMember(name));
}

bool CSubSkinPersistentData::Serialize(Orrin::Serialization::IWriteDataStream& stream) const
{
    // A source type other than file or markup writes no "srcType" and makes the result false,
    // though the source and the state are still written.
    bool typeWritten = false;
    if (sourceType == CGUISubSkinLightWidget::kSourceFile || sourceType == CGUISubSkinLightWidget::kSourceMarkup)
        typeWritten =
            stream.WriteString("srcType", sourceType == CGUISubSkinLightWidget::kSourceFile ? "file" : "string");
    const bool sourceWritten = stream.WriteString("src", source.GetString());
    const bool stateWritten = stream.WriteObject("state", state);
    return typeWritten && sourceWritten && stateWritten;
}

bool CSubSkinPersistentData::DeSerialize(const Orrin::Serialization::IReadDataStream& stream)
{
    char* text = nullptr;
    // An absent or unknown type text leaves sourceType as it was. The text is an array this method
    // must free, and it is reset to null before the next read so that a failed read cannot free it
    // twice.
    if (stream.ReadString("srcType", text) && text != nullptr) {
        if (std::strcmp(text, "file") == 0)
            sourceType = CGUISubSkinLightWidget::kSourceFile;
        else if (std::strcmp(text, "string") == 0)
            sourceType = CGUISubSkinLightWidget::kSourceMarkup;
    }
    delete[] text;
    text = nullptr;
    const bool sourceRead = stream.ReadString("src", text);
    if (sourceRead)
        source.Set(text);
    delete[] text;
    const bool stateRead = stream.ReadObject("state", state);
    // The type does not affect the result. Partial data succeeds even when the source or the state
    // is absent.
    return (sourceRead && stateRead) || stream.IsPartialData();
}

CSubSkinPersistentWrapper::CSubSkinPersistentWrapper(CGUISubSkinLightWidget* widget) : m_widget(widget)
{
    if (m_widget == nullptr)
        return;
    m_widget->GetSourceChangedEvents().AddListener(&m_sourceChanged);
    m_widget->GetMarkupChangedEvents().AddListener(&m_markupChanged);
    if (Orrin::Core::IEventProvider* events = m_widget->GetSkinData().GetSkinModel().GetPersistentChangedEvent())
        events->AddListener(&m_modelChanged);
    m_widget->GetOpenEvents().AddListener(&m_openChanged);
    m_subscribed = true;
    m_value.state.SetPropertyValueFactory(m_widget->GetSkinData().GetSkinModel().GetPropertyValueFactory());
}

CSubSkinPersistentWrapper::~CSubSkinPersistentWrapper()
{
    Disconnect();
}

// Safe to repeat: the flag is tested and cleared first, so the destructor's call does nothing
// after an earlier one. The first call still needs a live widget and model. Afterwards GetValue
// returns the last cached value and SetValue is ignored.
void CSubSkinPersistentWrapper::Disconnect()
{
    if (!m_subscribed)
        return;
    m_subscribed = false;
    m_widget->GetSourceChangedEvents().RemoveListener(&m_sourceChanged);
    m_widget->GetMarkupChangedEvents().RemoveListener(&m_markupChanged);
    if (Orrin::Core::IEventProvider* events = m_widget->GetSkinData().GetSkinModel().GetPersistentChangedEvent())
        events->RemoveListener(&m_modelChanged);
    m_widget->GetOpenEvents().RemoveListener(&m_openChanged);
}

void CSubSkinPersistentWrapper::OnModelChanged()
{
    if (!m_setting)
        m_dirty = true;
    // Listeners are told even during SetValue; only the stale mark is held back then.
    m_valueChangedEvents.Notify();
}

// The reference is to the shared cached value, which a later read or write changes in place; copy
// it to keep a snapshot.
const IDynamicPropertyValue& CSubSkinPersistentWrapper::GetValue() const
{
    if (m_widget == nullptr || !m_subscribed)
        return m_value;
    if (m_dirty) {
        m_value.state.Clear();
        m_widget->GetModelState(m_value.state);
        m_dirty = false;
    }
    m_value.source.Set(m_widget->GetSource());
    m_value.sourceType = m_widget->GetSourceType();
    return m_value;
}

void CSubSkinPersistentWrapper::SetValue(const IDynamicPropertyValue& value)
{
    if (m_widget == nullptr || !m_subscribed)
        return;
    m_setting = true;
    auto* factory = m_widget->GetSkinData().GetSkinModel().GetPropertyValueFactory();
    if (const auto* data = static_cast<const IDynamicPropertyValue*>(value.GetConstMember(CSubSkinPersistentData::kClassGUID))) {
        const auto& given = static_cast<const CSubSkinPersistentData&>(*data);
        // A caller may pass back the reference GetValue returned; the cache then already holds the
        // value.
        if (&given != &m_value) {
            m_value.sourceType = given.sourceType;
            m_value.source = given.source;
            m_value.state = given.state;
        }
    } else {
        // A value of another class resets the sub-skin: its initial source, taken as a file, with
        // an empty state.
        m_value.sourceType = CGUISubSkinLightWidget::kSourceFile;
        m_value.source.Set(m_widget->GetInitialSource());
        m_value.state.Clear();
    }
    m_value.state.SetPropertyValueFactory(factory);
    // The widget keeps its own copies: the request may outlive this call.
    const CSubSkinPersistentData request(m_value);
    // The duplicate also matters while the call runs: a listener that reads GetValue meanwhile
    // rewrites the cached source, and the text pointer passed here must not change under the
    // widget.
    m_widget->SetSource(request.source.GetString(), request.sourceType, &request.state);
    // The cache now stands for the state just requested, so the next read returns it without a
    // capture until a model change or an open event marks it stale.
    m_dirty = false;
    m_setting = false;
}

void CSubSkinPersistentWrapper::BeginCapture()
{
    // Captures are not counted: begin, begin, end sends one begin and one end event, and the first
    // end finishes the capture.
    if (m_capturing)
        return;
    m_capturing = true;
    m_beginCaptureEvents.Notify();
}

void CSubSkinPersistentWrapper::EndCapture()
{
    if (!m_capturing)
        return;
    m_capturing = false;
    m_endCaptureEvents.Notify();
}

namespace Orrin::AppEngine {

bool PublishSubSkinPersistentData(CGUISubSkinLightWidget& widget, const Containers::IConstNamedAttributes& attributes,
                                  CSkinModelFactory& factory, ISkinModel& model)
{
    const char* id = attributes.GetValue("id");
    // Without an id there is no name to publish under, which counts as success. An id of "page"
    // gives "page.persistent_data".
    if (id == nullptr || *id == '\0')
        return true;
    Core::CCharString name(id);
    name.Append(".persistent_data");
    auto* wrapper = new CSubSkinPersistentWrapper(&widget);
    // Invalid metadata is reported by the factory; it does not decide whether
    // the object exists.
    factory.ApplyMetadataAttributes(wrapper->GetWritableInfo(), attributes, nullptr);
    ISkinModel::TPlain<ISkinModel::PropertyValue, ISkinModel::PropertyInfo>* registered = wrapper;
    const bool added = model.AddProperty(name.GetString(), registered, nullptr, 1);
    // Only a wrapper the model accepted is listed for disconnection.
    if (added)
        model.AddDisconnect(wrapper, 0);
    factory.AddPersistentPattern(name.GetString());
    return added;
}

} // namespace Orrin::AppEngine
