// swift-tools-version:5.9
import PackageDescription

let package = Package(
    name: "Greeting",
    platforms: [.macOS(.v13)],
    products: [
        .library(name: "Greeting", targets: ["Greeting"]),
        .executable(name: "greet", targets: ["greet"]),
    ],
    dependencies: [
        .package(url: "https://github.com/apple/swift-collections.git", from: "1.1.0"),
    ],
    targets: [
        .target(name: "Greeting"),
        .executableTarget(name: "greet", dependencies: ["Greeting", "Collections"]),
        .testTarget(name: "GreetingTests", dependencies: ["Greeting"]),
    ]
)
