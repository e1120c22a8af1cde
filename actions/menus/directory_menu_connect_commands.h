// The connect commands of a file menu's model objects: the strings named by
// "file_path_string_id" and "file_name_string_id" and the parameter named by
// "root_path_index_param_id", each handed to the builder when the skin is
// linked. An empty or absent identifier leaves that object out.
#pragma once

#include <vector>

#include "actions/menus/directory_menu_builder.h"
#include "core/command.h"
#include "core/containers/named_attributes.h"
#include "datamodel/wrappers/connect_command.h"

namespace Orrin::AppEngine {

using CDirectoryMenuStringConnectCommand = TConnectCommand<CDirectoryMenuBuilder, DataModel::ICaptureString>;
using CDirectoryMenuParamConnectCommand = TConnectCommand<CDirectoryMenuBuilder, DataModel::ICaptureParam>;

// New commands, in the order of the attributes above, owned by the caller
// (the model factory's link list).
std::vector<Core::TIReturnCommand<bool>*> NewDirectoryMenuConnectCommands(
    const IConstAppObjectsDictionary* objects, CDirectoryMenuBuilder* builder,
    const Containers::IConstNamedAttributes& attributes);

extern template class TConnectCommand<CDirectoryMenuBuilder, DataModel::ICaptureString>;
extern template class TConnectCommand<CDirectoryMenuBuilder, DataModel::ICaptureParam>;

} // namespace Orrin::AppEngine
