// Libraries of the simulated machine's system folder: the names in
// Machine::libraries load, each load is counted until it is released.
#include "platform/modules.h"
#include "sim/machine.h"

namespace plat {

struct LibraryObject {
    std::string name;
};

Library LoadSystemLibrary(const char* name) {
    sim::Machine& m = sim::current();
    m.library_loads.push_back(name);
    if (m.libraries.count(name) == 0) return nullptr;
    ++m.open_libraries;
    ++m.library_references[name];
    return new LibraryObject{name};
}

bool HasExport(Library library, const char* name) {
    return sim::current().libraries.at(library->name).count(name) != 0;
}

void ReleaseLibrary(Library library) {
    sim::Machine& m = sim::current();
    --m.open_libraries;
    --m.library_references[library->name];
    m.library_releases.push_back(library->name);
    delete library;
}

}  // namespace plat
