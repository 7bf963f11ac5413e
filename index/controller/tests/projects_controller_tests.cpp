// The projects controller: the root-folder filter, its states, the run's order of events.
#include "index/controller/tests/indexing_fixture.h"

namespace orvanta {
namespace {
} // namespace
} // namespace orvanta
