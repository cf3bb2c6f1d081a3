// The update client's settings: "LastCheck" stamped in the application key that
// the identifier, the entry or the script names; the theme pack's address and
// version. Keys that are not there are never made.
#include "scenarios/scenario.h"

namespace scn {

namespace {

const char kLastCheck[] = "_SetWiseUpdateLastCheck@4";
const char kMarquel[] = "_SetWiseUpdateLastCheckMarquel@0";
const char kScript[] = "_SetWiseUpdateLastCheckWSE@4";
const char kThemePack[] = "_EditWiseUpdateForPV2ThemePack@4";

const std::string kApps = "SOFTWARE\\Wise Solutions\\WiseUpdate\\Apps\\";

std::string App(const std::string& name) { return kApps + name; }

// The plain entries answer 0 whatever happened.
Scenario Leaves(std::string name, Machine machine, Call call, std::vector<ValueAfter> values,
                std::vector<KeyAfter> keys = {}) {
    std::optional<int32_t> result;
    if (call.entry == kMarquel || call.entry == kScript) result = 0;
    return scn::Leaves(std::move(name), std::move(machine), std::move(call), result, std::move(values),
                       std::move(keys));
}

Machine WithKeys(std::vector<std::string> apps, std::string application = "") {
    Machine m;
    for (const std::string& a : apps) m.keys.push_back({HKLM, App(a)});
    if (!application.empty()) m.properties = {{"QKAPPLICATION", std::move(application)}};
    return m;
}

ValueAfter Stamped(const std::string& app) { return ClockAfter(HKLM, App(app), "LastCheck"); }
ValueAfter NotStamped(const std::string& app) { return AbsentAfter(HKLM, App(app), "LastCheck"); }

}  // namespace

std::vector<Scenario> UpdateClientScenarios() {
    std::vector<Scenario> s;

    // Each identifier, in a letter case of its own, stamps its application's key.
    struct Row {
        const char* name;
        const char* id;
        const char* app;
    };
    const Row rows[] = {
        {"presvia", "CLA_PRESVIA", "Presvia Bin Files"},
        {"zolvik", "cla_zolvik", "Zolvik"},
        {"vantyx_key", "Cla_Vantyx_Key", "Vantyx Program Files"},
        {"vantyx_2", "CLA_VANTYX_2", "VANTYX 2 Program Files"},
        {"holtrun", "cla_HOLTRUN", "Holtrun"},
        {"holtrun_express", "CLA_HOLTRUN_EXPRESS", "Holtrun Express"},
        {"holtrun_hd", "CLA_Holtrun_HD", "Holtrun Express"},  // HD has no key of its own
        {"marquel", "cla_marquel", "Marquel"},
        {"marquel_player", "CLA_MARQUEL_PLAYER", "Marquel Player"},
    };
    for (const Row& r : rows) {
        // Marquel's key beside the player's shows the longer name is not taken for the shorter.
        s.push_back(
            Leaves(std::string("last_check_id_") + r.name, WithKeys({r.app, "Marquel"}, r.id), Call{kLastCheck, {}},
                   {Stamped(r.app), std::string(r.app) == "Marquel" ? Stamped("Marquel") : NotStamped("Marquel")}));
    }

    // Anything else selects nothing.
    const char* const unknown[] = {"CLA_PRESVIA_2", "CLA_PRESVIA ", "PRESVIA", ""};
    for (size_t i = 0; i < sizeof(unknown) / sizeof(unknown[0]); ++i) {
        Machine m = WithKeys({"Presvia Bin Files"});
        m.properties = {{"QKAPPLICATION", unknown[i]}};
        s.push_back(Leaves("last_check_unknown_id_" + std::to_string(i), m, Call{kLastCheck, {}},
                           {NotStamped("Presvia Bin Files")}));
    }
    // An identifier too long for its 64 characters reads as none.
    s.push_back(Leaves("last_check_id_too_long", WithKeys({"Marquel"}, "CLA_MARQUEL" + std::string(60, ' ')),
                       Call{kLastCheck, {}}, {NotStamped("Marquel")}));

    // A missing key is not made; a key closed to writing is not stamped.
    s.push_back(Leaves("last_check_no_key", WithKeys({}, "CLA_MARQUEL"), Call{kLastCheck, {}}, {},
                       {{HKLM, App("Marquel"), false}}));
    {
        Machine m = WithKeys({}, "CLA_MARQUEL");
        m.keys = {{HKLM, App("Marquel"), true}};
        s.push_back(Leaves("last_check_key_refuses_writing", m, Call{kLastCheck, {}}, {NotStamped("Marquel")}));
    }
    // An earlier stamp, of any type, is replaced by a 4-byte REG_DWORD.
    {
        Machine m = WithKeys({}, "CLA_ZOLVIK");
        m.values = {Text(HKLM, App("Zolvik"), "LastCheck", "yesterday")};
        s.push_back(Leaves("last_check_overwrites", m, Call{kLastCheck, {}}, {Stamped("Zolvik")}));
    }

    // The Marquel entry needs no identifier.
    s.push_back(Leaves("last_check_marquel", WithKeys({"Marquel", "Marquel Player"}), Call{kMarquel, {}},
                       {Stamped("Marquel"), NotStamped("Marquel Player")}));
    s.push_back(
        Leaves("last_check_marquel_no_key", WithKeys({}), Call{kMarquel, {}}, {}, {{HKLM, App("Marquel"), false}}));

    // The script's path is used as given, below HKEY_LOCAL_MACHINE.
    s.push_back(
        Leaves("last_check_script_path", WithKeys({"Holtrun"}), Call{kScript, {App("Holtrun")}}, {Stamped("Holtrun")}));
    s.push_back(Leaves("last_check_script_any_key", Machine().key(HKLM, "SOFTWARE\\Rovendal Test"),
                       Call{kScript, {"software\\rovendal test"}},
                       {ClockAfter(HKLM, "SOFTWARE\\Rovendal Test", "LastCheck")}));
    s.push_back(Leaves("last_check_script_no_key", WithKeys({}), Call{kScript, {App("Holtrun")}}, {},
                       {{HKLM, App("Holtrun"), false}}));
    // No path, or an empty one, would name the machine's root key: nothing is written.
    s.push_back(Leaves("last_check_script_null", WithKeys({}), Call{kScript, {std::nullopt}},
                       {AbsentAfter(HKLM, "", "LastCheck")}));
    s.push_back(
        Leaves("last_check_script_empty", WithKeys({}), Call{kScript, {""}}, {AbsentAfter(HKLM, "", "LastCheck")}));

    // The theme pack's settings: both values, over whatever was there.
    const std::string url = std::string(cat::kUpdateHost) + "/downloads/PV2/patches/1577/update.txt";
    {
        Machine m = WithKeys({"Presvia Bin Files"});
        m.values = {Text(HKLM, App("Presvia Bin Files"), "Version", "2.01.1500.0"),
                    Number(HKLM, App("Presvia Bin Files"), "SettingsURL", 7)};
        s.push_back(Leaves("theme_pack_settings", m, Call{kThemePack, {}},
                           {TextAfter(HKLM, App("Presvia Bin Files"), "SettingsURL", url),
                            TextAfter(HKLM, App("Presvia Bin Files"), "Version", "2.02.1577.0")}));
    }
    s.push_back(Leaves("theme_pack_no_key", WithKeys({"Marquel"}), Call{kThemePack, {}}, {},
                       {{HKLM, App("Presvia Bin Files"), false}}));
    return s;
}

}  // namespace scn
