import Foundation

let names = ["Ada", "Grace", "Margaret"]
for name in names.sorted() {
    print("Hello, \(name)!")
}
