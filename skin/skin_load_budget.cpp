/*
 * Keeps the running totals of one skin load, one per kind of work, and refuses work that would
 * pass a kind's fixed limit. Plain amounts are checked whole before they are added, while
 * expansions get the rest of the byte allowance as their cap and are charged afterwards for what
 * they used. Both ways end in the same refusal step, which warns once per kind. GetRemaining
 * subtracts unsigned values, so a total has to stay at or below its limit.
 */
#include "skin/skin_load_budget.h"

#include <algorithm>
#include <limits>

#include "core/containers/named_attribute_functions.h"
#include "core/text/string_functions.h"

namespace Orrin::AppEngine {

namespace {

// Where size_t has 32 bits, a plain cast would turn 2^32 into 0; the cap gives the largest size_t
// instead.
size_t AsSize(uint64_t value)
{
    return static_cast<size_t>(std::min<uint64_t>(value, std::numeric_limits<size_t>::max()));
}

} // namespace

uint64_t CSkinLoadBudget::Limit(EKind kind)
{
    switch (kind)
    {
    case EKind::kElementsPlayed:
        return kMaxElementsPlayed;
    case EKind::kExpandedBytes:
        return kMaxExpandedBytes;
    case EKind::kFilesOpened:
        return kMaxFilesOpened;
    case EKind::kSubSkinLoads:
        return kMaxSubSkinLoads;
    case EKind::kFormulaCharacters:
        return kMaxFormulaCharacters;
    case EKind::kDecodedPixels:
    case EKind::kCount:
        break;
    }
    return kMaxDecodedPixels;
}

// For kFilesOpened and "INCLUDE" this gives "INCLUDE: in this skin load more than 4096 documents
// and images were read, this one and every later one that does not fit refused."
std::string CSkinLoadBudget::RefusalMessage(EKind kind, const char* construct)
{
    const std::string limit = std::to_string(Limit(kind));
    std::string what;
    switch (kind)
    {
    case EKind::kElementsPlayed:
        what = "templates, REPEATs, INCLUDEs and collections played more than " + limit + " elements";
        break;
    case EKind::kExpandedBytes:
        what = "expanded values reached " + limit + " bytes";
        break;
    case EKind::kFilesOpened:
        what = "more than " + limit + " documents and images were read";
        break;
    case EKind::kSubSkinLoads:
        what = "more than " + limit + " sub-skins were loaded";
        break;
    case EKind::kFormulaCharacters:
        what = "formulas of " + limit + " characters were parsed";
        break;
    case EKind::kDecodedPixels:
    case EKind::kCount:
        what = "images decoded more than " + limit + " pixels";
        break;
    }
    return std::string(Core::NonNullString(construct)) + ": in this skin load " + what +
           ", this one and every later one that does not fit refused.";
}

void CSkinLoadBudget::Refuse(EKind kind, const char* construct)
{
    if (m_refused[Index(kind)])
        return;
    // Set even without a log, since IsRefused reads it.
    m_refused[Index(kind)] = true;
    if (m_log != nullptr)
        m_log->LogMessage(Core::IMessageLog::kWarning, RefusalMessage(kind, construct).c_str(), 0);
}

bool CSkinLoadBudget::Take(EKind kind, uint64_t amount, const char* construct)
{
    // Compared with what remains, because adding first could wrap for a huge amount. With 4090 of
    // 4096 files used, 7 is refused and takes nothing, and a later 6 still fits.
    if (amount > GetRemaining(kind))
    {
        Refuse(kind, construct);
        return false;
    }
    m_used[Index(kind)] += amount;
    return true;
}

bool CSkinLoadBudget::ExpandText(const Containers::IConstNamedAttributes& resolver, Core::CCharString& text,
                                 const char* construct)
{
    bool tooLong = false;
    size_t lookup = 0;
    const bool changed = Containers::ExpandVariables(resolver, text, '$', AsSize(GetRemaining(EKind::kExpandedBytes)),
                                                     &tooLong, &lookup);
    // The larger of the two is charged, not the sum: 500 bytes looked through for an 80-byte
    // result cost 500, 20 for a 300-byte result cost 300. An unchanged text still pays for the
    // lookup.
    if (tooLong)
        RefuseExpansion(construct);
    else
        m_used[Index(EKind::kExpandedBytes)] += std::max<uint64_t>(lookup, changed ? text.GetLength() : 0);
    return changed;
}

bool CSkinLoadBudget::ExpandAttributes(const Containers::IConstNamedAttributes& resolver,
                                       Containers::INamedAttributes& attributes, const char* construct)
{
    bool tooLong = false;
    size_t allowance = AsSize(GetRemaining(EKind::kExpandedBytes));
    const size_t before = allowance;
    const bool changed = Containers::ExpandVariablesInAttributes(resolver, attributes, '$', &allowance, &tooLong);
    // The call counts the allowance down, so 1000 before and 400 after charges 600. This has to
    // come before RefuseExpansion, which sets the total to the limit: added afterwards, it would
    // push the total past it.
    m_used[Index(EKind::kExpandedBytes)] += static_cast<uint64_t>(before - allowance);
    if (tooLong)
        RefuseExpansion(construct);
    return changed;
}

bool CSkinLoadBudget::TakeExpanded(uint64_t bytes, const char* construct)
{
    // Unlike in Take, a refusal here uses up the rest: with 100 bytes left, asking for 150 leaves
    // none, and then even 1 byte is refused.
    if (bytes > GetRemaining(EKind::kExpandedBytes))
    {
        RefuseExpansion(construct);
        return false;
    }
    m_used[Index(EKind::kExpandedBytes)] += bytes;
    return true;
}

void CSkinLoadBudget::RefuseExpansion(const char* construct)
{
    // Finding that a value does not fit reads what is left of the allowance:
    // a REPEAT using a value of megabytes at every iteration read them each
    // time. A refused expansion spends what was left.
    m_used[Index(EKind::kExpandedBytes)] = Limit(EKind::kExpandedBytes);
    Refuse(EKind::kExpandedBytes, construct);
}

} // namespace Orrin::AppEngine
