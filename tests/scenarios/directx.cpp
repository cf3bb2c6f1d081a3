// DirectX 9.0c or later, from the file versions in the system directory.
#include "scenarios/scenario.h"

namespace scn {

namespace {

Machine Files(std::vector<SystemFile> files, std::vector<Property> properties = {}) {
    Machine m;
    m.system_files = std::move(files);
    m.properties = std::move(properties);
    return m;
}

Scenario Installed9(std::string name, Machine machine, const char* qk_directx) {
    return Scenario{std::move(name), std::move(machine), Call{"_IsDX9Installed@4", {}},
                    Expect{std::nullopt, {{"QKDirectX", qk_directx}}}, ""};
}

Scenario Exists9(std::string name, Machine machine, int32_t result) {
    return Scenario{std::move(name), std::move(machine), Call{"_IsDX9Exists@0", {}}, Expect{result, {}}, ""};
}

}  // namespace

std::vector<Scenario> DirectXScenarios() {
    std::vector<Scenario> s;

    // Only 9.0c or later sets QKDirectX: the d3d9.dll revision decides the letter.
    struct D3d9 {
        const char* name;
        const char* version;
        const char* qk_directx;
    } d3d9[] = {
        {"dx9_revision_900", "4.9.0.900", ""},   {"dx9a_revision_901", "4.9.0.901", ""},
        {"dx9b_revision_902", "4.9.0.902", ""},  {"dx9c_revision_903", "4.9.0.903", "9"},
        {"dx9c_revision_904", "4.9.0.904", "9"}, {"dx9c_major5_revision_2180", "5.3.2600.2180", "9"},
    };
    for (const D3d9& c : d3d9) {
        s.push_back(Installed9(c.name, Files({{"d3d9.dll", std::string(c.version)}}), c.qk_directx));
    }

    // A whole DirectX 9.0c system, every file of the ladder present.
    s.push_back(Installed9("dx9c_full_system",
                           Files({{"ddraw.dll", std::string("5.3.2600.2180")},
                                  {"d3drg8x.dll", std::string("4.4.0.70")},
                                  {"dplayx.dll", std::string("5.3.2600.2180")},
                                  {"dinput.dll", std::string("5.3.2600.2180")},
                                  {"d3d8.dll", std::string("5.3.2600.2180")},
                                  {"mpg2splt.ax", std::string("6.5.2600.2180")},
                                  {"dpnet.dll", std::string("5.3.2600.2180")},
                                  {"d3d9.dll", std::string("5.3.2600.2180")}}),
                           "9"));
    // Everything up to 8.2, but no DirectX 9 runtime.
    s.push_back(Installed9("dx8_2_without_d3d9",
                           Files({{"ddraw.dll", std::string("5.1.2600.0")},
                                  {"d3d8.dll", std::string("5.1.2600.901")},
                                  {"dpnet.dll", std::string("5.2.3677.134")}}),
                           ""));
    s.push_back(Installed9("no_directx_files", Files({}), ""));
    // A d3d9.dll whose version cannot be read ends the ladder at the earlier rows.
    s.push_back(Installed9("d3d9_without_version_resource",
                           Files({{"ddraw.dll", std::string("4.7.0.700")}, {"d3d9.dll", std::nullopt}}), ""));

    // The entry never clears QKDirectX; it only sets it.
    s.push_back(Installed9("earlier_value_kept_without_9c",
                           Files({{"d3d9.dll", std::string("4.9.0.902")}}, {{"QKDirectX", "7"}}), "7"));
    s.push_back(Installed9("earlier_value_replaced_by_9c",
                           Files({{"d3d9.dll", std::string("4.9.0.904")}}, {{"QKDirectX", "7"}}), "9"));

    // _IsDX9Exists@0 looks for the file only, not at its version.
    s.push_back(Exists9("exists_versioned", Files({{"d3d9.dll", std::string("4.9.0.900")}}), 1));
    s.push_back(Exists9("exists_without_version_resource", Files({{"d3d9.dll", std::nullopt}}), 1));
    s.push_back(Exists9("exists_not_without_d3d9", Files({{"d3d8.dll", std::string("5.1.2600.901")}}), 0));
    return s;
}

}  // namespace scn
