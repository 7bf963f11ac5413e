// Tests of the file-type table's lookups.
#include "project-file/core/constants.h"

#include <gtest/gtest.h>
#include <optional>

// Lookup takes the extension exactly as written: a leading dot, upper case or an empty or unknown
// extension gives no type, while one-letter pairs differ by case ("C" is a C++ source, "c" a C
// source). Some entries are not plain words, such as "nib~", "pch++" and "1", and several
// extensions share a type ("dSYM" and "dsym", "md" and "text").
TEST(XcodeFiletype, MapsExtensionsExactlyAsWritten) {
    struct Case {
        const char* extension;
        std::optional<std::string_view> expected;
    };
    const Case cases[] = {
        {"swift", "sourcecode.swift"},
        {".swift", std::nullopt},
        {"SWIFT", std::nullopt},
        {"", std::nullopt},
        {"unknownext", std::nullopt},
        {"C", "sourcecode.cpp.cpp"},
        {"H", "sourcecode.cpp.h"},
        {"M", "sourcecode.cpp.objcpp"},
        {"c", "sourcecode.c.c"},
        {"h", "sourcecode.c.h"},
        {"m", "sourcecode.c.objc"},
        {"dSYM", "wrapper.dsym"},
        {"dsym", "wrapper.dsym"},
        {"nib~", "wrapper.nib"},
        {"pch++", "sourcecode.cpp.h"},
        {"sqlite", "file"},
        {"ttf", "file"},
        {"txt", "text"},
        {"apns", "text"},
        {"1", "text.man"},
        {"md", "net.daringfireball.markdown"},
        {"text", "net.daringfireball.markdown"},
        {"xcodeproj", "wrapper.pb-project"},
        {"xcode", "wrapper.pb-project"},
        {"xpc", "wrapper.xpc-service"},
        {"a", "archive.ar"},
        {"scriptSuite", "text.plist.scriptSuite"},
        {"xcassets", "folder.assetcatalog"},
    };
    // The extension is streamed into the failure message, so a failing row names itself.
    for (const Case& c : cases)
        EXPECT_EQ(loomfile::Xcode::filetype(c.extension), c.expected) << c.extension;
}
