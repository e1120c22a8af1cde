// Builders that publish a model object as a dynamic object: one member per
// facet of the object, each named by its interface GUID text, so whoever
// finds the object by name asks for the facet it needs:
//
//   auto* param = static_cast<ICaptureParam*>(object->GetMember(GetInterfaceGUID<ICaptureParam>()));
//
// The first member (the read-only kind: "IConstCaptureParam" and so on; for a
// writable collection "ICollection") holds the object with the given owned
// flag, so an owned object dies with its dynamic object. Every other facet of
// the object is held not owned. Writers, readers, savers and loaders are made
// for the object and owned by the dynamic object, except that the
// IValueDeSerialize member is the reader of the owned IValueSerializable
// member, held a second time not owned.
//
// Members of a parameter (curves, surfaces and strings alike, with their own
// kinds and writers): "IConstCaptureParam", IValueChangedEventProvider,
// IConstCapture, IConstObjectInfo, IValueSerialize; the writable form adds
// "ICaptureParam", ICapture, IValueSerializable, IValueDeSerialize. A read-only
// custom property adds an IFileSaver; a writable one has no saver but adds an
// IFileLoader before its reader. An objects group has the same five members
// and four writable ones with its own kinds ("IConstObjectsGroup",
// "IObjectsGroup"); its writer and reader save and load its members with the
// context's persistency policy.
//
// Each builder makes room for `extraMembers` more, which the caller adds.
// The reference forms always build; the pointer forms give null for a null
// object.
#pragma once

#include "core/runtime/dynamic_object.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/objects_group.h"
#include "datamodel/values/collection.h"
#include "datamodel/values/model_object_context.h"

namespace Orrin::DataModel {

Runtime::CDynamicObject* MakeConstParamObject(const CModelObjectContext& context, IConstCaptureParam& object,
                                              bool owned, int extraMembers = 0);
Runtime::IDynamicObject* MakeConstParamObject(const CModelObjectContext& context, IConstCaptureParam* object,
                                              bool owned, int extraMembers = 0);
Runtime::CDynamicObject* MakeParamObject(const CModelObjectContext& context, ICaptureParam& object, bool owned,
                                         int extraMembers = 0);
Runtime::IDynamicObject* MakeParamObject(const CModelObjectContext& context, ICaptureParam* object, bool owned,
                                         int extraMembers = 0);

Runtime::CDynamicObject* MakeConstStringObject(const CModelObjectContext& context, IConstCaptureString& object,
                                               bool owned, int extraMembers = 0);
Runtime::IDynamicObject* MakeConstStringObject(const CModelObjectContext& context, IConstCaptureString* object,
                                               bool owned, int extraMembers = 0);
Runtime::CDynamicObject* MakeStringObject(const CModelObjectContext& context, ICaptureString& object, bool owned,
                                          int extraMembers = 0);
Runtime::IDynamicObject* MakeStringObject(const CModelObjectContext& context, ICaptureString* object, bool owned,
                                          int extraMembers = 0);

Runtime::CDynamicObject* MakeConstCurveObject(const CModelObjectContext& context, IConstCaptureCurve& object,
                                              bool owned, int extraMembers = 0);
Runtime::IDynamicObject* MakeConstCurveObject(const CModelObjectContext& context, IConstCaptureCurve* object,
                                              bool owned, int extraMembers = 0);
Runtime::CDynamicObject* MakeCurveObject(const CModelObjectContext& context, ICaptureCurve& object, bool owned,
                                         int extraMembers = 0);
Runtime::IDynamicObject* MakeCurveObject(const CModelObjectContext& context, ICaptureCurve* object, bool owned,
                                         int extraMembers = 0);

Runtime::CDynamicObject* MakeConstSurfaceObject(const CModelObjectContext& context, IConstCaptureSurface& object,
                                                bool owned, int extraMembers = 0);
Runtime::IDynamicObject* MakeConstSurfaceObject(const CModelObjectContext& context, IConstCaptureSurface* object,
                                                bool owned, int extraMembers = 0);
Runtime::CDynamicObject* MakeSurfaceObject(const CModelObjectContext& context, ICaptureSurface& object, bool owned,
                                           int extraMembers = 0);
Runtime::IDynamicObject* MakeSurfaceObject(const CModelObjectContext& context, ICaptureSurface* object, bool owned,
                                           int extraMembers = 0);

// The writable form's reader and loader each get their own value hook from
// the context's factory, and apply values that finish loading later on the
// context's invoker.
Runtime::CDynamicObject* MakeConstCustomPropertyObject(const CModelObjectContext& context,
                                                       IConstCaptureCustomProperty& object, bool owned,
                                                       int extraMembers = 0);
Runtime::IDynamicObject* MakeConstCustomPropertyObject(const CModelObjectContext& context,
                                                       IConstCaptureCustomProperty* object, bool owned,
                                                       int extraMembers = 0);
Runtime::CDynamicObject* MakeCustomPropertyObject(const CModelObjectContext& context, ICaptureCustomProperty& object,
                                                  bool owned, int extraMembers = 0);
Runtime::IDynamicObject* MakeCustomPropertyObject(const CModelObjectContext& context, ICaptureCustomProperty* object,
                                                  bool owned, int extraMembers = 0);

Runtime::CDynamicObject* MakeConstCollectionObject(const CModelObjectContext& context, IConstCollection& object,
                                                   bool owned, int extraMembers = 0);
Runtime::IDynamicObject* MakeConstCollectionObject(const CModelObjectContext& context, IConstCollection* object,
                                                   bool owned, int extraMembers = 0);
Runtime::CDynamicObject* MakeCollectionObject(const CModelObjectContext& context, ICollection& object, bool owned,
                                              int extraMembers = 0);
Runtime::IDynamicObject* MakeCollectionObject(const CModelObjectContext& context, ICollection* object, bool owned,
                                              int extraMembers = 0);

Runtime::CDynamicObject* MakeConstObjectsGroupObject(const CModelObjectContext& context, IConstObjectsGroup& object,
                                                     bool owned, int extraMembers = 0);
Runtime::IDynamicObject* MakeConstObjectsGroupObject(const CModelObjectContext& context, IConstObjectsGroup* object,
                                                     bool owned, int extraMembers = 0);
Runtime::CDynamicObject* MakeObjectsGroupObject(const CModelObjectContext& context, IObjectsGroup& object, bool owned,
                                                int extraMembers = 0);
Runtime::IDynamicObject* MakeObjectsGroupObject(const CModelObjectContext& context, IObjectsGroup* object, bool owned,
                                                int extraMembers = 0);

Runtime::CDynamicObject* MakeActionObject(const CModelObjectContext& context, Objects::IConstAction& object,
                                          bool owned, int extraMembers = 0);
Runtime::IDynamicObject* MakeActionObject(const CModelObjectContext& context, Objects::IConstAction* object,
                                          bool owned, int extraMembers = 0);

} // namespace Orrin::DataModel
