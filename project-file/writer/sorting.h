// The orders of a written project file: sections by identifier or file name, and in-place sorting
// of group children and build-phase files.
#pragma once

#include "project-file/core/output_settings.h"

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace loomfile {

class PBXObject;
class PBXObjects;
class PBXFileElement;
class PBXBuildFile;
class PBXBuildPhase;
class PBXGroup;
struct PBXBuildPhaseFile;

/// A stable merge sort that asks only `before(a, b)`. Unlike std::sort and std::stable_sort it
/// needs no strict weak order: for any answers it ends and leaves a permutation of the input, so
/// the name orders, whose fallbacks to identifiers can form cycles, are safe to use with it.
template <class T, class Before> void mergeSort(std::vector<T>& items, Before before);

/// a before b when a's identifier sorts before b's (byte order).
bool referenceOrder(const PBXObject& a, const PBXObject& b);

/// By name (else path); ties and elements without either fall back to identifier order.
bool fileElementOrder(const PBXFileElement& a, const PBXFileElement& b);

/// By the files' fileElementOrder when both build files' files resolve; else by the build files'
/// own identifiers.
bool buildFileOrder(const PBXBuildFile& a, const PBXBuildFile& b);

/// Plain groups (not variant or version groups) before everything else, then fileElementOrder.
bool groupsFirstOrder(const PBXFileElement& a, const PBXFileElement& b);

/// The order of the "PBXBuildFile" section for one file-list setting.
struct BuildFileSectionOrder {
    PBXFileOrder order;
    bool operator()(const PBXBuildPhaseFile& a, const PBXBuildPhaseFile& b) const;
};

/// The order of the "PBXFileReference" section for one file-list setting.
struct FileReferenceSectionOrder {
    PBXFileOrder order;
    bool operator()(const PBXFileElement& a, const PBXFileElement& b) const;
};

/// Sorts the children of each group with `order`; children that do not resolve to file elements
/// are dropped. Does nothing for `unsorted`.
void sortGroupChildren(const std::vector<std::shared_ptr<PBXGroup>>& groups, PBXNavigatorFileOrder order);

/// Sorts the build files of each phase that has a file list with buildFileOrder and points them at
/// the phase; references that do not resolve to build files are dropped.
void sortBuildPhaseFiles(const std::vector<std::shared_ptr<PBXBuildPhase>>& phases);

/// The in-place sorting the settings ask for, on the store's copy-files, frameworks, headers,
/// resources and sources phases and on its plain groups.
void sortDocument(const PBXObjects& objects, const PBXOutputSettings& settings);

// ---- implementation of the template ----

namespace detail {
template <class T, class Before> void mergeSortRange(T* items, T* buffer, std::size_t count, Before& before) {
    constexpr std::size_t kInsertion = 12;
    if (count <= kInsertion) {
        // Insertion: an element moves left only past elements it is strictly before, so equal
        // elements keep their order.
        for (std::size_t i = 1; i < count; ++i) {
            T moving = std::move(items[i]);
            std::size_t j = i;
            while (j > 0 && before(moving, items[j - 1])) {
                items[j] = std::move(items[j - 1]);
                --j;
            }
            items[j] = std::move(moving);
        }
        return;
    }
    const std::size_t half = count / 2;
    mergeSortRange(items, buffer, half, before);
    mergeSortRange(items + half, buffer, count - half, before);
    // Already in order at the seam: nothing to merge.
    if (!before(items[half], items[half - 1]))
        return;
    for (std::size_t i = 0; i < half; ++i)
        buffer[i] = std::move(items[i]);
    std::size_t left = 0, right = half, out = 0;
    while (left < half && right < count) {
        // The right element goes first only when it is strictly before the left one (stability).
        if (before(items[right], buffer[left])) {
            items[out++] = std::move(items[right++]);
        } else {
            items[out++] = std::move(buffer[left++]);
        }
    }
    while (left < half)
        items[out++] = std::move(buffer[left++]);
}
} // namespace detail

template <class T, class Before> void mergeSort(std::vector<T>& items, Before before) {
    if (items.size() < 2)
        return;
    std::vector<T> buffer(items.size() / 2 + 1);
    detail::mergeSortRange(items.data(), buffer.data(), items.size(), before);
}

} // namespace loomfile
