// Fuzz entry of the model state: the bytes are read as an XML document into a
// state, as complete and as partial data, and each state is applied to a
// small model (a parameter with metadata, a string, a curve, a collection
// that clamps its count, a group holding a parameter and itself) and
// written back.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/events/arg_event_provider.h"
#include "core/serialization/xml_data_object.h"
#include "datamodel/objects/capture_curve.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_string.h"
#include "datamodel/objects/mt_shared_metadata.h"
#include "datamodel/objects/objects_group.h"
#include "datamodel/values/model_objects.h"
#include "datamodel/values/param_info.h"
#include "math/constant.h"
#include "skin/model_state.h"

namespace {

using namespace Orrin;

class CBoundedCollection : public DataModel::ICollection
{
public:
    Core::TIArgEventProvider<int>& GetCountChangingEvent() const override { return m_countChanging; }
    Core::IEventProvider& GetCountChangedEvent() const override { return m_countChanged; }
    int GetCount() const override { return m_count; }
    // Keeps the count between 0 and 16 whatever the input asks for: -3 becomes 0 and 1000000
    // becomes 16. The count in place can therefore differ from the stored one after it has been
    // set.
    void SetCount(int count) override { m_count = count < 0 ? 0 : (count > 16 ? 16 : count); }
    void Disconnect() override {}
    DataModel::ICollectionItem* GetItem(int) override { return nullptr; }
    bool Prepare() override { return true; }
    const DataModel::IConstObjectInfo* GetCountInfo() const override { return nullptr; }

private:
    mutable Core::TArgEventProvider<int> m_countChanging;
    mutable Core::CEventProvider m_countChanged;
    int m_count = 0;
};

// The wrappers made here do not own the objects they stand for. Those objects are members declared
// before the dictionary, so they are destroyed after it.
struct SModel
{
    SModel()
    {
        DataModel::Objects::CParamInfo info;
        info.SetMax(1.0);
        metadata.AddParam("locked", info);
        // At 0 this item would mark gain as not persistent and its value would be skipped; at 1
        // the value can be applied.
        metadata.AddParam("persistent", info)->SetValue(1.0);
        gain.GetWritableInfo().SetMax(1.0);
        gain.GetWritableInfo().AttachObjectsFactory(&metadata, false);
        curve.SetValue(Math::CConstantFunction(0.5));
        inner.GetWritableInfo().SetMax(1.0);
        member.reset(DataModel::MakeParamObject(context, inner, false));
        group.AddMember("inner", member.get());
        // Puts the group inside itself, so Apply has to cope with a cycle.
        group.GetMembers().Add("self", DataModel::MakeObjectsGroupObject(context, group, false), true);
        objects.Add("gain", DataModel::MakeParamObject(context, gain, false), true);
        objects.Add("name", DataModel::MakeStringObject(context, name, false), true);
        objects.Add("curve", DataModel::MakeCurveObject(context, curve, false), true);
        objects.Add("list", DataModel::MakeCollectionObject(context, list, false), true);
        objects.Add("group", DataModel::MakeObjectsGroupObject(context, group, false), true);
    }
    ~SModel()
    {
        // The outer wrappers go first, then the group's entries, which include a wrapper of the
        // group itself and the object that member is about to free. The metadata is detached while
        // both it and gain still exist.
        objects.Clear();
        group.GetMembers().Clear();
        gain.GetWritableInfo().AttachObjectsFactory(nullptr, false);
    }

    DataModel::CModelObjectContext context;
    DataModel::Objects::CMTSharedMetadata metadata;
    DataModel::Objects::CCaptureParam gain;
    DataModel::Objects::CCaptureString name;
    DataModel::Objects::CCaptureCurve curve;
    DataModel::Objects::CCaptureParam inner;
    CBoundedCollection list;
    DataModel::CObjectsGroup group;
    std::unique_ptr<Runtime::IDynamicObject> member;
    Runtime::CDynamicObjectsDictionary objects;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Serialization::CXmlDataObject document("Root");
    if (!document.LoadFromString(reinterpret_cast<const char*>(data), size))
        return 0;
    // One model serves both rounds, so the partial state is applied to whatever the full one left
    // behind.
    SModel model;
    for (const bool partial : {false, true})
    {
        const Serialization::CXmlBaseDataObject view(document.GetElement(), Serialization::CXmlBaseDataObject::kAttributes,
                                                     nullptr, partial);
        AppEngine::CModelState state;
        // The result is not looked at: a failed read can leave some entries in the state, and that
        // half-read state is applied and written like a complete one.
        state.DeSerialize(view);
        state.Apply(model.objects);
        // Written only to run the serialisation; the document is dropped at the end of the round.
        Serialization::CXmlDataObject written("Root");
        state.Serialize(written);
    }
    return 0;
}
