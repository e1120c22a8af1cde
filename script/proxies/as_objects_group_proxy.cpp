/*
 * Lets scripts read and change a model group held as a dynamic object, whose group and
 * serialization interfaces are looked up by GUID during the call that needs them. A call on a
 * disconnected proxy raises a script exception and returns an empty result, false or the proxy
 * itself. Members become script objects through the application engine, which also supplies the
 * objects that can be added. The writable proxy keeps a second pointer to the same object for its
 * own methods, so disconnecting has to clear both.
 */
#include "script/proxies/as_objects_group_proxy.h"

#include <angelscript/scriptarray.h>
#include <angelscript/scripthandle.h>

#include <memory>

#include "core/runtime/dynamic_objects_dictionary.h"
#include "core/serialization/mem_data_object.h"
#include "core/serialization/value_serializable.h"
#include "datamodel/objects/objects_group.h"
#include "script/as_app_script_engine.h"
#include "script/generic_wrappers.h"
#include "script/proxies/proxy_registration.h"
#include "script/proxies/proxy_value_dictionary.h"

using namespace AngelScript;

namespace Orrin::AppEngineAngelScript {

namespace {

using Runtime::GetInterfaceGUID;

// The cast is right only because the GUID asked for belongs to the same interface. Callers treat
// null as an object that is not a group.
const DataModel::IConstObjectsGroup* GetConstGroup(const Runtime::IDynamicObject& object)
{
    return static_cast<const DataModel::IConstObjectsGroup*>(
        object.GetConstMember(GetInterfaceGUID<DataModel::IConstObjectsGroup>()));
}

DataModel::IObjectsGroup* GetGroup(Runtime::IDynamicObject& object)
{
    return static_cast<DataModel::IObjectsGroup*>(object.GetMember(GetInterfaceGUID<DataModel::IObjectsGroup>()));
}

// Called once per proxy, from the constructor, so array<string> has to be registered with the
// engine before the proxy is made; otherwise GetKeys returns null for the proxy's whole life.
asITypeInfo* GetStringArrayType(const CASAppScriptEngine* engine)
{
    asIScriptEngine* scriptEngine = engine ? engine->GetScriptEngine() : nullptr;
    return scriptEngine ? scriptEngine->GetTypeInfoByDecl("array<string>") : nullptr;
}

} // namespace

// --- ConstGroup ------------------------------------------------------------------

CASConstObjectsGroupProxy::CASConstObjectsGroupProxy(CASProxyTree* tree, Runtime::IDynamicObject* object,
                                                     CASAppScriptEngine* engine)
    : CASProxyBase(tree), m_object(object), m_engine(engine), m_stringArrayType(GetStringArrayType(engine))
{
    m_kind = kConstGroupProxy;
}

void CASConstObjectsGroupProxy::Disconnect()
{
    m_object = nullptr;
}

bool CASConstObjectsGroupProxy::SaveTo(CScriptDictionary& dictionary) const
{
    if (!m_object)
    {
        RaiseDeadObjectAccess();
        return false;
    }
    return SaveValueToDictionary(*m_object, dictionary);
}

CScriptHandle CASConstObjectsGroupProxy::GetMember(const std::string& key) const
{
    if (!m_object)
    {
        RaiseDeadObjectAccess();
        return CScriptHandle();
    }
    const Runtime::IDynamicObject* member = nullptr;
    const DataModel::IConstObjectsGroup* group = GetConstGroup(*m_object);
    if (group && !key.empty())
        member = group->GetConstMembers().Find(key.c_str());
    // A null member is passed on deliberately unfiltered: the engine decides what script handle
    // stands for no object. Only a proxy without an engine returns an empty handle by itself.
    return m_engine ? m_engine->FindObjectHandle(member) : CScriptHandle();
}

// Walks the names twice, first to count them and then to fill an array created at that size. Three
// members give a count of 3 and fill indexes 0 to 2. A group without members gives an empty array,
// not null.
CScriptArray* CASConstObjectsGroupProxy::GetKeys() const
{
    if (!m_object)
    {
        RaiseDeadObjectAccess();
        return nullptr;
    }
    const DataModel::IConstObjectsGroup* group = GetConstGroup(*m_object);
    if (!group || !m_stringArrayType)
        return nullptr;
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(group->GetConstMembers().NewNamesIterator());
    if (!names)
        return nullptr;
    asUINT count = 0;
    for (names->First(); !names->IsEnd(); names->Next())
        ++count;
    CScriptArray* keys = CScriptArray::Create(m_stringArrayType, count);
    if (!keys)
        return nullptr;
    asUINT index = 0;
    // The index check keeps At within the array even if the second walk yields more names than the
    // first. The array already holds constructed strings, so plain assignment is enough.
    for (names->First(); !names->IsEnd() && index < count; names->Next())
        *static_cast<std::string*>(keys->At(index++)) = names->GetValue();
    // The reference that Create starts with passes to the script through the handle return type,
    // so it is not released here.
    return keys;
}

bool CASConstObjectsGroupProxy::Register(asIScriptEngine* engine, const char* className, const char* nameSpace)
{
    if (!engine)
        return false;
    CDefaultNamespaceScope scope(engine, nameSpace);
    const char* typeName = className ? className : GetObjectProxyTypeName(kConstGroupProxy);
    CASProxyBase::Register(engine, typeName, nameSpace);

    using Proxy = CASConstObjectsGroupProxy;
    RegisterProxyMethod(engine, typeName, "bool SaveTo(dictionary&)const", asMETHOD(Proxy, SaveTo), asCALL_THISCALL,
                        WRAP_MFN(Proxy, SaveTo));
    RegisterProxyMethod(engine, typeName, "ref@ opIndex(const string &in)const", asMETHOD(Proxy, GetMember),
                        asCALL_THISCALL, WRAP_MFN(Proxy, GetMember));
    RegisterProxyMethod(engine, typeName, "array<string> @getKeys() const", asMETHOD(Proxy, GetKeys),
                        asCALL_THISCALL, WRAP_MFN(Proxy, GetKeys));
    if (className)
        RegisterProxyCast(engine, typeName, "Orn::ConstGroup@ opImplCast()");
    return true;
}

// --- Group -----------------------------------------------------------------------

CASObjectsGroupProxy::CASObjectsGroupProxy(CASProxyTree* tree, Runtime::IDynamicObject* object,
                                           CASAppScriptEngine* engine)
    : CASConstObjectsGroupProxy(tree, object, engine), m_writableObject(object)
{
    // The base constructor has already stored kConstGroupProxy; this body runs after it, so the
    // writable kind is the one that stays.
    m_kind = kGroupProxy;
}

void CASObjectsGroupProxy::Disconnect()
{
    // The inherited read methods test m_object and the writable ones test m_writableObject, so
    // clearing just one would leave half of the methods working on the old object.
    CASConstObjectsGroupProxy::Disconnect();
    m_writableObject = nullptr;
}

bool CASObjectsGroupProxy::LoadFrom(const CScriptDictionary& dictionary)
{
    if (!m_writableObject)
    {
        RaiseDeadObjectAccess();
        return false;
    }
    return LoadValueFromDictionary(*m_writableObject, dictionary);
}

// Copies through an intermediate data object: the source is written out completely before this
// group reads anything. Assigning a group to itself therefore reads a finished snapshot, and a
// failed Serialize leaves this group untouched.
CASObjectsGroupProxy& CASObjectsGroupProxy::Assign(const CASConstObjectsGroupProxy& other)
{
    const Serialization::IValueSerialize* serializer = nullptr;
    Serialization::IValueDeSerialize* deserializer = nullptr;
    if (m_writableObject && other.GetObject())
    {
        serializer = static_cast<const Serialization::IValueSerialize*>(
            other.GetObject()->GetConstMember(GetInterfaceGUID<Serialization::IValueSerialize>()));
        deserializer = static_cast<Serialization::IValueDeSerialize*>(
            m_writableObject->GetMember(GetInterfaceGUID<Serialization::IValueDeSerialize>()));
    }
    // One check covers a disconnected proxy on either side as well as an object lacking the
    // serialization interface it needs.
    if (!serializer || !deserializer)
    {
        RaiseDeadObjectAccess();
        return *this;
    }
    // Partial: members of this group that the other lacks keep their values.
    Serialization::CMemDataObject content;
    content.SetPartialData(true);
    Serialization::CWriteDataStreamAttribute writer(content, "");
    if (serializer->Serialize(writer))
    {
        const Serialization::CReadDataStreamAttribute reader(content, "");
        deserializer->DeSerialize(reader);
    }
    return *this;
}

// Only a dead proxy raises an exception; other failures just return false. With id "lamp" and
// alias "left" the object found as "lamp" becomes member "left"; with an empty alias it becomes
// member "lamp".
bool CASObjectsGroupProxy::Add(const std::string& id, const std::string& alias)
{
    if (!m_writableObject)
    {
        RaiseDeadObjectAccess();
        return false;
    }
    DataModel::IObjectsGroup* group = GetGroup(*m_writableObject);
    if (!group || id.empty())
        return false;
    const Runtime::IConstDynamicObjectsDictionary* objects = m_engine ? m_engine->GetObjects() : nullptr;
    if (!objects)
        return false;
    // The search uses the id in the application's dictionary; the alias plays no part in finding
    // the object.
    Runtime::IDynamicObject* object = objects->Find(id.c_str());
    if (!object)
        return false;
    // A name the group already holds keeps its member: still a success.
    group->AddMember(alias.empty() ? id.c_str() : alias.c_str(), object);
    return true;
}

void CASObjectsGroupProxy::Remove(const std::string& alias)
{
    if (!m_writableObject)
    {
        RaiseDeadObjectAccess();
        return;
    }
    DataModel::IObjectsGroup* group = GetGroup(*m_writableObject);
    // Takes the name used inside the group, not the application id: an object "lamp" added as
    // "left" is removed with "left". An empty name is ignored without an exception.
    if (group && !alias.empty())
        group->RemoveMember(alias.c_str());
}

bool CASObjectsGroupProxy::Register(asIScriptEngine* engine, const char* className, const char* nameSpace)
{
    if (!engine)
        return false;
    CDefaultNamespaceScope scope(engine, nameSpace);
    const char* typeName = className ? className : GetObjectProxyTypeName(kGroupProxy);
    // Has to come first, since it registers the type the methods below attach to. It gets
    // typeName, never null, so even the own type receives the casts to Orn::ConstGroup and
    // Orn::Object.
    CASConstObjectsGroupProxy::Register(engine, typeName, nameSpace);

    using Proxy = CASObjectsGroupProxy;
    RegisterProxyMethod(engine, typeName, "bool LoadFrom(const dictionary&)", asMETHOD(Proxy, LoadFrom),
                        asCALL_THISCALL, WRAP_MFN(Proxy, LoadFrom));
    // The parameter is the read-only type so that either kind of group can be the source; a
    // writable one gets there through the cast registered by the call above.
    RegisterProxyMethod(engine, typeName, "Orn::Group &opAssign(const Orn::ConstGroup & )", asMETHOD(Proxy, Assign),
                        asCALL_THISCALL, WRAP_MFN(Proxy, Assign));
    RegisterProxyMethod(engine, typeName, "bool add(const string &in id,const string &in alias)",
                        asMETHOD(Proxy, Add), asCALL_THISCALL, WRAP_MFN(Proxy, Add));
    RegisterProxyMethod(engine, typeName, "void remove(const string &in alias)", asMETHOD(Proxy, Remove),
                        asCALL_THISCALL, WRAP_MFN(Proxy, Remove));
    if (className)
        RegisterProxyCast(engine, typeName, "Orn::Group@ opImplCast()");
    return true;
}

} // namespace Orrin::AppEngineAngelScript
