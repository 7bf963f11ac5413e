// Tests of the project-file text: the document frame, sections, entries and their layout.
#include "platform/fs/path.h"
#include "project-file/core/errors.h"
#include "project-file/core/object_error.h"
#include "project-file/core/objects.h"
#include "project-file/core/pbxproj.h"
#include "project-file/objects/configuration_list.h"
#include "project-file/objects/file_reference.h"
#include "project-file/objects/group.h"
#include "project-file/project/project.h"
#include "project-file/writer/encoder.h"
#include "project-file/writer/reference_generator.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>

namespace loomfile {
namespace {

// A small project in the layout Xcode writes: every section kind a typical target has, one-line
// and multi-line entries, nested dictionaries and arrays, quoted texts, empty lists.
constexpr std::string_view kCanonical = R"PBX(// !$*UTF8*$!
{
	archiveVersion = 1;
	classes = {
	};
	objectVersion = 46;
	objects = {

/* Begin PBXBuildFile section */
		B10000000000000000000001 /* main.m in Sources */ = {isa = PBXBuildFile; fileRef = F10000000000000000000001 /* main.m */; };
		B10000000000000000000002 /* Api.h in Headers */ = {isa = PBXBuildFile; fileRef = F10000000000000000000002 /* Api.h */; settings = {ATTRIBUTES = (Public, ); }; };
/* End PBXBuildFile section */

/* Begin PBXFileReference section */
		F10000000000000000000001 /* main.m */ = {isa = PBXFileReference; fileEncoding = 4; lastKnownFileType = sourcecode.c.objc; path = main.m; sourceTree = "<group>"; };
		F10000000000000000000002 /* Api.h */ = {isa = PBXFileReference; lastKnownFileType = sourcecode.c.h; name = Api.h; path = "Public Headers/Api.h"; sourceTree = "<group>"; };
		F10000000000000000000003 /* Demo.app */ = {isa = PBXFileReference; explicitFileType = wrapper.application; includeInIndex = 0; path = Demo.app; sourceTree = BUILT_PRODUCTS_DIR; };
		F10000000000000000000004 /* en */ = {isa = PBXFileReference; lastKnownFileType = text.plist.strings; name = en; path = en.lproj/Main.strings; sourceTree = "<group>"; };
/* End PBXFileReference section */

/* Begin PBXGroup section */
		G10000000000000000000001 = {
			isa = PBXGroup;
			children = (
				F10000000000000000000001 /* main.m */,
				F10000000000000000000002 /* Api.h */,
				V10000000000000000000001 /* Main.strings */,
				G10000000000000000000002 /* Products */,
			);
			sourceTree = "<group>";
		};
		G10000000000000000000002 /* Products */ = {
			isa = PBXGroup;
			children = (
				F10000000000000000000003 /* Demo.app */,
			);
			name = Products;
			sourceTree = "<group>";
		};
/* End PBXGroup section */

/* Begin PBXHeadersBuildPhase section */
		H10000000000000000000001 /* Headers */ = {
			isa = PBXHeadersBuildPhase;
			buildActionMask = 2147483647;
			files = (
				B10000000000000000000002 /* Api.h in Headers */,
			);
			runOnlyForDeploymentPostprocessing = 0;
		};
/* End PBXHeadersBuildPhase section */

/* Begin PBXNativeTarget section */
		T10000000000000000000001 /* Demo */ = {
			isa = PBXNativeTarget;
			buildConfigurationList = L10000000000000000000002 /* Build configuration list for PBXNativeTarget "Demo" */;
			buildPhases = (
				S10000000000000000000001 /* Sources */,
				H10000000000000000000001 /* Headers */,
			);
			buildRules = (
			);
			dependencies = (
			);
			name = Demo;
			productName = Demo;
			productReference = F10000000000000000000003 /* Demo.app */;
			productType = "com.apple.product-type.application";
		};
/* End PBXNativeTarget section */

/* Begin PBXProject section */
		P10000000000000000000001 /* Project object */ = {
			isa = PBXProject;
			attributes = {
				LastUpgradeCheck = 1500;
				TargetAttributes = {
					T10000000000000000000001 = {
						CreatedOnToolsVersion = 15.0;
					};
				};
			};
			buildConfigurationList = L10000000000000000000001 /* Build configuration list for PBXProject "Demo" */;
			compatibilityVersion = "Xcode 14.0";
			developmentRegion = en;
			hasScannedForEncodings = 0;
			knownRegions = (
				en,
				Base,
			);
			mainGroup = G10000000000000000000001;
			productRefGroup = G10000000000000000000002 /* Products */;
			projectDirPath = "";
			projectRoot = "";
			targets = (
				T10000000000000000000001 /* Demo */,
			);
		};
/* End PBXProject section */

/* Begin PBXSourcesBuildPhase section */
		S10000000000000000000001 /* Sources */ = {
			isa = PBXSourcesBuildPhase;
			buildActionMask = 2147483647;
			files = (
				B10000000000000000000001 /* main.m in Sources */,
			);
			runOnlyForDeploymentPostprocessing = 0;
		};
/* End PBXSourcesBuildPhase section */

/* Begin PBXVariantGroup section */
		V10000000000000000000001 /* Main.strings */ = {
			isa = PBXVariantGroup;
			children = (
				F10000000000000000000004 /* en */,
			);
			name = Main.strings;
			sourceTree = "<group>";
		};
/* End PBXVariantGroup section */

/* Begin XCBuildConfiguration section */
		C10000000000000000000001 /* Debug */ = {
			isa = XCBuildConfiguration;
			buildSettings = {
				GCC_PREPROCESSOR_DEFINITIONS = (
					"DEBUG=1",
					"$(inherited)",
				);
				ONLY_ACTIVE_ARCH = YES;
				OTHER_CFLAGS = "";
			};
			name = Debug;
		};
		C10000000000000000000002 /* Debug */ = {
			isa = XCBuildConfiguration;
			buildSettings = {
				PRODUCT_NAME = "$(TARGET_NAME)";
			};
			name = Debug;
		};
/* End XCBuildConfiguration section */

/* Begin XCConfigurationList section */
		L10000000000000000000001 /* Build configuration list for PBXProject "Demo" */ = {
			isa = XCConfigurationList;
			buildConfigurations = (
				C10000000000000000000001 /* Debug */,
			);
			defaultConfigurationIsVisible = 0;
			defaultConfigurationName = Debug;
		};
		L10000000000000000000002 /* Build configuration list for PBXNativeTarget "Demo" */ = {
			isa = XCConfigurationList;
			buildConfigurations = (
				C10000000000000000000002 /* Debug */,
			);
			defaultConfigurationIsVisible = 0;
			defaultConfigurationName = Debug;
		};
/* End XCConfigurationList section */
	};
	rootObject = P10000000000000000000001 /* Project object */;
}
)PBX";

// The same project with every layout freedom the reader allows: objects unsorted and without
// sections or comments, keys in any order, one-line groups, a non-empty "classes", a boolean
// written "true", and a build file that no phase lists.
constexpr std::string_view kAnyLayout = R"PBX(// !$*UTF8*$!
{ objectVersion = 46; archiveVersion = 1; classes = { SomeClass = { Super = NSObject; }; };
rootObject = P10000000000000000000001;
objects = {
C10000000000000000000002 = { name = Debug; buildSettings = { PRODUCT_NAME = "$(TARGET_NAME)"; }; isa = XCBuildConfiguration; };
B10000000000000000000009 = { isa = PBXBuildFile; fileRef = F10000000000000000000001; };
F10000000000000000000004 = { sourceTree = "<group>"; path = "en.lproj/Main.strings"; name = en; lastKnownFileType = text.plist.strings; isa = PBXFileReference; };
V10000000000000000000001 = { isa = PBXVariantGroup; children = ( F10000000000000000000004 ); name = "Main.strings"; sourceTree = "<group>"; };
P10000000000000000000001 = { targets = ( T10000000000000000000001 ); isa = PBXProject; attributes = { TargetAttributes = { T10000000000000000000001 = { CreatedOnToolsVersion = "15.0"; }; }; LastUpgradeCheck = 1500; };
  buildConfigurationList = L10000000000000000000001; compatibilityVersion = "Xcode 14.0"; developmentRegion = en; hasScannedForEncodings = 0; knownRegions = ( en, Base ); mainGroup = G10000000000000000000001; productRefGroup = G10000000000000000000002; projectDirPath = ""; projectRoot = ""; };
S10000000000000000000001 = { runOnlyForDeploymentPostprocessing = 0; files = ( B10000000000000000000001 ); buildActionMask = 2147483647; isa = PBXSourcesBuildPhase; };
G10000000000000000000002 = { isa = PBXGroup; children = ( F10000000000000000000003 ); name = Products; sourceTree = "<group>"; };
B10000000000000000000002 = { settings = { ATTRIBUTES = ( Public ); }; fileRef = F10000000000000000000002; isa = PBXBuildFile; };
F10000000000000000000003 = { isa = PBXFileReference; explicitFileType = wrapper.application; includeInIndex = 0; path = Demo.app; sourceTree = BUILT_PRODUCTS_DIR; };
T10000000000000000000001 = { productType = "com.apple.product-type.application"; isa = PBXNativeTarget; buildConfigurationList = L10000000000000000000002; buildPhases = ( S10000000000000000000001, H10000000000000000000001 ); buildRules = (); dependencies = (); name = Demo; productName = Demo; productReference = F10000000000000000000003; };
F10000000000000000000001 = { isa = PBXFileReference; fileEncoding = 4; lastKnownFileType = sourcecode.c.objc; path = main.m; sourceTree = "<group>"; };
H10000000000000000000001 = { isa = PBXHeadersBuildPhase; buildActionMask = 2147483647; files = ( B10000000000000000000002 ); runOnlyForDeploymentPostprocessing = 0; };
G10000000000000000000001 = { isa = PBXGroup; children = ( F10000000000000000000001, F10000000000000000000002, V10000000000000000000001, G10000000000000000000002 ); sourceTree = "<group>"; };
L10000000000000000000002 = { isa = XCConfigurationList; buildConfigurations = ( C10000000000000000000002 ); defaultConfigurationIsVisible = 0; defaultConfigurationName = Debug; };
B10000000000000000000001 = { isa = PBXBuildFile; fileRef = F10000000000000000000001; };
F10000000000000000000002 = { isa = PBXFileReference; lastKnownFileType = sourcecode.c.h; name = Api.h; path = "Public Headers/Api.h"; sourceTree = "<group>"; };
C10000000000000000000001 = { isa = XCBuildConfiguration; buildSettings = { OTHER_CFLAGS = ""; ONLY_ACTIVE_ARCH = true; GCC_PREPROCESSOR_DEFINITIONS = ( "DEBUG=1", "$(inherited)" ); }; name = Debug; };
L10000000000000000000001 = { isa = XCConfigurationList; buildConfigurations = ( C10000000000000000000001 ); defaultConfigurationIsVisible = 0; defaultConfigurationName = Debug; };
};
}
)PBX";

// Every test document is read as if it sat at the same project path.
std::unique_ptr<PBXProj> read(std::string_view text) {
    return PBXProj::fromBytes(text, files::Path("/projects/Demo.xcodeproj/project.pbxproj"));
}

// A fresh encoder per call. Threads 0 uses all cores and 1 uses the calling thread alone.
std::string encode(PBXProj& document, std::size_t threads = 0,
                   PBXOutputSettings settings = PBXOutputSettings()) {
    PBXProjEncoder encoder(settings, std::make_unique<ReferenceGenerator>(settings), threads);
    return encoder.encodeProject(document);
}

TEST(ProjectEncoder, WritesXcodesLayoutBackUnchanged) {
    // The canonical text must survive a read and write unchanged, on one thread and on all cores.
    for (std::size_t threads : {1u, 0u}) {
        auto document = read(kCanonical);
        EXPECT_EQ(encode(*document, threads), kCanonical) << threads << " threads";
    }
}

// Objects are sorted into sections, keys ordered, and comments added. The non-empty "classes" is
// written empty, "true" becomes YES, and "15.0" loses its quotes. The build file B…09, which no
// phase lists, is absent from the output.
TEST(ProjectEncoder, WritesAnyLayoutInXcodesLayout) {
    auto document = read(kAnyLayout);
    EXPECT_EQ(encode(*document), kCanonical);
}

// Encoding twice gives the same text. Reading that text back and encoding it again also gives the
// same text, so the output is a fixed point.
TEST(ProjectEncoder, WritingIsRepeatable) {
    auto document = read(kAnyLayout);
    const std::string first = encode(*document);
    EXPECT_EQ(encode(*document), first);
    EXPECT_EQ(encode(*read(first)), first);
}

// A project made in memory whose objects are not in the store: only the frame is written.
struct InMemoryProject {
    // Objects built with make_shared are never added to the store, so none of them gets a section
    // entry.
    std::shared_ptr<XCConfigurationList> list = std::make_shared<XCConfigurationList>();
    std::shared_ptr<PBXGroup> mainGroup = std::make_shared<PBXGroup>();
    std::shared_ptr<PBXProject> project =
        std::make_shared<PBXProject>("Demo", *list, "Xcode 14.0", *mainGroup);
};

TEST(ProjectEncoder, EmptyStoreWritesOnlyTheFrame) {
    InMemoryProject made;
    // The "Ignored" class entry does not reach the output, which shows "classes" written empty.
    // The arguments 46 and 1 reappear as objectVersion and archiveVersion.
    PBXProj document(made.project, 46, 1, {{"Ignored", plist::Dictionary()}}, {});
    // The root project's identifier in the default form: MD5 of "P_PBXProject-Demo_1", computed
    // with md5sum, upper-cased, first 24 digits.
    EXPECT_EQ(encode(document),
              "// !$*UTF8*$!\n{\n\tarchiveVersion = 1;\n\tclasses = {\n\t};\n\tobjectVersion = 46;\n"
              "\tobjects = {\n\t};\n\trootObject = 5533C1BE5094A04FCE853B33 /* Project object */;\n}\n");
}

TEST(ProjectEncoder, DocumentWithoutRootFailsAndStaysUnchanged) {
    auto file = std::make_shared<PBXFileReference>(PBXSourceTree::group, std::nullopt, std::nullopt,
                                                   std::nullopt, std::nullopt, std::string("main.swift"));
    PBXProj document(nullptr, 46, 1, {}, {file});
    // Records the file's identifier so the test can show the failed encoding changed no
    // identifiers.
    const std::string before = file->uuid();
    try {
        encode(document);
        FAIL() << "expected PBXProjEncoderError";
    } catch (const PBXProjEncoderError& error) {
        EXPECT_STREQ(error.what(),
                     "PBXProj should contain a reference to the root object that represents the project");
    }
    EXPECT_EQ(file->uuid(), before);
    // The file reference is still temporary after the failure.
    EXPECT_TRUE(file->reference()->temporary());
}

// Every list's entry throws. Which error is reported must not depend on the thread count.
TEST(ProjectEncoder, EntryErrorIsThatOfTheFirstFailingObjectWhateverTheThreads) {
    // Configuration lists whose references lost their store cannot find their owner: each entry
    // throws. Many of them span several chunks of parallel work.
    auto document = read(kCanonical);
    std::vector<std::shared_ptr<XCConfigurationList>> lists;
    for (int i = 0; i < 300; ++i) {
        auto list = std::make_shared<XCConfigurationList>();
        char id[32];
        // The identifiers count down: i = 0 gives "E00000000000000000000300" and i = 299 gives
        // "E00000000000000000000001". The list added last therefore sorts first in its section.
        std::snprintf(id, sizeof id, "E%023d", 300 - i);
        // Fixes each list's identifier to the formatted text before it is added.
        list->reference()->fix(id);
        document->add(list);
        PBXObjects::make({list}); // points the reference at a store that is gone at once
        lists.push_back(list);
    }
    // One thread, all cores, and 7 threads (an uneven split of the chunks) must each report E…001.
    // That is the first failing object in output order, not the first one added.
    for (std::size_t threads : {1u, 0u, 7u}) {
        try {
            encode(*document, threads);
            FAIL() << "expected PBXObjectError";
        } catch (const PBXObjectError& error) {
            EXPECT_STREQ(error.what(), "Trying to use object XCConfigurationList with reference "
                                       "'E00000000000000000000001' before being added to any project")
                << threads << " threads";
        }
    }
}

} // namespace
} // namespace loomfile
