// The process-wide cache of platform fonts: one CoreText font per distinct
// look, shared by every CSharedFont that borrows it and counted. Acquire and
// release may come from any thread.
//
// Entries are keyed by the canonical form (face, weight, italic, size in
// points), not by FontDescriptionsEqual, which is not transitive: keyed by
// that, 15 px, 12 pt and 16 px could land in two entries, and releasing one
// could free the platform font the other still draws with.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <boost/unordered_map.hpp>

#include "core/events/event_provider.h"
#include "core/system/critical_section.h"
#include "graphics/font_description.h"
#include "platform/coregraphics/ct_font.h"

namespace Orrin::Graphics {

class CFontManager
{
public:
    CFontManager() = default;
    CFontManager(const CFontManager&) = delete;
    CFontManager& operator=(const CFontManager&) = delete;
    virtual ~CFontManager();

    // The shared platform font (may be null); the caller does not own it and
    // gives it back with ReleaseFont under an equal description.
    virtual CTFontRef AcquireFont(const IFontDescription& description);
    // Nothing for a description never acquired.
    virtual void ReleaseFont(const IFontDescription& description);

    // Entries held now (for tests and diagnostics).
    size_t GetEntryCount();

private:
    struct SKey
    {
        std::string face;
        int weight;
        bool italic;
        int points;

        friend bool operator==(const SKey&, const SKey&) = default;
    };
    struct SKeyHash
    {
        size_t operator()(const SKey& key) const;
    };
    struct SRecord
    {
        bool owns = true;
        Core::CEventProvider useEvent;
        CTFontRef font = nullptr;
        std::atomic<int32_t> useCount{1};
    };

    static SKey KeyOf(const IFontDescription& description);

    System::CCriticalSection m_lock;
    boost::unordered_map<SKey, SRecord*, SKeyHash> m_fonts;
};

// Made on first use, destroyed at process exit.
CFontManager& GetProcessFontManager();

} // namespace Orrin::Graphics
