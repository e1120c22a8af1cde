/*
 * Pins the GUIDs of the program's interfaces, and for those with a type record the names too, to
 * exact strings. Objects hand out their interfaces by GUID, so a changed or swapped string would
 * make a lookup miss or return the wrong interface. One table goes through the type records and
 * compares them with the GUID that the interface type gives; the other has only GUIDs to check. A
 * new interface is covered by adding a row to the fitting table.
 */
#include <string>

#include <gtest/gtest.h>

#include "core/runtime/type_info.h"
#include "core/serialization/value_serializable.h"
#include "datamodel/objects/delayed_loading.h"
#include "datamodel/objects/dynamic_property_value_loader.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/object_info.h"
#include "datamodel/objects/objects_group.h"
#include "datamodel/values/collection.h"
#include "datamodel/values/file_loader.h"
#include "datamodel/values/file_saver.h"
#include "datamodel/values/param_info.h"
#include "datamodel/wrappers/skin_model.h"

namespace Orrin::Runtime {
namespace {

// Holds references and not copies, because the test also compares the addresses of the records.
struct Row
{
    const IRTTypeInfo& record;
    const IRTTypeInfo& again; // the second request must give the same record
    // Comes from GetInterfaceGUID and not from the record, so the two sources are checked against
    // each other as well as against the expected text.
    const char* interfaceGUID;
    const char* name;
    const char* guid;
};

template <typename T>
Row Expect(const char* name, const char* guid)
{
    // Asks for the record twice in a row; a getter that built a new record for each call would
    // show up as two addresses.
    return {TTypeInfo<T>::Get(), TTypeInfo<T>::Get(), GetInterfaceGUID<T>(), name, guid};
}

TEST(TypeRecords, EveryRecordHasItsExactNameAndGUID)
{
    using namespace DataModel;
    using Objects::IConstAction;
    using Objects::IConstParamInfo;
    // The comparison is exact, so the mixed letter case in some GUIDs is part of the expected
    // value and must not be tidied. The names are exact too: IDynamicObject is listed with its
    // "Runtime::" prefix, while the interfaces from other namespaces, such as IEventProvider and
    // ISkinModel, have none.
    const Row rows[] = {
        Expect<IConstParamInfo>("IConstParamInfo", "{DFBF1DCC-A091-49ea-A2A0-6A347FDEB201}"),
        Expect<IConstObjectInfo>("IConstObjectInfo", "{F72B56FD-F79E-4C90-9E81-D9C03EF13B48}"),
        Expect<IConstAction>("IConstAction", "{4C631B07-8FDD-4987-9124-736B79C0F3E0}"),
        Expect<ICaptureParam>("ICaptureParam", "{0EDF723E-2CF6-4a83-A57A-8BEA35A7C866}"),
        Expect<ICaptureString>("ICaptureString", "{1D41C51D-D802-4836-BFC9-14D33EDE6974}"),
        Expect<ICaptureCurve>("ICaptureCurve", "{AED469E0-03FF-49c1-B1C6-EE8EFB1A691B}"),
        Expect<ICaptureSurface>("ICaptureSurface", "{98B642F9-935C-4f63-94FD-66A23E6E11B2}"),
        Expect<ICaptureCustomProperty>("ICaptureCustomProperty", "{D6F430BF-27F2-4412-95D9-BFCACAB3FDDD}"),
        Expect<IConstCaptureParam>("IConstCaptureParam", "{99671D9A-E4F3-4fd8-BCCD-6F28E23A6B3F}"),
        Expect<IConstCaptureString>("IConstCaptureString", "{30196F3F-B5D5-4571-930A-83D3F0E32D16}"),
        Expect<IConstCaptureCurve>("IConstCaptureCurve", "{AAFF14E1-90D5-4e7b-96A5-FB6FE8A42F04}"),
        Expect<IConstCaptureSurface>("IConstCaptureSurface", "{72BCFC64-1048-4321-BA13-3A56808BD2F3}"),
        Expect<IConstCaptureCustomProperty>("IConstCaptureCustomProperty", "{3DBC9638-F75F-40c4-866D-74377031ECC8}"),
        Expect<Core::IEventProvider>("IEventProvider", "{BC06277B-720E-490E-A863-C52138618F0B}"),
        Expect<IConstCollection>("IConstCollection", "{678763D0-382C-4946-A1B9-5F13ACD72127}"),
        Expect<ICollection>("ICollection", "{933F7F5A-E9E7-41f1-BD26-D139A3175F33}"),
        Expect<IConstObjectsGroup>("IConstObjectsGroup", "{0779F8E6-34E0-4DA5-9307-ECC37BE0FA8A}"),
        Expect<IObjectsGroup>("IObjectsGroup", "{12663D68-42B5-49C5-B0FD-980E2E9CC844}"),
        Expect<IDynamicObject>("Runtime::IDynamicObject", "{D8677D56-C42F-4831-BB39-F0F1036244A9}"),
        Expect<AppEngine::ISkinModel>("ISkinModel", "{B016A005-F4AF-4481-90F5-E26269045BAE}"),
    };
    for (const Row& row : rows)
    {
        // Puts the interface name into each failure message, since the checks below run in a loop
        // and share their lines.
        SCOPED_TRACE(row.name);
        // Made into std::string to compare the characters; two const char pointers would be
        // compared by address.
        EXPECT_EQ(std::string(row.record.GetName()), row.name);
        EXPECT_EQ(std::string(row.record.GetGUID()), row.guid);
        EXPECT_EQ(std::string(row.interfaceGUID), row.guid);
        // Compares addresses: equal contents are not enough, it must be one and the same record.
        EXPECT_EQ(&row.record, &row.again);
    }
}

// Covers interfaces for which only the GUID is checked, with no record or name.
TEST(TypeRecords, UnlistedInterfacesHaveTheirExactGUIDs)
{
    struct SRow
    {
        const char* guid;
        const char* expected;
    };
    // Close relatives such as IValueSerialize, IValueSerializable and IValueDeSerialize each have
    // a GUID of their own, so a row copied from its neighbour needs both its type and its text
    // changed.
    const SRow rows[] = {
        {GetInterfaceGUID<Core::IValueChangedEventProvider>(), "{DC3A7CEB-F679-4717-9E05-43AA308C0208}"},
        {GetInterfaceGUID<Serialization::IValueSerialize>(), "{953AB8FA-6848-432F-8E73-D4F694BF659F}"},
        {GetInterfaceGUID<Serialization::IValueSerializable>(), "{4D6801CB-A793-4C49-ABD4-A1DC158287FA}"},
        {GetInterfaceGUID<Serialization::IValueDeSerialize>(), "{D1F0A0F3-3AD5-4A22-8010-78E0372FD076}"},
        {GetInterfaceGUID<DataModel::IFileSaver>(), "{E706244D-E092-4670-BF22-3556D6B36683}"},
        {GetInterfaceGUID<DataModel::IFileLoader>(), "{8F8BF8FC-C260-4D18-9054-A725DBF8F679}"},
        {GetInterfaceGUID<DataModel::Objects::IDynamicPropertyValueSaver>(), "{07868611-591A-4A07-8231-FCC096AFD03C}"},
        {GetInterfaceGUID<DataModel::Objects::IDynamicPropertyValueLoader>(), "{B65A11D7-5588-436B-9418-4E0C965068B1}"},
        {GetInterfaceGUID<DataModel::Objects::IDelayedLoading>(), "{E798CCC4-918C-4C8F-8FF1-13D2242030A7}"},
    };
    // No trace is set here; the expected GUID in the failure message tells which row it was.
    for (const SRow& row : rows)
        EXPECT_EQ(std::string(row.guid), row.expected);
}

} // namespace
} // namespace Orrin::Runtime
