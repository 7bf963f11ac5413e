import Greeting
import XCTest

final class GreetingTests: XCTestCase {
    func testTextNamesThePerson() {
        XCTAssertEqual(Greeting(name: "Ada").text, "Hello, Ada!")
    }
}
