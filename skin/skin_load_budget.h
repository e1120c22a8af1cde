// CSkinLoadBudget: the work one skin load may make, made when the load starts
// and handed to everything the load does (its parses, included files,
// templates, REPEATs, variables, formulas, sub-skins and their declaration
// passes). Formulas are parsed by many readers, some outside the skin code:
// each parser installs its load's budget for the thread while it parses, and
// the formula parse itself charges it.
//
// Each bound used to sit at one entry point, and the constructs it did not
// cover multiplied the work again: a REPEAT inside a REPEAT, a value that
// doubles at every level, a sub-skin tree shown by many elements. Here every
// construct charges the one budget where it produces work. Past a limit the
// construct is refused, one warning per kind of work names the construct that
// reached it, and the load goes on: what was built before stays, and later
// constructs that still fit are made.
//
// The limits are an order above what a large skin needs.
//
// One thread: the thread of the load.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "core/containers/named_attributes.h"
#include "core/files/message_log.h"
#include "core/text/char_string.h"

namespace Orrin::AppEngine {

class CSkinLoadBudget
{
public:
    enum class EKind : uint8_t
    {
        // Elements played by templates, REPEATs, included documents and
        // collections, each template instance and REPEAT iteration counted
        // as one, each collection item as kElementsPerItemBuilt, an element
        // whose attributes copy kBytesPerElementPlayed or more (names, values
        // and an entry for each) as one more for each whole
        // kBytesPerElementPlayed, and a document read as one for each whole
        // kDocumentBytesPerElement.
        kElementsPlayed,
        // Bytes of values made by expanding variables and parameters or
        // looked through for them, and of values a DEFINE or a template's
        // defaults lend to each use.
        kExpandedBytes,
        // Documents (files and INCLUDE contents) and images read.
        kFilesOpened,
        // Sub-skin loads and declaration passes.
        kSubSkinLoads,
        // Image pixels decoded, after every scaling.
        kDecodedPixels,
        // Characters of the formulas parsed, whichever reader asked (numbers
        // read without the parser are free): a parse costs microseconds per
        // character, and a few kilobytes of formula read by every element a
        // REPEAT plays would keep a load busy for minutes.
        kFormulaCharacters,
        kCount
    };

    static constexpr uint64_t kMaxElementsPlayed = 200000;
    // An element played with more bytes of values counts as more elements:
    // one more for each whole this many.
    static constexpr uint64_t kBytesPerElementPlayed = 1024;
    // Reading a document scans, normalises and transcodes every byte, some
    // 40 ms a megabyte optimised: an included file of a megabyte counts as
    // 8,192 elements, a large skin's includes as a few thousand.
    static constexpr uint64_t kDocumentBytesPerElement = 128;
    // A collection item is a parser, a handler and a model of its own: its
    // build costs what some 100 elements played do. Charged as 48: a list of
    // 3,700 items of four elements each still builds.
    static constexpr uint64_t kElementsPerItemBuilt = 48;
    static constexpr uint64_t kMaxExpandedBytes = uint64_t{32} << 20;
    static constexpr uint64_t kMaxFilesOpened = 4096;
    static constexpr uint64_t kMaxSubSkinLoads = 256;
    // A load's decoded pictures stay with its skin at 4 bytes a pixel: the
    // limit is 256 MB of them, as large as one image may be.
    static constexpr uint64_t kMaxDecodedPixels = uint64_t{64} << 20;
    // The densest valid formula (operators between single digits) parses at
    // about 5 microseconds per character optimised: 1.3 s for the budget,
    // where a large skin's formulas total a few tens of thousands.
    static constexpr uint64_t kMaxFormulaCharacters = uint64_t{256} << 10;

    explicit CSkinLoadBudget(Core::IMessageLog* log = nullptr) : m_log(log) {}

    static uint64_t Limit(EKind kind);

    // Takes `amount` of the kind; false, taking nothing, when that would pass
    // the limit. The first refusal of each kind leaves one warning naming
    // `construct`.
    bool Take(EKind kind, uint64_t amount, const char* construct);
    // Whether the kind has refused a construct already.
    bool IsRefused(EKind kind) const { return m_refused[Index(kind)]; }
    uint64_t GetUsed(EKind kind) const { return m_used[Index(kind)]; }
    uint64_t GetRemaining(EKind kind) const { return Limit(kind) - m_used[Index(kind)]; }

    // The variables of `resolver` expanded in the text or the values, charging
    // each expanded value's length; a value that does not fit stays as it was
    // written, and spends what was left of the allowance. True when anything
    // changed.
    bool ExpandText(const Containers::IConstNamedAttributes& resolver, Core::CCharString& text,
                    const char* construct);
    bool ExpandAttributes(const Containers::IConstNamedAttributes& resolver, Containers::INamedAttributes& attributes,
                          const char* construct);
    // Takes `bytes` of values made another way (copied from a definition);
    // when they do not fit, spends what was left, as a refused expansion.
    bool TakeExpanded(uint64_t bytes, const char* construct);

    // Takes `amount()` of the kind once a load for the resource `path` at
    // `scale`; later calls give the first call's answer. A resource the load
    // shares (an image, decoded once into the cache) is charged by its first
    // user: charged by each collection item's handler, 64 items of one
    // 1024 x 1024 image were refused as 64 Mi pixels decoded.
    template <typename Amount>
    bool TakeOnce(EKind kind, const std::string& path, double scale, Amount&& amount, const char* construct)
    {
        const auto [entry, first] = m_taken.try_emplace(std::make_tuple(kind, path, scale), true);
        if (first)
            entry->second = Take(kind, amount(), construct);
        return entry->second;
    }

    // The load has ended: content played later (a collection's items built
    // when a script changes its count) no longer charges it.
    void Close() { m_closed = true; }
    bool IsClosed() const { return m_closed; }

    // The message of a refusal, for a construct and a kind.
    static std::string RefusalMessage(EKind kind, const char* construct);

private:
    static size_t Index(EKind kind) { return static_cast<size_t>(kind); }
    void Refuse(EKind kind, const char* construct);
    void RefuseExpansion(const char* construct);

    Core::IMessageLog* m_log;
    std::array<uint64_t, static_cast<size_t>(EKind::kCount)> m_used{};
    std::array<bool, static_cast<size_t>(EKind::kCount)> m_refused{};
    bool m_closed = false;
    // What TakeOnce answered for each resource.
    std::map<std::tuple<EKind, std::string, double>, bool> m_taken;
};

} // namespace Orrin::AppEngine
