// Counts the bytes the program holds through operator new, so that tests can bound a read's peak.
#pragma once

#include <cstddef>

namespace regression {

/// Bytes held through operator new now, and the most held since the last `resetPeak()`. Memory
/// that libraries take straight from malloc (pugixml's) is not counted.
std::size_t heapInUse();
std::size_t heapPeak();
/// Starts a new peak from what is held now.
void resetHeapPeak();

} // namespace regression
