// "PCAnalyze": turns a set of files (typically presets) into a point cloud.
// Each file gives one point: the values of the listed parameters, read from
// the attributes the "param_paths" name below the file's root element, as
// positions of those parameters. The cloud goes to a custom property, the
// files' places on its map to a results string ("name;x;y\n" per point) and
// a results collection, the share of the variance the map keeps to an
// accuracy parameter.
//
// Files come from the "path" fields of a files collection when one is bound,
// else from walking the root folders. A file that is not XML, fails the
// wildcards or does not give every variable is skipped; a bound files
// collection is then shrunk to the files taken.
#pragma once

#include <string>
#include <vector>

#include "actions/model/pca_data_property_value.h"
#include "core/text/char_string.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/custom_action_factory.h"
#include "datamodel/objects/string_list.h"
#include "datamodel/values/collection.h"

namespace Orrin::AppEngine::ModelActions {

class CPCAnalyzeAction : public CBaseCustomAction
{
public:
    // Reads the attributes it needs; absent ones are empty.
    explicit CPCAnalyzeAction(const Containers::IConstNamedAttributes& attributes);

    void Execute() override;
    // True when the property was found.
    bool Connect(IAppModelConnect& model) override;
    // Forgets every bound object but the parameter list.
    void Disconnect() override;

private:
    void ReadFile(const char* root, const char* path);
    void CollectFromFilesCollection();
    void WalkFolder(const Core::CCharString& root, const Core::CCharString& relative);
    void PublishResults();

    Core::CCharString m_wildcardsStringId;
    Core::CCharString m_wildcards;
    Core::CCharString m_filesCollectionId;
    Core::CCharString m_paramPaths;
    Core::CCharString m_paramIds;
    DataModel::Objects::CStringList m_rootPaths;
    Core::CCharString m_resultsCollectionId;
    Core::CCharString m_propertyId;
    Core::CCharString m_resultsStringId;
    Core::CCharString m_accuracyParamId;
    Core::CCharString m_currentFileStringId;

    DataModel::IConstCaptureString* m_wildcardsString = nullptr;
    // One slot per "param_ids" entry, null where nothing was found.
    std::vector<DataModel::IConstCaptureParam*> m_params;
    DataModel::ICollection* m_filesCollection = nullptr;
    DataModel::ICaptureCustomProperty* m_property = nullptr;
    DataModel::ICaptureString* m_resultsString = nullptr;
    DataModel::ICaptureString* m_currentFileString = nullptr;
    DataModel::ICaptureParam* m_accuracyParam = nullptr;
    DataModel::ICollection* m_resultsCollection = nullptr;

    // Of the files taken in the current run.
    std::vector<std::string> m_names;
    std::vector<std::string> m_paths;
    std::vector<std::string> m_fullPaths;
    std::vector<double> m_point;
    CPCADataPropertyValue m_value;
};

class CPCAnalyzeActionFactory : public CBaseCustomActionFactory
{
public:
    ICustomActionFactory* Clone() const override { return new CPCAnalyzeActionFactory; }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override
    {
        return new CPCAnalyzeAction(attributes);
    }
};

} // namespace Orrin::AppEngine::ModelActions
