// Target dependencies: decoding, resolving views, entries and equality.
#include "project-file/objects/container_item_proxy.h"
#include "project-file/objects/file_reference.h"
#include "project-file/project/native_target.h"
#include "project-file/project/swift_package.h"
#include "project-file/project/target_dependency.h"
#include "project-file/project/tests/project_test_support.h"

#include <gtest/gtest.h>

using namespace loomfile;
using loomfile::testing::Decoded;
using loomfile::testing::entryText;
using loomfile::testing::errorOf;

TEST(PBXTargetDependency, EntriesWriteOnlyWhatIsSet) {
    // Each case gives the keys added to D1 and the whole entry expected for it.
    struct Case {
        std::string keys;
        std::string entry;
    } cases[] = {
        {"", "D1 /* PBXTargetDependency */ = {isa = PBXTargetDependency; };"},
        {"targetProxy = X1;", "D1 /* PBXTargetDependency */ = {isa = PBXTargetDependency; targetProxy = X1 "
                              "/* PBXContainerItemProxy */; };"},
        {"target = T9;", "D1 /* PBXTargetDependency */ = {isa = PBXTargetDependency; target = T9; };"},
        {"target = T1; name = App; platformFilter = ios;",
         "D1 /* PBXTargetDependency */ = {isa = PBXTargetDependency; name = App; platformFilter = ios; "
         "target = T1 /* App */; };"},
        {"platformFilters = ();",
         "D1 /* PBXTargetDependency */ = {isa = PBXTargetDependency; platformFilters = (); };"},
        {"platformFilters = (ios, maccatalyst);",
         "D1 /* PBXTargetDependency */ = {isa = PBXTargetDependency; platformFilters = (ios, maccatalyst, ); "
         "};"},
        {"productRef = PD1;",
         "D1 /* PBXTargetDependency */ = {isa = PBXTargetDependency; productRef = PD1 /* Networking */; };"},
        {"productRef = PD9;",
         "D1 /* PBXTargetDependency */ = {isa = PBXTargetDependency; productRef = PD9; };"},
    };
    // T1 and PD1 exist in every case, so references to them get comments, while T9 and PD9 match
    // nothing and are written bare. A target is commented by its name (App), a product dependency
    // by its productName (Networking), and a targetProxy by its class name even though X1 is not
    // in the store. An empty platformFilters array is still written, so an empty list and an
    // absent one differ.
    for (const auto& c : cases) {
        Decoded d;
        d.decode<PBXNativeTarget>("T1", "{isa = PBXNativeTarget; name = App;}");
        d.decode<XCSwiftPackageProductDependency>("PD1", "{isa = XCSwiftPackageProductDependency; "
                                                         "productName = Networking;}");
        auto dependency = d.decode<PBXTargetDependency>("D1", "{isa = PBXTargetDependency; " + c.keys + "}");
        EXPECT_EQ(entryText(*dependency), c.entry) << c.keys;
    }
}

TEST(PBXTargetDependency, ViewsResolveByClass) {
    Decoded d;
    // D1's references lead to objects of the right classes; D2 points target and targetProxy at
    // file reference F1 and productRef at T9, which is never decoded.
    auto dependency = d.decode<PBXTargetDependency>(
        "D1", "{isa = PBXTargetDependency; target = T1; targetProxy = X1; productRef = PD1;}");
    auto other = d.decode<PBXTargetDependency>(
        "D2", "{isa = PBXTargetDependency; target = F1; targetProxy = F1; productRef = T9;}");
    auto target = d.decode<PBXAggregateTarget>("T1", "{isa = PBXAggregateTarget; name = All;}");
    auto proxy =
        d.decode<PBXContainerItemProxy>("X1", "{isa = PBXContainerItemProxy; containerPortal = P1;}");
    auto product = d.decode<XCSwiftPackageProductDependency>("PD1", "{isa = XCSwiftPackageProductDependency; "
                                                                    "productName = N;}");
    d.decode<PBXFileReference>("F1", "{isa = PBXFileReference; path = a;}");
    // Each view resolves its reference and returns the object only if its class fits.
    EXPECT_EQ(dependency->target(), target.get());
    EXPECT_EQ(dependency->targetProxy(), proxy.get());
    EXPECT_EQ(dependency->product(), product.get());
    // D2 gets null from all three views, whether its object has another class (F1) or does not
    // exist (T9).
    EXPECT_EQ(other->target(), nullptr);
    EXPECT_EQ(other->targetProxy(), nullptr);
    EXPECT_EQ(other->product(), nullptr);
    // The unresolved reference stays as it was read.
    EXPECT_EQ(other->targetReference->value(), "F1");

    // setTarget replaces the reference with the given target's own reference, and
    // setProduct(nullptr) removes the product reference altogether.
    other->setTarget(target.get());
    other->setProduct(nullptr);
    EXPECT_EQ(other->targetReference->value(), "T1");
    EXPECT_EQ(other->productReference, nullptr);
}

TEST(PBXTargetDependency, DecodingErrorsAndEquality) {
    Decoded d;
    EXPECT_EQ(errorOf([&] {
                  // platformFilters must be an array; a bare string fails at the path of that key.
                  d.decode<PBXTargetDependency>("D1", "{isa = PBXTargetDependency; platformFilters = ios;}");
              }),
              "typeMismatch at objects.D1.platformFilters: Expected to decode Array<Any> but found a string "
              "instead.");
    auto a = d.decode<PBXTargetDependency>(
        "A", "{isa = PBXTargetDependency; target = T1; platformFilters = (ios);}");
    auto b = d.decode<PBXTargetDependency>(
        "B", "{isa = PBXTargetDependency; target = T1; platformFilters = (macos);}");
    auto c = d.decode<PBXTargetDependency>("C", "{isa = PBXTargetDependency; target = T2;}");
    // a and b differ only in platformFilters and still compare equal, so platformFilters is not
    // compared, while a different target makes c unequal.
    EXPECT_TRUE(*a == *b);
    EXPECT_FALSE(*a == *c);
}
