import Collections
import Greeting

var seen = OrderedSet<String>()
for name in CommandLine.arguments.dropFirst() where seen.append(name).inserted {
    print(Greeting(name: name).text)
}
