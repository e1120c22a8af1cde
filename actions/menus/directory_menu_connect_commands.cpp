/*
 * Turns up to three skin attributes into commands that bind model objects to a directory menu
 * builder. Each command is given the identifier from its attribute and the builder method that
 * takes the object found.
 */
#include "actions/menus/directory_menu_connect_commands.h"

#include "core/text/string_functions.h"

namespace Orrin::AppEngine {

// The header declares these instantiations extern, which keeps other units from making their own,
// so the definitions have to be supplied here.
template class TConnectCommand<CDirectoryMenuBuilder, DataModel::ICaptureString>;
template class TConnectCommand<CDirectoryMenuBuilder, DataModel::ICaptureParam>;

std::vector<Core::TIReturnCommand<bool>*> NewDirectoryMenuConnectCommands(
    const IConstAppObjectsDictionary* objects, CDirectoryMenuBuilder* builder,
    const Containers::IConstNamedAttributes& attributes)
{
    std::vector<Core::TIReturnCommand<bool>*> commands;
    // Both methods take an ICaptureString, so one loop serves them; the root index method takes an
    // ICaptureParam and is handled apart.
    const struct
    {
        const char* attribute;
        void (CDirectoryMenuBuilder::*connect)(DataModel::ICaptureString*);
    } strings[] = {
        {"file_path_string_id", &CDirectoryMenuBuilder::ConnectFilePathString},
        {"file_name_string_id", &CDirectoryMenuBuilder::ConnectFileNameString},
    };
    for (const auto& string : strings)
    {
        const char* identifier = attributes.GetValue(string.attribute);
        if (!Core::IsEmptyString(identifier))
            commands.push_back(
                new CDirectoryMenuStringConnectCommand(objects, builder, string.connect, identifier, true));
    }
    const char* root = attributes.GetValue("root_path_index_param_id");
    if (!Core::IsEmptyString(root))
        commands.push_back(new CDirectoryMenuParamConnectCommand(objects, builder,
                                                                 &CDirectoryMenuBuilder::ConnectRootPathIndexParam,
                                                                 root, true));
    return commands;
}

} // namespace Orrin::AppEngine
