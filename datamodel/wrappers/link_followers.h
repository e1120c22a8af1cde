// Links made by identifier that follow the objects they found, or wait for
// those they missed. An object may
// link another that lives in a collection item by its identifier, and the
// item may go and be built again. When an object a link found leaves the
// dictionary, the target that linked it lets go of all its links at once,
// while what it found still exists; when every identifier its commands found
// is back, they run again, with no message. A link that missed only objects
// that may yet come (an item of a collection whose count is short) waits for
// them as a cut one does. While items are built (a
// CDeferRelinks is open on the thread) links wait for the last one to close:
// what a link sets off may end the item that is being built.
//
// Cutting or linking may set off anything (a script that ends the item the
// target lives in): targets are found again by key after each call.
//
// One per dictionary that links look up in, shared by every model that links
// through it (a skin and its collection items); each model's commands are
// kept under the model, and forgotten when it goes. Not synchronized: links
// are made and dictionaries changed on the model's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/unordered_map.hpp>
#include <boost/unordered_set.hpp>

#include "core/command.h"
#include "core/runtime/dynamic_objects_dictionary.h"
#include "datamodel/wrappers/app_objects_dictionary.h"
#include "datamodel/wrappers/connect_command.h"

namespace Orrin::AppEngine {

class CLinkFollowers
{
public:
    // Follows the objects of `objects`, which must outlive this.
    explicit CLinkFollowers(CAppObjectsDictionary& objects);
    ~CLinkFollowers();
    CLinkFollowers(const CLinkFollowers&) = delete;
    CLinkFollowers& operator=(const CLinkFollowers&) = delete;

    enum class ERun
    {
        kFailed,
        kMade,
        // It failed having missed only what `mayCome` accepted, and waits.
        kWaiting,
    };
    // Of the identifiers a command missed, those it may wait for: all of them
    // or none for one that failed, those that may yet come for one made.
    using CMayCome = std::function<std::vector<std::string>(const std::vector<std::string>& missed, bool made)>;

    // Runs the command once; takes it over, kept under `owner`, when it found
    // an object for a target that can be cut, or when it missed identifiers
    // that `mayCome` gives. Failed, its target then lets go of every link and
    // is linked again once they are all there; made, it is made again as
    // each comes.
    // `where` names the command's element in the message it fails with later.
    ERun Run(const void* owner, std::unique_ptr<Core::TIReturnCommand<bool>>& command,
             const CMayCome& mayCome = nullptr, const std::string& where = std::string());
    // Forgets the commands kept under `owner`, cutting nothing.
    void Forget(const void* owner);
    // The identifiers waiting links missed that are still not there and that
    // `mayCome` says never will be now (their item came without them); those
    // links are dropped, as a failed one is. Only identifiers within item
    // `item` ("O[3]": "O[3].p", "O[3].I[0].p") are looked at; all for "".
    struct CHopeless
    {
        std::string identifier;
        std::string where; // as given to Run
    };
    std::vector<CHopeless> TakeHopeless(const std::string& item,
                                        const std::function<bool(const std::string&)>& mayCome);
    // Cuts and links nothing more until the next Run: the dictionary's model
    // is going.
    void Stop() { m_stopped = true; }

    int GetTargetCount() const { return static_cast<int>(m_targets.size()); }

    // Links that come back while one is open wait for the last to close.
    class CDeferRelinks
    {
    public:
        CDeferRelinks();
        ~CDeferRelinks();
        CDeferRelinks(const CDeferRelinks&) = delete;
        CDeferRelinks& operator=(const CDeferRelinks&) = delete;
    };

private:
    using Entry = Runtime::IConstDynamicObjectsDictionary::Entry;

    struct CTarget
    {
        const void* key = nullptr;
        const void* owner = nullptr;
        std::vector<std::unique_ptr<ILinkCommand>> commands;
        std::vector<std::string> identifiers;
        // What it missed when it was first run, while it waits for it.
        std::vector<std::string> awaited;
        // The element of the command that awaits each.
        std::vector<std::string> awaitedWhere;
        // When it began to wait, which orders its messages.
        std::uint64_t waitedSince = 0;
        // What it missed and was made without: it is made again when that
        // comes, and without it when it goes.
        std::vector<std::string> hoped;
        bool cut = false;
    };

    void OnRemoved(Entry& entry);
    void OnAdded(Entry& entry);
    // The keys of the targets that found the identifier, copied.
    std::vector<const void*> TargetsOf(const char* identifier) const;
    CTarget* Find(const void* key) const;
    // The target of `key`, made under `owner` when there is none.
    CTarget& Slot(const void* owner, const void* key);
    // Forgets the target, cutting nothing; its owner's list is the caller's.
    void Drop(CTarget& target);
    // Makes the target let go of every link, once.
    void Cut(const void* key);
    // Runs `call` on each command of the target while the target is there.
    template <typename Call>
    void ForEachCommand(const void* key, Call call);
    // Links the target again when it is cut and all it found is back.
    void RelinkWhenComplete(const void* key);
    void Follow(CTarget& target, const std::vector<std::string>& found);
    // Puts the target among the waiting, awaiting `awaited` too, or takes it out.
    void Await(CTarget& target, const std::vector<std::string>& awaited, const std::string& where);
    void StopWaiting(CTarget& target);
    // The waiting targets that await an identifier within `item`.
    std::vector<const void*> WaitingWithin(const std::string& item) const;
    // Runs the relinks that waited, on followers still there.
    static void RunWaitingRelinks();

    CAppObjectsDictionary& m_objects;
    bool m_stopped = false;
    boost::unordered_map<const void*, std::unique_ptr<CTarget>> m_targets;
    boost::unordered_map<const void*, std::vector<CTarget*>> m_byOwner;
    boost::unordered_map<std::string, boost::unordered_set<const void*>> m_byIdentifier;
    boost::unordered_set<const void*> m_waiting;
    // Who awaits each identifier, ordered so that an item's come together: a
    // walk of every waiting target per item built made building n items with
    // n links waiting quadratic.
    std::map<std::string, boost::unordered_set<const void*>> m_awaitedBy;
    std::uint64_t m_waitCount = 0;
    using CEntryCommand = Core::TArgCommandListener<Core::TArgCommand<CLinkFollowers, Entry&>, Entry&>;
    CEntryCommand m_addedListener{&CLinkFollowers::OnAdded, this};
    CEntryCommand m_removedListener{&CLinkFollowers::OnRemoved, this};
};

} // namespace Orrin::AppEngine
