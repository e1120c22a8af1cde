// How a DSP filter describes itself: product name and short name,
// manufacturer, version, copyright, description and category (the kind).
// Filters keep one as a function-local static; the package reader fills one
// from the package document, and hosted plug-ins are described with it too.
// Every change raises the info's changed event.
#pragma once

#include <cstdint>

#include "core/text/char_string.h"
#include "datamodel/values/product_info.h"

namespace Orrin::Audio::DSP {

// The categories a kind indexes; stored by name, so the order is fixed.
enum EFilterCategory : int32_t
{
    kEffectCategory = 0,
    kInstrumentCategory,
    kMIDIEffectCategory,
    kAnalysisCategory,
    kDynamicsCategory,
    kEQCategory,
    kFilterCategory,
    kDistortionCategory,
    kDelayCategory,
    kReverbCategory,
    kModulationCategory,
    kUtilityCategory,
    kGeneratorCategory,
    kUndefinedCategory,
    kOtherCategory,
    kFilterCategoryCount
};

// The stored name of a kind ("Effect" ... "Other"), null outside the table.
const char* GetFilterCategoryName(int32_t kind);
// The kind of a stored name, compared case-sensitively; -1 when unknown.
int32_t FindFilterCategory(const char* name);

class IConstFilterProductInfo : public virtual DataModel::Objects::IConstProductInfo
{
public:
    // An index into the category table; values outside it are kept as they are.
    virtual int32_t GetKind() const = 0;
};

class CFilterProductInfo : public DataModel::CObjectInfo, public virtual IConstFilterProductInfo
{
public:
    // Null texts are empty. The name and description go to the object info part.
    explicit CFilterProductInfo(const char* manufacturer = nullptr, const char* name = nullptr,
                                const char* version = nullptr, const char* copyright = nullptr,
                                const char* description = nullptr, int32_t kind = kUndefinedCategory,
                                const char* shortName = nullptr);
    // An empty info that then copies the other as Copy does.
    explicit CFilterProductInfo(const IConstFilterProductInfo& other);
    CFilterProductInfo(const CFilterProductInfo& other);
    CFilterProductInfo& operator=(const CFilterProductInfo&) = delete;

    const char* GetManufacturer() const override { return m_manufacturer.GetString(); }
    // The name while the short name is empty.
    const char* GetShortName() const override;
    const char* GetVersion() const override { return m_version.GetString(); }
    const char* GetCopyright() const override { return m_copyright.GetString(); }
    int32_t GetKind() const override { return m_kind; }

    // Copies name, description and objects factory silently, then the
    // copyright, manufacturer, short name, version and kind, each raising the
    // changed event when it differs, and raises the event once more at the end.
    void Copy(const IConstFilterProductInfo& other);
    using CObjectInfo::Copy;

    // Each raises the changed event only when the value differs.
    void SetManufacturer(const char* manufacturer);
    // An empty short name makes the short name follow the name again.
    void SetShortName(const char* shortName);
    void SetVersion(const char* version);
    void SetCopyright(const char* copyright);
    void SetKind(int32_t kind);

private:
    // Stores and notifies when the text differs.
    void Change(Core::CCharString& field, const char* text);

    Core::CCharString m_manufacturer;
    Core::CCharString m_shortName;
    Core::CCharString m_version;
    Core::CCharString m_copyright;
    int32_t m_kind;
};

} // namespace Orrin::Audio::DSP
