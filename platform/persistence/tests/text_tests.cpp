// Tests of the string operators: simple case folding over Unicode, no wildcards, empty right sides.
#include "platform/persistence/text.h"

#include <gtest/gtest.h>

namespace {

using persistence::text::fold;
using persistence::text::matches;
using persistence::text::Operation;

TEST(CaseFolding, FoldsLettersOfEveryScriptButKeepsDiacritics) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"ABC xyz 09", "abc xyz 09"},
        {"ÄÖÜ", "äöü"},
        {"ΣΊΣΥΦΟΣ ς", "σίσυφοσ σ"}, // final sigma folds with sigma
        {"ẞ", "ß"},                 // capital sharp s folds to ß, not "ss" (simple folding)
        {"Straße", "straße"},
        {"ДОМ", "дом"},
        {"ǅ", "ǆ"},
        {"É", "é"}, // case only: é stays é
        {"e\xCC\x81", "e\xCC\x81"},
        {"\xFF\xC3", "\xFF\xC3"}, // invalid bytes are kept
    };
    for (const Case& c : cases)
        EXPECT_EQ(fold(c.in), c.out) << c.in;
}

TEST(StringOperators, MatchExactlyWithoutWildcardsAndNeverOnAnEmptyRightSide) {
    struct Case {
        Operation op;
        bool ci;
        const char* lhs;
        const char* rhs;
        bool expected;
    };
    const Case cases[] = {
        {Operation::beginsWith, false, "/Users/x/Dev/App", "/Users/x/Dev", true},
        {Operation::beginsWith, false, "/users/x/dev/App", "/Users/x/Dev", false}, // case counts
        {Operation::beginsWith, false, "abc", "a*", false},                        // no wildcards
        {Operation::beginsWith, false, "a*c", "a*", true},
        {Operation::beginsWith, false, "a%c", "a%", true},
        {Operation::beginsWith, false, "abc", "a_", false},
        {Operation::beginsWith, false, "abc", "", false},
        {Operation::endsWith, false, "Package.swift", ".swift", true},
        {Operation::contains, true, "My ÄPFEL App", "äpfel", true},
        {Operation::contains, true, "Straße", "STRASSE", false},
        {Operation::contains, true, "Straße", "STRAẞE", true},
        {Operation::contains, true, "Café", "CAFE", false}, // diacritics count
        {Operation::contains, true, "Anything", "", false},
        {Operation::contains, false, "Apple", "apple", false},
        {Operation::equal, true, "ÀB", "àb", true},
        {Operation::equal, false, "ÀB", "àb", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matches(c.op, c.ci, c.lhs, c.rhs), c.expected) << c.lhs << " / " << c.rhs;
}

} // namespace
