// A named node of a tree of items: the preset folders and the skin file lists.
// A folder is a value: copying it copies its name, its items and, recursively,
// its sub-folders, all of which it owns.
#pragma once

#include "core/text/char_string.h"
#include "core/containers/dynamic_vector.h"
#include "core/containers/vector_adapters.h"
#include "core/containers/vector_views.h"

namespace Orrin::Containers {

template <typename T, typename U = T>
class Folder : public IFolder<T, U>
{
public:
    using Items = CoreUtilities::TDynamicCollection<T, U, IVector<U>, Core::TDynamicVector<T>>;
    using SubFolders = CoreUtilities::TDynamicCollection<Folder, IFolder<T, U>, IVector<IFolder<T, U>>, Core::TDynamicVector<Folder>>;

    explicit Folder(const char* name = nullptr) : m_name(name) {}
    Folder(const Folder&) = default;
    Folder& operator=(const Folder&) = default;

    const char* GetName() const override { return m_name.GetString(); }
    void SetName(const char* name) { m_name.Set(name); }

    IVector<U>& GetItems() override { return m_items; }
    const IVector<U>& GetItems() const override { return m_items; }
    IVector<IFolder<T, U>>& GetSubFolders() override { return m_subFolders; }
    const IVector<IFolder<T, U>>& GetSubFolders() const override { return m_subFolders; }

    void AddItem(const T& item) { m_items.GetVector().Add(item); }
    // The returned folder lives in this one's storage: adding another
    // sub-folder may move it.
    Folder& AddSubFolder(const char* name)
    {
        Core::TDynamicVector<Folder>& folders = m_subFolders.GetVector();
        folders.SetSize(folders.GetCount() + 1, false);
        Folder& folder = folders[folders.GetCount() - 1];
        folder = Folder(name);
        return folder;
    }

    Core::TDynamicVector<T>& GetItemVector() { return m_items.GetVector(); }
    const Core::TDynamicVector<T>& GetItemVector() const { return m_items.GetVector(); }
    Core::TDynamicVector<Folder>& GetSubFolderVector() { return m_subFolders.GetVector(); }
    const Core::TDynamicVector<Folder>& GetSubFolderVector() const { return m_subFolders.GetVector(); }

private:
    Core::CCharString m_name;
    Items m_items;
    SubFolders m_subFolders;
};

} // namespace Orrin::Containers
