/*
 * Lends out platform fonts by canonical key and counts the borrowers. The first request for a look
 * makes the font and a record with a count of one; later ones raise the count, and the last
 * release removes both. The lock covers lookup and count together, so a record cannot vanish
 * between being found and being counted.
 */
#include "graphics/font_manager.h"

#include "core/text/fnv_hash.h"
#include "graphics/font.h"

namespace Orrin::Graphics {

size_t CFontManager::SKeyHash::operator()(const SKey& key) const
{
    std::uint64_t hash = Core::Fnv1a64(key.face.data(), key.face.size());
    const int32_t rest[3] = {key.weight, key.italic ? 1 : 0, key.points};
    for (int32_t value : rest)
    {
        hash ^= std::uint64_t(uint32_t(value));
        hash *= Core::kFnv1a64Prime;
    }
    return size_t(hash ^ (hash >> 32));
}

CFontManager::SKey CFontManager::KeyOf(const IFontDescription& description)
{
    return SKey{description.GetFaceName(), description.GetWeight(), description.IsItalic(),
                FontSizeInPoints(description)};
}

CFontManager::~CFontManager()
{
    // Frees the records whatever their use count, so borrowers must be done with their fonts by
    // then.
    for (auto& entry : m_fonts)
    {
        if (entry.second->owns && entry.second->font)
            CFRelease(entry.second->font);
        delete entry.second;
    }
}

CTFontRef CFontManager::AcquireFont(const IFontDescription& description)
{
    System::CScopedLock hold(m_lock);
    SKey key = KeyOf(description);
    auto found = m_fonts.find(key);
    if (found != m_fonts.end())
    {
        found->second->useCount.fetch_add(1, std::memory_order_acq_rel);
        found->second->useEvent.Notify();
        return found->second->font;
    }
    CFont maker(description);
    auto* record = new SRecord;
    // Detaching leaves the temporary CFont without a font to release, and the record becomes the
    // owner. A null font is kept as well, so a look that failed is not tried again while it is
    // borrowed.
    record->font = maker.DetachNativeFont();
    m_fonts.emplace(std::move(key), record);
    return record->font;
}

void CFontManager::ReleaseFont(const IFontDescription& description)
{
    System::CScopedLock hold(m_lock);
    auto found = m_fonts.find(KeyOf(description));
    if (found == m_fonts.end())
        return;
    SRecord* record = found->second;
    // The last borrower's entry leaves the map before its record is deleted below. With two
    // borrowers the first release only takes the count from 2 to 1.
    if (record->useCount.load(std::memory_order_acquire) == 1)
        m_fonts.erase(found);
    if (record->useCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        if (record->owns && record->font)
            CFRelease(record->font);
        delete record;
    }
}

size_t CFontManager::GetEntryCount()
{
    System::CScopedLock hold(m_lock);
    return m_fonts.size();
}

CFontManager& GetProcessFontManager()
{
    static CFontManager manager;
    return manager;
}

} // namespace Orrin::Graphics
