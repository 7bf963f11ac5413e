// The sentence that names a store which cannot be read.
#include "index/model/unreadable_store.h"

#include "platform/log/log.h"

namespace orvanta {

std::string unreadableStoreSentence(std::string_view store, std::string_view reason) {
    return "The store at \u201c" + systemlog::escapingControlCharacters(store) +
           "\u201d cannot be read: " + std::string(reason);
}

} // namespace orvanta
