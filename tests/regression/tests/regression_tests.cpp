// The hostile shapes, scaled down: each reads (or fails with a clear error) within the memory bound
// and without a crash, on one thread and on all, and what reads also writes and reads back.
#include "tests/regression/shapes.h"
#include "tests/regression/tests/heap_meter.h"

#include "platform/plist/reader.h"
#include "project-file/core/pbxproj.h"
#include "project-file/core/tests/test_support.h"
#include "project-file/objects/build_configuration.h"
#include "project-file/objects/group.h"
#include "project-file/project/project.h"
#include "project-file/writer/encoder.h"
#include "project-file/writer/reference_generator.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <pthread.h>
#include <string>

namespace {

using namespace loomfile;
using loomfile::testing::errorOf;

const files::Path kPath("/regression/Nested.xcodeproj/project.pbxproj");

/// Every read is tried on the calling thread alone and on all cores.
constexpr std::size_t kThreadCounts[] = {1, 0};

/// A stack that a walk recursing once per level of the scaled-down inputs overflows many times
/// over, while the bounded recursions (the readers' 512 levels) fit.
constexpr std::size_t kSmallStack = std::size_t(1) << 20;

/// Runs `body` on a thread with a stack of `bytes`, passing on what it throws.
void onSmallStack(std::size_t bytes, const std::function<void()>& body) {
    struct Call {
        const std::function<void()>* body;
        std::exception_ptr error;
    } call{&body, nullptr};
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
    pthread_t thread;
    const int started = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
            auto* c = static_cast<Call*>(argument);
            try {
                (*c->body)();
            } catch (...) {
                c->error = std::current_exception();
            }
            return nullptr;
        },
        &call);
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(started, 0);
    pthread_join(thread, nullptr);
    if (call.error)
        std::rethrow_exception(call.error);
}

std::string encode(PBXProj& document, std::size_t threads) {
    PBXProjEncoder encoder(PBXOutputSettings(), std::make_unique<ReferenceGenerator>(PBXOutputSettings()),
                           threads);
    return encoder.encodeProject(document);
}

/// The group of a chain that has no children.
const PBXGroup* deepestGroup(const PBXProj& document) {
    for (const auto& group : document.groups())
        if (group->childrenReferences.empty())
            return group.get();
    return nullptr;
}

/// Reads the bytes, keeping the heap's peak during the read; the document stays alive.
struct MeasuredRead {
    std::unique_ptr<PBXProj> document;
    std::size_t peak = 0;
};
MeasuredRead measuredRead(std::string_view bytes, std::size_t threads) {
    const std::size_t before = regression::heapInUse();
    regression::resetHeapPeak();
    MeasuredRead read;
    read.document = PBXProj::fromBytes(bytes, kPath, {threads});
    read.peak = regression::heapPeak() - before;
    return read;
}

// ---- 100,000 groups, each the only child of the one before ----

TEST(NestedGroups, ReadWriteAndCompareWithoutAStackFramePerLevel) {
    constexpr std::size_t kLevels = 20000;
    const std::string bytes = regression::nestedGroups(kLevels);
    for (std::size_t threads : kThreadCounts) {
        SCOPED_TRACE(threads);
        onSmallStack(kSmallStack, [&] {
            MeasuredRead read = measuredRead(bytes, threads);
            EXPECT_LE(read.peak, 10 * bytes.size());
            PBXProj& document = *read.document;

            const PBXGroup* deepest = deepestGroup(document);
            ASSERT_NE(deepest, nullptr);
            std::string expected = "/root";
            for (std::size_t i = 0; i < kLevels; ++i)
                expected += "/g";
            EXPECT_EQ(deepest->fullPath(std::string("/root")), expected);

            // Equal documents compare equal group by group, each group's parents up to the main group.
            auto again = PBXProj::fromBytes(bytes, kPath, {threads});
            EXPECT_TRUE(deepest->isEqual(*deepestGroup(*again)));
            EXPECT_TRUE(document == *again);
            // A difference at the top of the chain is seen from its bottom.
            again->rootGroup()->name = "Other";
            EXPECT_FALSE(deepest->isEqual(*deepestGroup(*again)));
            EXPECT_FALSE(document == *again);
            again->rootGroup()->name.reset();

            // Compared as a whole: a failure here would print no 2 MB difference.
            EXPECT_TRUE(encode(document, threads) == bytes);
        });
    }
}

// ---- A binary list whose arrays share one array of references ----

TEST(SharedReferences, ExpansionPastTheBudgetFailsBeforeItIsMade) {
    const std::string bytes = regression::sharedReferences(std::size_t(1) << 16, 63);
    const std::size_t before = regression::heapInUse();
    regression::resetHeapPeak();
    EXPECT_EQ(errorOf([&] { plist::parseBinary(bytes); }),
              "Shared objects expand beyond the size limit at offset 9");
    EXPECT_LE(regression::heapPeak() - before, 10 * bytes.size());
    for (std::size_t threads : kThreadCounts) {
        EXPECT_EQ(errorOf([&] { PBXProj::fromBytes(bytes, kPath, {threads}); }),
                  "Shared objects expand beyond the size limit at offset 9");
    }
}

TEST(SharedReferences, SharingWithinTheBudgetReads) {
    const plist::Value value = plist::parseBinary(regression::sharedReferences(1000, 4));
    ASSERT_TRUE(value.isArray());
    ASSERT_EQ(value.asArray()->size(), 4u);
    EXPECT_EQ(value.asArray()->back().asArray()->size(), 1000u);
}

TEST(SharedReferences, RealProjectFilesWrittenAsBinaryReadWithinTheBudget) {
    // Writers share every equal text, so real files expand most of all in this format: their
    // values take up to nine times the file's size.
    const std::filesystem::path folder = std::filesystem::path(ORVANTA_CORPUS_DIR) / "pbxproj";
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no corpus at " << folder;
    std::size_t read = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string text = plist::readFile(entry.path());
        std::unique_ptr<PBXProj> fromText;
        try {
            fromText = PBXProj::fromBytes(text, kPath);
        } catch (const std::exception&) {
            continue; // a file that does not read as text tells nothing of the binary budget
        }
        const std::string binary = regression::binaryList(plist::parseText(text));
        const std::size_t before = regression::heapInUse();
        regression::resetHeapPeak();
        (void)plist::parseBinary(binary);
        const std::size_t peak = regression::heapPeak() - before;
        EXPECT_LE(peak, 10 * binary.size() + (std::size_t(1) << 20));
        EXPECT_TRUE(*fromText == *PBXProj::fromBytes(binary, kPath));
        ++read;
    }
    EXPECT_GT(read, 0u);
}

// ---- The byte 0xFF in a text of each format ----

TEST(InvalidUTF8, EveryFormatRefusesItWithTheSameMessage) {
    using regression::Format;
    const struct {
        Format format;
        const char* error;
    } cases[] = {
        {Format::text, "Invalid UTF-8 at line 24, column 19"},
        {Format::xml, "Invalid UTF-8 at line 62, column 15"},
        {Format::binary, "Invalid UTF-8 at offset 343"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        const std::string bytes = regression::smallProject(c.format, regression::kInvalidUTF8Name);
        for (std::size_t threads : kThreadCounts)
            EXPECT_EQ(errorOf([&] { PBXProj::fromBytes(bytes, kPath, {threads}); }), c.error);
    }
}

TEST(InvalidUTF8, WhatEveryFormatReadsWritesAndReadsBack) {
    using regression::Format;
    for (Format format : {Format::text, Format::xml, Format::binary}) {
        SCOPED_TRACE(static_cast<int>(format));
        auto document =
            PBXProj::fromBytes(regression::smallProject(format, "Caf\xC3\xA9 \xE2\x9C\x93"), kPath);
        const std::string written = encode(*document, 1);
        auto again = PBXProj::fromBytes(written, kPath);
        EXPECT_EQ(encode(*again, 1), written);
        EXPECT_NE(written.find("productName = \"Caf\xC3\xA9 \xE2\x9C\x93\";"), std::string::npos);
    }
}

} // namespace

// ---- Dictionaries nested inside one object, each opening on a line that looks like an entry ----

TEST(EntryLikeNesting, ReadsWithinTheBoundOnOneThreadAndOnAll) {
    // 2 MB: "objects" is cut into runs, and nearly every cut lands inside the nesting.
    const std::string bytes = regression::entryLikeNesting(64, 1400);
    for (std::size_t threads : {std::size_t(1), std::size_t(0), std::size_t(8)}) {
        SCOPED_TRACE(threads);
        MeasuredRead read = measuredRead(bytes, threads);
        EXPECT_LE(read.peak, 10 * bytes.size());
        const auto configurations = read.document->buildConfigurations();
        ASSERT_EQ(configurations.size(), 1u);
        const plist::Dictionary* level = &configurations[0]->buildSettings;
        for (int depth = 0; depth < 64 && level; ++depth) {
            const plist::Value* next = level->find("level" + std::to_string(depth));
            ASSERT_NE(next, nullptr) << depth;
            EXPECT_EQ(next->asDictionary()->size(), depth == 63 ? 1400u : 1401u);
            level = next->asDictionary();
        }
    }
}

// ---- A list of empty lists ----

TEST(EmptyLists, ReadWithinTheBoundOnOneThreadAndOnAll) {
    // A million empty lists, 3 MB: the list is kept once, in the parser's own storage.
    const std::string bytes = regression::emptyLists(1000000);
    for (std::size_t threads : kThreadCounts) {
        SCOPED_TRACE(threads);
        MeasuredRead read = measuredRead(bytes, threads);
        EXPECT_LE(read.peak, 10 * bytes.size());
        EXPECT_EQ(read.document->groups().size(), 2u);
    }
    const plist::Document parsed = plist::parseDocument(bytes);
    const plist::Node* lists = parsed.root().find("lists");
    ASSERT_NE(lists, nullptr);
    EXPECT_EQ(lists->size(), 1000000u);
    EXPECT_TRUE(lists->elements().back().isArray());
}

// ---- A build setting that lists many short texts ----

TEST(ShortTextsInSettings, ListIsHeldOnceAsNodesAndOnceAsValues) {
    // A value takes twenty times its two bytes of input; what a read can still keep from that is
    // the copy: the list goes from the parsed nodes straight into the setting.
    constexpr std::size_t kCount = 1000000;
    const std::string bytes = regression::shortTextsInSettings(kCount);
    for (std::size_t threads : kThreadCounts) {
        SCOPED_TRACE(threads);
        MeasuredRead read = measuredRead(bytes, threads);
        EXPECT_LE(read.peak, kCount * (2 * sizeof(plist::Node) + sizeof(plist::Value)) + 2 * bytes.size());
        const auto configurations = read.document->buildConfigurations();
        ASSERT_EQ(configurations.size(), 1u);
        const plist::Value* list = configurations[0]->buildSettings.find("LIST");
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->isArray());
        EXPECT_EQ(list->asArray()->size(), kCount);
        EXPECT_EQ(*list->asArray()->back().asString(), "a");
    }
}
