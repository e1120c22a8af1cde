// Type records: the name text and GUID text of a framework interface.
//
// Objects offer their interfaces as dynamic-object members named by GUID text,
// and the object factory creates objects for an interface GUID; a type record
// is where code finds that text for an interface type without spelling it out:
//
//   auto* param = static_cast<ICaptureParam*>(object->GetMember(GetInterfaceGUID<ICaptureParam>()));
//
// An interface gets its identity by specialising TTypeIdentity next to its
// declaration, in namespace Orrin::Runtime:
//
//   template <> struct TTypeIdentity<Foo::IBar>
//   {
//       static constexpr const char* kName = "IBar";   // only needed for TTypeInfo
//       static constexpr const char* kGUID = "{...}";
//   };
//
// The primary template is left undefined, so asking for the record of an
// interface that has none fails to compile instead of answering a wrong text.
#pragma once

namespace Orrin::Runtime {

class IRTTypeInfo
{
public:
    // Constant texts of static storage, never null.
    virtual const char* GetName() const = 0;
    virtual const char* GetGUID() const = 0;
    virtual ~IRTTypeInfo() = default;
};

template <typename T>
struct TTypeIdentity;

// The interface GUID that T's implementations answer to and register under.
template <typename T>
constexpr const char* GetInterfaceGUID()
{
    return TTypeIdentity<T>::kGUID;
}

template <typename T>
class TTypeInfo final : public IRTTypeInfo
{
public:
    const char* GetName() const override { return TTypeIdentity<T>::kName; }
    const char* GetGUID() const override { return TTypeIdentity<T>::kGUID; }

    // The one record of T, made on first use.
    static const TTypeInfo& Get()
    {
        static const TTypeInfo record;
        return record;
    }

private:
    TTypeInfo() = default;
};

} // namespace Orrin::Runtime

// Records of foundation interfaces declared elsewhere in core/; forward
// declarations keep this header free of their dependencies.
namespace Orrin::Core {
class IEventProvider;
class IValueChangedEventProvider;
}

namespace Orrin::Runtime {

class IDynamicObject;

template <>
struct TTypeIdentity<Core::IEventProvider>
{
    static constexpr const char* kName = "IEventProvider";
    static constexpr const char* kGUID = "{BC06277B-720E-490E-A863-C52138618F0B}";
};

template <>
struct TTypeIdentity<Core::IValueChangedEventProvider>
{
    static constexpr const char* kGUID = "{DC3A7CEB-F679-4717-9E05-43AA308C0208}";
};

template <>
struct TTypeIdentity<IDynamicObject>
{
    static constexpr const char* kName = "Runtime::IDynamicObject";
    static constexpr const char* kGUID = "{D8677D56-C42F-4831-BB39-F0F1036244A9}";
};

} // namespace Orrin::Runtime
