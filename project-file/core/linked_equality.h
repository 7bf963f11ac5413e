// Equality of objects reached through non-owning links, in a loop however long the chain of links.
#pragma once

#include <memory>

namespace loomfile {

class PBXObject;

/// Whether the objects behind two non-owning links (a file element's parent, a build file's phase)
/// are equal by their own comparison. That comparison may meet further links (a parent's parent);
/// those are not followed from inside it but queued and compared after it, so that a chain of any
/// length is compared without a stack frame per link. A pair met again (links that loop) adds
/// nothing. The links are held until the comparison ends.
bool linkedObjectsEqual(std::shared_ptr<const PBXObject> a, std::shared_ptr<const PBXObject> b);

/// While one lives on a thread, the pairs of linked objects found equal there stay known, so that
/// comparing many objects that share links (the file elements of two stores, whose parents are one
/// another) compares each pair of linked objects once. The objects must not change meanwhile.
class KnownEqualLinks {
public:
    KnownEqualLinks();
    ~KnownEqualLinks();
    KnownEqualLinks(const KnownEqualLinks&) = delete;
    KnownEqualLinks& operator=(const KnownEqualLinks&) = delete;

private:
    bool installed_;
};

} // namespace loomfile
