#include "skin/item_identifier.h"

#include <cstddef>
#include <string>

#include "datamodel/values/collection.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "skin/skin_collection_base.h"

namespace Orrin::AppEngine {

namespace {

// Digits of an index an item is named with; more could not be an int.
constexpr std::size_t kMaxIndexDigits = 9;

// The index written between the brackets at the start of `rest`, or -1.
int IndexOf(const std::string& rest, std::size_t close)
{
    const std::size_t digits = close - 1;
    if (digits == 0 || digits > kMaxIndexDigits || (digits > 1 && rest[1] == '0'))
        return -1;
    int index = 0;
    for (std::size_t i = 1; i < close; ++i)
    {
        if (rest[i] < '0' || rest[i] > '9')
            return -1;
        index = index * 10 + (rest[i] - '0');
    }
    return index;
}

// `rest` follows the collection's identifier: "[3].p".
bool MayCome(DataModel::IConstCollection& collection, const std::string& rest)
{
    const std::size_t close = rest.find(']');
    if (close == std::string::npos || close + 1 == rest.size())
        return false;
    const int index = IndexOf(rest, close);
    if (index < 0)
        return false;
    const auto* skinCollection = dynamic_cast<const CSkinCollectionBase*>(&collection);
    if (skinCollection != nullptr && index >= skinCollection->GetCountLimit())
        return false;
    // There now: it misses the member for good.
    return index >= collection.GetCount() || collection.GetItem(index) == nullptr;
}

} // namespace

bool NamesAnItemThatMayCome(const IConstAppObjectsDictionary& objects, const std::string& identifier)
{
    for (std::size_t open = identifier.rfind('['); open != std::string::npos && open > 0;
         open = identifier.rfind('[', open - 1))
    {
        const std::string collectionId = identifier.substr(0, open);
        auto* collection =
            LookupDetail::AsInterface<DataModel::IConstCollection>(objects.FindObject(collectionId.c_str()));
        if (collection != nullptr)
            return MayCome(*collection, identifier.substr(open));
    }
    return false;
}

} // namespace Orrin::AppEngine
