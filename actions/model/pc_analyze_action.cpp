/*
 * Builds a point cloud from XML preset files: each accepted file gives one sample, with one value
 * for each attribute path, and a PCA model projects the samples. Connect looks the model objects
 * up, and Execute then does a whole run in one call. It gathers paths from a collection or by
 * walking root folders, passes each to ReadFile, stores the updated value in the property and
 * calls PublishResults for the optional outputs. The name and path lists live for one run and grow
 * in step with the samples, so row i of the projection belongs to entry i.
 */
#include "actions/model/pc_analyze_action.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <locale>
#include <memory>
#include <sstream>

#include <tinyxml2.h>

#include "actions/model/point_cloud_support.h"
#include "core/files/file_path.h"
#include "core/system/directory_walker.h"
#include "core/text/format_double_c.h"
#include "core/text/wildcard_match.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "skin/built_in_action_creators.h"

namespace Orrin::AppEngine::ModelActions {

namespace {

using namespace PointCloud;

ICustomActionFactory* CreatePCAnalyzeActionFactory()
{
    return new CPCAnalyzeActionFactory;
}

// Registers the creator while static objects are initialized. The bool exists only to make that
// call happen; nothing reads it, hence the attribute.
[[maybe_unused]] const bool g_installed = SetBuiltInActionCreator("PCAnalyze", &CreatePCAnalyzeActionFactory);

// Wildcards and roots are read as paths: backslashes become "/".
Core::CCharString NormalizedPath(const char* text)
{
    System::CFilePath path(text);
    path.Normalize();
    return Core::CCharString(path.GetString());
}

// The attribute of a "A/B/c" path below the root element: c of the first B
// inside the first A; null when an element or the attribute is missing.
const char* FindAttribute(const tinyxml2::XMLDocument& document, const std::string& path)
{
    // For "A/B/c", start moves from 0 to 2 to 4: the first two passes step down into A and B, and
    // the third finds no slash and reads attribute c. A path without a slash reads an attribute of
    // the root element itself. Only the first child of a given name is entered, so a later sibling
    // that has the attribute is not found.
    const tinyxml2::XMLElement* element = document.RootElement();
    std::size_t start = 0;
    for (;;)
    {
        if (!element)
            return nullptr;
        const std::size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            return element->Attribute(path.c_str() + start);
        const std::string name = path.substr(start, slash - start);
        element = element->FirstChildElement(name.c_str());
        start = slash + 1;
    }
}

// Numbers in preset files are written in the "C" locale; a text that does
// not start with one reads as 0.
double ParseNumber(const char* text)
{
    std::istringstream stream(text);
    // Without the classic locale, a global locale with a decimal comma could change how "0.5" is
    // read. Text after the number is ignored, so "0.5 dB" gives 0.5.
    stream.imbue(std::locale::classic());
    double value = 0.0;
    // Tests the stream, not the value: a number too large for a double leaves a huge value behind
    // but sets the fail state, so it too reads as 0.
    if (!(stream >> value))
        return 0.0;
    return value;
}

// Gives null when the item, its field or the requested interface is missing, so callers can skip
// that field. The cast from void is valid only because the pointer was asked for with the GUID of
// the same Interface; keep the two in step.
template <typename Interface>
Interface* FindItemField(DataModel::ICollection& collection, int index, const char* name)
{
    DataModel::ICollectionItem* item = collection.GetItem(index);
    Runtime::IDynamicObject* object = item ? item->FindObject(name) : nullptr;
    if (!object)
        return nullptr;
    return static_cast<Interface*>(const_cast<void*>(object->GetConstMember(Runtime::GetInterfaceGUID<Interface>())));
}

} // namespace

// Only copies the attributes; no model object is touched before Connect. The root folders come as
// one text separated by semicolons, normalized before it is split, so each entry of m_rootPaths
// already uses forward slashes.
CPCAnalyzeAction::CPCAnalyzeAction(const Containers::IConstNamedAttributes& attributes)
    : m_wildcardsStringId(AttributeText(attributes, "wildcards_string_id")),
      m_wildcards(NormalizedPath(AttributeText(attributes, "wildcards"))),
      m_filesCollectionId(AttributeText(attributes, "io_files_collection_id")),
      m_paramPaths(AttributeText(attributes, "param_paths")),
      m_paramIds(AttributeText(attributes, "param_ids")),
      m_resultsCollectionId(AttributeText(attributes, "results_collection_id")),
      m_propertyId(AttributeText(attributes, "property_id")),
      m_resultsStringId(AttributeText(attributes, "results_string_id")),
      m_accuracyParamId(AttributeText(attributes, "accuracy_param_id")),
      m_currentFileStringId(AttributeText(attributes, "current_file_path_string_id"))
{
    const Core::CCharString roots = NormalizedPath(AttributeText(attributes, "root_path"));
    DataModel::Objects::AppendSplitString(m_rootPaths, roots.GetString(), ';');
    m_params.reserve(10);
}

// Only the property is required: the result is true without any of the other objects, whose
// pointers are tested before each use.
bool CPCAnalyzeAction::Connect(IAppModelConnect& model)
{
    m_property = FindOptional<DataModel::ICaptureCustomProperty>(model, m_propertyId, m_log, "property");
    m_resultsString = FindOptional<DataModel::ICaptureString>(model, m_resultsStringId, m_log, "string");
    m_wildcardsString = FindOptional<DataModel::IConstCaptureString>(model, m_wildcardsStringId, m_log, "string");
    m_accuracyParam = FindOptional<DataModel::ICaptureParam>(model, m_accuracyParamId, m_log, "param");
    m_currentFileString = FindOptional<DataModel::ICaptureString>(model, m_currentFileStringId, m_log, "string");
    m_params.clear();
    // Entry k of m_params belongs to entry k of the attribute paths, so an empty identifier keeps
    // its place as null. With "a,,b" as the three entries a, empty and b, b stays variable 2
    // instead of sliding to 1.
    for (const std::string& identifier : SplitList(m_paramIds.GetString()))
        m_params.push_back(identifier.empty() ? nullptr
                                              : FindTypedObject<DataModel::IConstCaptureParam>(
                                                    model, identifier.c_str(), m_log, "parameter"));
    m_filesCollection = FindOptional<DataModel::ICollection>(model, m_filesCollectionId, m_log, "collection");
    m_resultsCollection = FindOptional<DataModel::ICollection>(model, m_resultsCollectionId, m_log, "collection");
    // While the skin is declared these lookups make the item fields required
    // objects, so that the collections are built with them.
    if (!m_filesCollection && !m_filesCollectionId.IsEmpty())
        model.FindObject((std::string(m_filesCollectionId.GetString()) + "[].path").c_str());
    if (!m_resultsCollection && !m_resultsCollectionId.IsEmpty())
        for (const char* field : {"[].name", "[].x", "[].y"})
            model.FindObject((std::string(m_resultsCollectionId.GetString()) + field).c_str());
    return m_property != nullptr;
}

// Once m_property is null, Execute returns before it uses any model object.
void CPCAnalyzeAction::Disconnect()
{
    m_property = nullptr;
    m_resultsString = nullptr;
    m_wildcardsString = nullptr;
    m_accuracyParam = nullptr;
    m_currentFileString = nullptr;
    m_filesCollection = nullptr;
    m_resultsCollection = nullptr;
}

// Each run starts from an empty model and replaces the previous cloud; samples don't accumulate
// between runs.
void CPCAnalyzeAction::Execute()
{
    m_names.clear();
    m_paths.clear();
    m_fullPaths.clear();
    if (!m_property)
        return;
    if (static_cast<int64_t>(m_params.size()) > CPCADataPropertyValue::kMaxVariables)
    {
        // A cloud no state could bring back: the one held stays.
        std::fprintf(stderr, "Point cloud not built: %zu variables, more than the %lld a cloud may have.\n",
                     m_params.size(), static_cast<long long>(CPCADataPropertyValue::kMaxVariables));
        return;
    }
    Math::CPCAModel& model = m_value.GetModel();
    model.Reset();
    // Set before any file is read, because ReadFile compares its number of values with this count
    // and drops files that differ.
    model.SetVariablesCount(static_cast<int>(m_params.size()));
    // A connected string overrides the "wildcards" attribute and is read anew on each run. A null
    // or empty value leaves no pattern, which accepts every file.
    if (m_wildcardsString)
    {
        const char* wildcards = m_wildcardsString->GetValue();
        m_wildcards = NormalizedPath(wildcards ? wildcards : "");
    }

    // A connected collection replaces the folder walk, even when it is empty. The root folders
    // then serve only to find relative paths.
    if (m_filesCollection)
        CollectFromFilesCollection();
    else
        for (const Core::CCharString& root : m_rootPaths)
            WalkFolder(root, Core::CCharString(""));

    // The order matters: Update must follow the last sample and precede SetValue, so that the
    // property receives the finished cloud. PublishResults reads the same m_value.
    m_value.Update();
    m_property->SetValue(m_value);
    PublishResults();
    m_names.clear();
    m_paths.clear();
    m_fullPaths.clear();
}

// Passes a null root, which tells ReadFile to resolve the path itself. Items without a "path"
// field are skipped, and the collection is left unchanged until PublishResults.
void CPCAnalyzeAction::CollectFromFilesCollection()
{
    const int count = m_filesCollection->GetCount();
    for (int i = 0; i < count; ++i)
    {
        auto* path = FindItemField<DataModel::IConstCaptureString>(*m_filesCollection, i, "path");
        if (!path)
            continue;
        const char* value = path->GetValue();
        ReadFile(nullptr, NormalizedPath(value ? value : "").GetString());
    }
}

// Calls itself for subfolders: root stays fixed while relative grows, so a file b.xml in folder a
// under the root reaches ReadFile as a path relative to that root. Wildcards therefore never see
// the root's own name.
void CPCAnalyzeAction::WalkFolder(const Core::CCharString& root, const Core::CCharString& relative)
{
    System::CFilePath folder(root.GetString());
    if (!relative.IsEmpty())
        folder.AppendComponent(relative.GetString());
    System::CDirectoryWalker walker(folder.GetString());
    for (walker.First(); !walker.IsEnd(); walker.Next())
    {
        const char* name = walker.GetValue();
        // Following "." or ".." would make the recursion revisit the same folders without end.
        if (!name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        System::CFilePath path(relative.GetString());
        path.AppendComponent(name);
        if (walker.IsDirectory())
            WalkFolder(root, path);
        else
            ReadFile(root.GetString(), path.GetString());
    }
}

// Adds at most one sample. A file that fails a test, can't be loaded or doesn't fit the model is
// left out without a message, and the run goes on. The root is null for paths from the collection.
void CPCAnalyzeAction::ReadFile(const char* root, const char* path)
{
    if (!m_wildcards.IsEmpty())
    {
        bool matched = false;
        // One matching pattern is enough. The test uses the path as passed, before the root is
        // added.
        for (const std::string& pattern : SplitList(m_wildcards.GetString()))
            matched = matched || Core::WildcardMatch(path, pattern.c_str(), true);
        if (!matched)
            return;
    }
    if (m_paramPaths.IsEmpty())
        return;
    Core::CCharString fullPath(path);
    if (root)
    {
        System::CFilePath joined(root);
        joined.Append("/");
        joined.Append(path);
        fullPath = joined.GetString();
    }
    else if (!System::CFilePath(path).IsAbsolute())
    {
        DataModel::Objects::FindExistingPathInList(m_rootPaths, fullPath, true, -1);
    }

    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.LoadFile(fullPath.GetString()) != tinyxml2::XML_SUCCESS)
        return;

    const std::vector<std::string> entries = SplitList(m_paramPaths.GetString());
    m_point.clear();
    for (std::size_t k = 0; k < entries.size(); ++k)
    {
        // There may be more paths than parameters, so the index is checked first; the entry is
        // then read without a parameter.
        const DataModel::IConstCaptureParam* param = k < m_params.size() ? m_params[k] : nullptr;
        // An empty entry reads as a missing attribute, so the later entries
        // stay on their own variables.
        const char* attribute = entries[k].empty() ? nullptr : FindAttribute(document, entries[k]);
        // The attribute wins, then the parameter's default, then 0. With a parameter, either value
        // is converted to a position, so variables with different ranges become comparable;
        // without one, the number is used as read.
        double value = 0.0;
        if (attribute)
            value = ParseNumber(attribute);
        else if (param)
            value = param->GetInfo().GetDefault();
        if (param)
            value = ValueToPosition(*param, value);
        m_point.push_back(value);
    }
    Math::CPCAModel& model = m_value.GetModel();
    // AddSample gets a bare pointer with no length, so the count must match here. With three paths
    // but two parameter identifiers, the model has two variables and every file is dropped.
    if (m_point.size() != entries.size() || static_cast<int>(entries.size()) != model.GetVariablesCount())
        return;
    model.AddSample(m_point.data());
    System::CFilePath file(path);
    // The returned array belongs to this function: it is copied into m_names and then released
    // with delete[].
    char* name = file.GetFileNameWithoutExtension();
    m_names.emplace_back(name ? name : "");
    delete[] name;
    // Names and paths are added only after AddSample, which keeps them aligned with the projection
    // rows. Full paths are gathered only when the current file string will need them.
    m_paths.emplace_back(path);
    if (m_currentFileString)
        m_fullPaths.emplace_back(fullPath.GetString());
}

void CPCAnalyzeAction::PublishResults()
{
    const Math::CPCAModel& model = m_value.GetModel();
    if (m_accuracyParam)
    {
        const double position = model.GetExplainedVariance(2);
        SetInGesture(*m_accuracyParam, ValueAt(*m_accuracyParam, position));
    }
    if (m_resultsString)
    {
        Math::CPCAModel::CMatrix projection;
        model.ProjectSamples(projection);
        std::string text;
        // With fewer than two columns or no rows the text stays empty, and it is still set, which
        // removes the results of an earlier run.
        if (projection.cols() >= 2 && projection.rows() >= 1)
        {
            text.reserve(static_cast<std::size_t>(projection.rows()) * 50);
            // The last column is x and the one before it y: with five columns, x is column 4 and y
            // column 3. Each line reads "name;x;y".
            const Eigen::Index x = projection.cols() - 1;
            Core::CCharString number;
            for (Eigen::Index i = 0; i < projection.rows(); ++i)
            {
                if (static_cast<std::size_t>(i) < m_names.size())
                    text += m_names[static_cast<std::size_t>(i)];
                text += ';';
                Core::FormatDoubleC(projection(i, x), number, false, true);
                text += number.GetString();
                text += ';';
                Core::FormatDoubleC(projection(i, x - 1), number, false, true);
                text += number.GetString();
                text += '\n';
            }
        }
        SetInGesture(*m_resultsString, text.c_str());
    }
    if (m_resultsCollection)
    {
        Math::CPCAModel::CMatrix projection;
        model.ProjectSamples(projection);
        // Two axes are needed for a point, so a smaller projection empties the collection.
        if (projection.cols() < 2)
        {
            m_resultsCollection->SetCount(0);
        }
        else
        {
            const int count = static_cast<int>(projection.rows());
            // The items must exist before their fields can be looked up below.
            m_resultsCollection->SetCount(count);
            const Eigen::Index x = projection.cols() - 1;
            for (int i = 0; i < count; ++i)
            {
                if (auto* name = FindItemField<DataModel::ICaptureString>(*m_resultsCollection, i, "name"))
                    SetInGesture(*name, static_cast<std::size_t>(i) < m_names.size() ? m_names[i].c_str() : "");
                if (auto* px = FindItemField<DataModel::ICaptureParam>(*m_resultsCollection, i, "x"))
                    SetInGesture(*px, projection(i, x));
                if (auto* py = FindItemField<DataModel::ICaptureParam>(*m_resultsCollection, i, "y"))
                    SetInGesture(*py, projection(i, x - 1));
            }
        }
    }
    if (m_currentFileString)
    {
        // All paths go through the string one after another inside a single capture, so observers
        // can see each file in turn; the last path remains as the value.
        m_currentFileString->BeginCapture();
        for (const std::string& path : m_fullPaths)
            m_currentFileString->SetValue(path.c_str());
        m_currentFileString->EndCapture();
    }
    // Each item adds at most one path, so equal counts mean that every item was accepted and
    // nothing needs rewriting. If two of five were dropped, the count becomes 3 and the accepted
    // paths move up to fill the items in order.
    if (m_filesCollection && m_filesCollection->GetCount() != static_cast<int>(m_paths.size()))
    {
        const int count = static_cast<int>(m_paths.size());
        m_filesCollection->SetCount(count);
        for (int i = 0; i < count; ++i)
            if (auto* path = FindItemField<DataModel::ICaptureString>(*m_filesCollection, i, "path"))
                SetInGesture(*path, m_paths[static_cast<std::size_t>(i)].c_str());
    }
}

} // namespace Orrin::AppEngine::ModelActions
